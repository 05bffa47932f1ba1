/*
 * Checks the company theme and the widgets drawn with it by reading back colours, fonts, sizes and
 * visibility. The theme is put on the application once, before the first test, and later tests
 * read it from there, so they share that state as well as the installed language. Widget tests
 * build a real bar, frame or column, show it so that layout and visibility settle, then look up
 * its parts by object name. Tests with a limit take their rows from the slot of the same name
 * ending in _data. One test also saves pictures to the artefacts directory.
 */
#include "core/fonts/company_fonts.h"
#include "l10n/app_translations.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/theme/company_theme_tokens.h"
#include "ui/widgets/auth_hero.h"
#include "ui/widgets/company_auth_frame.h"
#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_mark.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/top_bar_identity.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QToolButton>
#include <QtTest>

using namespace valtora;

namespace {

// Gives null if the bar has no child of this name, and callers use the result unchecked. The bar
// therefore has to create the button even when there is nothing to sign out of, and hide it.
QPushButton* signOutOf(const CompanyTopBar& bar)
{
    return bar.findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
}

// Hidden and absent parts both count as not shown. isVisible() is also false while an ancestor is
// hidden, so the bar's window must be shown before this is asked.
bool shows(const CompanyTopBar& bar, const char* name)
{
    const QWidget* part = bar.findChild<QWidget*>(QString::fromLatin1(name));
    return part != nullptr && part->isVisible();
}

// A top bar shown at a given width.
struct ShownTopBar {
    // Declared before the bar because members are built in this order and the bar takes the window
    // as its parent. The window deletes the bar, so the pointer below owns nothing.
    QWidget window;
    CompanyTopBar* bar;

    // Takes the options by value and moves them on, which leaves the caller's own object usable
    // for another bar.
    ShownTopBar(CompanyTopBarOptions options, int width) : bar(new CompanyTopBar(std::move(options), &window))
    {
        window.resize(width, 100);
        // The window has no layout, so the bar is placed by hand and gets exactly the width under
        // test. This comes before show(), so the first visible state already belongs to that
        // width.
        bar->setGeometry(0, 0, width, CompanyTopBar::barHeight);
        window.show();
    }
};

} // namespace

class TestCompanySurfaceViews : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The checks on the application's palette and font depend on
    // it.
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    // Runs after each test and each data row, even a failed one, so the test that installs Spanish
    // cannot change the texts that later tests expect in English.
    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    // ---- tokens and theme ----

    void tokensHoldTheCompanyColours()
    {
        const CompanyThemeTokens tokens = CompanyThemeTokens::company();
        QCOMPARE(tokens.gold.rgba(), 0xFFC8A96Au);
        QCOMPARE(tokens.bronze.rgba(), 0xFFA77D47u);
        QCOMPARE(tokens.espresso.rgba(), 0xFF3A2A1Au);
        QCOMPARE(tokens.ivory.rgba(), 0xFFF6F2E8u);
        QCOMPARE(tokens.surface.rgba(), 0xFFFFFFFFu);
        QCOMPARE(tokens.mutedText.rgba(), 0xFF5A4B3Bu);
        // rgba() puts alpha in the top byte: 1A is 26 of 255, so the outline is black at about a
        // tenth of full strength, while the other colours here are opaque.
        QCOMPARE(tokens.outline.rgba(), 0x1A000000u);
        QCOMPARE(tokens.success.rgba(), 0xFF4C8B4Au);
        QCOMPARE(CompanyThemeX::companyTheme(nullptr), tokens);
    }

    void lerpBlendsEveryColourAtTheSameFactor()
    {
        const CompanyThemeTokens first = CompanyThemeTokens::company();
        // The end colours differ in alpha as well as in hue: espresso ends fully transparent and
        // outline starts nearly so. A blend that skipped alpha would fail on both.
        const CompanyThemeTokens second{
            .gold = QColor::fromRgba(0xFF000000), .bronze = QColor::fromRgba(0xFF102030),
            .espresso = QColor::fromRgba(0x00FFFFFF), .ivory = QColor::fromRgba(0xFF000000),
            .surface = QColor::fromRgba(0xFF000000), .mutedText = QColor::fromRgba(0xFFFFFFFF),
            .outline = QColor::fromRgba(0xFF000000), .success = QColor::fromRgba(0xFF000000)};
        // Factors 0 and 1 have to give the two ends exactly, with no rounding drift, and a null
        // second set leaves the first unchanged whatever the factor.
        QCOMPARE(first.lerp(&second, 0), first);
        QCOMPARE(first.lerp(&second, 1), second);
        QCOMPARE(first.lerp(nullptr, 0.5), first);
        // Halves round up: gold's green is A9, or 169, and its 84.5 becomes 85.
        const CompanyThemeTokens half = first.lerp(&second, 0.5);
        QCOMPARE(half.gold.rgba(), qRgba(100, 85, 53, 255));   // (C8,A9,6A) halfway to black
        QCOMPARE(half.outline.rgba(), qRgba(0, 0, 0, 141));    // alpha 1A halfway to FF
        // Channels blend separately and are not weighted by alpha: red goes from 58 to 255, giving
        // 156.5 and so 157, although the far end is invisible. Alpha itself goes from 255 to 0,
        // giving 127.5 and so 128.
        QCOMPARE(half.espresso.rgba(), qRgba(157, 149, 141, 128));
    }

    void themeCarriesTheSchemeAndTextStyles()
    {
        const CompanyTheme theme = buildCompanyTheme();
        QCOMPARE(theme.scheme.primary.rgba(), 0xFFC8A96Au);
        QCOMPARE(theme.scheme.onPrimary.rgba(), 0xFF1B140Eu);
        QCOMPARE(theme.scheme.secondary.rgba(), 0xFF3A2A1Au);
        QCOMPARE(theme.scheme.onSecondary.rgba(), 0xFFF8F7F5u);
        QCOMPARE(theme.scheme.error.rgba(), 0xFFB43A2Eu);
        QCOMPARE(theme.scheme.onError.rgba(), 0xFFFFF9F4u);
        QCOMPARE(theme.scheme.onSurface.rgba(), 0xFF1B140Eu);
        QCOMPARE(theme.scaffoldBackground, theme.tokens.ivory);
        // This line and the next read the application, not the theme built above, so they show
        // that applying the theme reached the palette and the default font.
        QCOMPARE(qApp->palette().color(QPalette::Window), theme.tokens.ivory);
        QCOMPARE(qApp->font().family(), QStringLiteral("IBMPlexSans"));

        QCOMPARE(theme.font(CompanyTextStyle::displaySmall).family(), QStringLiteral("SpaceGrotesk"));
        QCOMPARE(theme.font(CompanyTextStyle::displaySmall).pixelSize(), 40);
        // Qt keeps letter spacing in 1/64 px.
        QVERIFY(std::abs(theme.font(CompanyTextStyle::displaySmall).letterSpacing() - -0.6) <= 1.0 / 64);
        QCOMPARE(theme.font(CompanyTextStyle::headlineMedium).family(), QStringLiteral("SpaceGrotesk"));
        QCOMPARE(theme.font(CompanyTextStyle::headlineSmall).family(), QStringLiteral("SpaceGrotesk"));
        QCOMPARE(theme.font(CompanyTextStyle::titleLarge).family(), QStringLiteral("IBMPlexSans"));
        QCOMPARE(theme.font(CompanyTextStyle::titleMedium).weight(), QFont::DemiBold);
        // 1.1 px is 70.4 steps of 1/64 and is kept as 70, or 1.09375. The difference of about
        // 0.006 is within the one step allowed.
        QVERIFY(std::abs(theme.font(CompanyTextStyle::labelSmall).letterSpacing() - 1.1) <= 1.0 / 64);
        QCOMPARE(theme.textColor(CompanyTextStyle::bodyMedium), theme.tokens.mutedText);
        QCOMPARE(theme.textColor(CompanyTextStyle::labelSmall), theme.tokens.bronze);
        // textColor() returns an optional, and it is empty for this style, so code that asks for a
        // colour must be ready to get none.
        QVERIFY(!theme.textColor(CompanyTextStyle::labelLarge).has_value());
        QCOMPARE(theme.textColor(CompanyTextStyle::titleLarge), theme.ink);
    }

    // Qt 6.4 draws a synthetic bold of a variable font's default instance; the weights must come
    // from the static cuts.
    void weightsResolveToTheStaticCuts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("style");
        QTest::newRow("text regular") << "IBMPlexSans" << 400 << "Regular";
        QTest::newRow("text semi-bold") << "IBMPlexSans" << 600 << "SemiBold";
        QTest::newRow("text bold") << "IBMPlexSans" << 700 << "Bold";
        QTest::newRow("display regular") << "SpaceGrotesk" << 400 << "Regular";
        QTest::newRow("display bold") << "SpaceGrotesk" << 700 << "Bold";
    }

    void weightsResolveToTheStaticCuts()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFont font(family);
        font.setPixelSize(20);
        font.setWeight(static_cast<QFont::Weight>(weight));
        // A QFont only repeats the family and weight that were asked for. The raw font is the face
        // Qt actually picked, so its style name tells a real SemiBold cut from a thickened
        // Regular.
        const QRawFont raw = QRawFont::fromFont(font);
        QCOMPARE(raw.familyName(), family);
        QTEST(raw.styleName(), "style");
        QCOMPARE(static_cast<int>(raw.weight()), weight);
    }

    void variableFontsAreEmbeddedUnderTheirAssetNames()
    {
        for (const char* asset : {company_fonts::regularFontAsset, company_fonts::boldFontAsset}) {
            QFile file(company_fonts::resourcePath(asset));
            QVERIFY2(file.open(QIODevice::ReadOnly), asset);
            const QByteArray bytes = file.readAll();
            // TrueType, with variations (an fvar table).
            QCOMPARE(bytes.left(4), QByteArray::fromHex("00010000"));
            // Looks for the table's tag anywhere in the bytes instead of reading the table
            // directory, which is enough to tell a variable font from a static one.
            QVERIFY(bytes.contains("fvar"));
        }
        // These names are relative to the resource root, hence the prefix. Only their presence is
        // checked here; the test of weights above covers what they resolve to.
        for (const QString& asset : company_fonts::staticFontAssets())
            QVERIFY2(QFile::exists(QStringLiteral(":/") + asset), qPrintable(asset));
    }

    // ---- top bar ----

    void topBarIsWideFrom720Pixels_data()
    {
        // The two rows sit on either side of the limit, which is inclusive: 720 is already wide.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("720") << 720 << false;
        QTest::newRow("719") << 719 << true;
    }

    void topBarIsWideFrom720Pixels()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        // Two bars of the same width differ only in the user name. The name decides between
        // identity and local mode, and the width decides whether either is shown, so neither bar
        // may ever show the other's part.
        CompanyTopBarOptions withUser;
        withUser.userName = QStringLiteral("mpho");
        withUser.onSignOut = [] {};
        ShownTopBar user(withUser, width);
        CompanyTopBarOptions withoutUser;
        withoutUser.onSignOut = [] {};
        ShownTopBar anonymous(withoutUser, width);

        QCOMPARE(user.bar->isCompact(), compact);
        QCOMPARE(shows(*user.bar, "app_top_bar_identity"), !compact);
        QCOMPARE(shows(*anonymous.bar, "app_top_bar_local_mode"), !compact);
        QVERIFY(!shows(*user.bar, "app_top_bar_local_mode"));
        QVERIFY(!shows(*anonymous.bar, "app_top_bar_identity"));

        QPushButton* signOut = signOutOf(*user.bar);
        QVERIFY(signOut->isVisible());
        // A compact bar drops the button's text but keeps the words as a tooltip, so the action
        // can still be identified.
        if (compact) {
            QVERIFY(signOut->text().isEmpty());
            QCOMPARE(signOut->toolTip(), QStringLiteral("Sign out"));
        } else {
            QCOMPARE(signOut->text(), QStringLiteral("Sign out"));
        }
    }

    void topBarChangesLayoutWhenResizedAcrossTheThreshold()
    {
        CompanyTopBarOptions options;
        options.userName = QStringLiteral("mpho");
        ShownTopBar shown(options, 900);
        QVERIFY(shows(*shown.bar, "app_top_bar_identity"));
        // Only the bar is resized and its window stays at 900, so the layout must follow the bar's
        // own width. Going back up to exactly 720 tests the limit from below.
        shown.bar->resize(600, CompanyTopBar::barHeight);
        QVERIFY(!shows(*shown.bar, "app_top_bar_identity"));
        shown.bar->resize(720, CompanyTopBar::barHeight);
        QVERIFY(shows(*shown.bar, "app_top_bar_identity"));
    }

    void signOutControlFollowsItsActionAndPermission()
    {
        int signOuts = 0;
        CompanyTopBarOptions options;
        options.onSignOut = [&signOuts] { ++signOuts; };
        // Two separate rules meet here: having an action makes the button visible, and the
        // permission makes it enabled. A visible but disabled button must swallow the click, so
        // the count stays at 0.
        options.canSignOut = false;
        ShownTopBar shown(options, 900);
        QPushButton* signOut = signOutOf(*shown.bar);
        QVERIFY(signOut->isVisible());
        QVERIFY(!signOut->isEnabled());
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(signOuts, 0);

        shown.bar->setCanSignOut(true);
        QVERIFY(signOut->isEnabled());
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(signOuts, 1);

        // The opposite case: permission without an action. The button stays hidden, and changing
        // the permission later must not bring it up.
        CompanyTopBarOptions without;
        without.canSignOut = true;
        ShownTopBar none(without, 900);
        QVERIFY(!signOutOf(*none.bar)->isVisible());
        none.bar->setCanSignOut(false);
        QVERIFY(!signOutOf(*none.bar)->isVisible());
    }

    void menuButtonOnlyWithANavigationAction()
    {
        int opened = 0;
        CompanyTopBarOptions options;
        options.onOpenNavigation = [&opened] { ++opened; };
        ShownTopBar shown(options, 600);
        auto* menu = shown.bar->findChild<QToolButton*>(QStringLiteral("app_top_bar_menu"));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->toolTip(), QStringLiteral("Open navigation menu"));
        QTest::mouseClick(menu, Qt::LeftButton);
        QCOMPARE(opened, 1);

        // Same width as the bar above, so the missing action is the only reason for the menu
        // button to be gone.
        ShownTopBar plain(CompanyTopBarOptions{}, 600);
        QVERIFY(!shows(*plain.bar, "app_top_bar_menu"));
    }

    void topBarTitleSubtitleAndSpanishTexts()
    {
        // Installed before the bar is built, so this covers texts set at construction, not a
        // change of language under an existing bar.
        installAppLocalization(QLocale(QLocale::Spanish));
        CompanyTopBarOptions options;
        options.subtitle = QStringLiteral("Sandton City · Terminal 3");
        options.onSignOut = [] {};
        ShownTopBar shown(options, 900);
        QCOMPARE(shown.bar->objectName(), QStringLiteral("app_top_bar"));
        QCOMPARE(shown.bar->height(), CompanyTopBar::barHeight);
        QVERIFY(shows(*shown.bar, "app_top_bar_subtitle"));
        QCOMPARE(signOutOf(*shown.bar)->text(), QStringLiteral("Cerrar sesión"));
        QCOMPARE(shown.bar->findChild<QLabel*>(QStringLiteral("app_top_bar_local_mode"))->text(),
                 QStringLiteral("MODO LOCAL"));

        ShownTopBar bare(CompanyTopBarOptions{}, 900);
        QVERIFY(!shows(*bare.bar, "app_top_bar_subtitle"));
        QVERIFY(shows(*bare.bar, "app_top_bar_title"));
    }

    // ---- identity ----

    void identityAvatarLetter_data()
    {
        // The letter is the first character that is not blank, in upper case: two spaces and a tab
        // are skipped to reach the "a" of "ana". A name with no such character gives "?".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("plain") << "mpho" << "M";
        QTest::newRow("leading blanks") << "  \tana" << "A";
        QTest::newRow("accented") << "élan" << "É";
        QTest::newRow("only blanks") << "   " << "?";
        QTest::newRow("empty") << "" << "?";
    }

    void identityAvatarLetter()
    {
        QFETCH(QString, name);
        TopBarIdentity identity(name);
        QTEST(identity.avatarLetter(), "letter");
        // The name is shown as given, blanks included.
        QCOMPARE(identity.findChild<CompanyElidedLabel*>(QStringLiteral("top_bar_identity_name"))->text(), name);
    }

    void identityNameIsAtMost180Pixels()
    {
        // Sixty of the widest letters would fit in 180 px only at 3 px each, so the limit has to
        // act. The identity is shown first because its children get their real widths only once it
        // is laid out.
        TopBarIdentity identity(QString(60, QLatin1Char('W')));
        identity.show();
        QVERIFY(identity.findChild<QWidget*>(QStringLiteral("top_bar_identity_name"))->width() <= 180);
    }

    // ---- mark ----

    void markSizes()
    {
        CompanyMark compact(true);
        CompanyMark full(false);
        QCOMPARE(compact.size(), QSize(42, 42));
        QCOMPARE(compact.glyphSize(), 24);
        QCOMPARE(full.size(), QSize(52, 52));
        QCOMPARE(full.glyphSize(), 28);
    }

    // ---- sign-in frame ----

    void authFrameIsWideFrom920PixelsOfBody_data()
    {
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<bool>("wide");
        QTest::newRow("919") << 919 << false;
        QTest::newRow("920") << 920 << true;
    }

    void authFrameIsWideFrom920PixelsOfBody()
    {
        QFETCH(int, bodyWidth);
        QFETCH(bool, wide);
        auto* form = new QWidget;
        // An empty widget has no size of its own, so the minimum gives the form some height to be
        // laid out with.
        form->setMinimumHeight(200);
        CompanyAuthFrame frame(form, glyphIcon(Glyph::storefront, Qt::black), QStringLiteral("Headline"),
                               QStringLiteral("Message"));
        frame.resize(1400, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Size the window so that the body gets exactly the width under test.
        const int chrome = frame.width() - frame.body()->width();
        // The chrome is whatever width the frame uses outside its body. If the body had 1376 of
        // the 1400, the chrome would be 24 and the 920 row would need a window of 944. It is
        // measured after showing, when the widths are real.
        frame.resize(bodyWidth + chrome, 800);
        // The window system may apply the new size late, so this waits for it. Crossing the limit
        // can also queue layout requests, and the next line delivers them before any geometry is
        // read.
        QTRY_COMPARE(frame.body()->width(), bodyWidth);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        QCOMPARE(frame.isWide(), wide);
        QCOMPARE(frame.hero()->isVisible(), wide);
        const CompanyTopBar* bar = frame.topBar();
        QVERIFY(!shows(*bar, "app_top_bar_identity"));
        QVERIFY(!signOutOf(*bar)->isVisible());
        QVERIFY(!shows(*bar, "app_top_bar_menu"));
        QVERIFY(shows(*bar, "app_top_bar_local_mode"));
        if (wide) {
            QCOMPARE(frame.formColumn()->width(), CompanyAuthFrame::formWidth);
            QCOMPARE(form->width(), CompanyAuthFrame::formWidth);
        } else {
            // When narrow, the column spans the whole body while the form inside keeps its full
            // width and is centred.
            QCOMPARE(frame.formColumn()->width(), bodyWidth);
            QCOMPARE(form->width(), CompanyAuthFrame::formWidth);
            const QPoint centre = form->mapTo(frame.body(), form->rect().center());
            // Whole-pixel halving shifts both sides a little: 919 / 2 is 459, and the centre of an
            // even-width rectangle falls just left of the true middle.
            QVERIFY(std::abs(centre.x() - bodyWidth / 2) <= 2);
        }
    }

    // For review: the sign-in frame with a glass card, and the top bar in its states.
    void renderFrameViews()
    {
        // The directory comes from the build as a string literal, which QStringLiteral requires.
        // mkpath() also succeeds when the directory already exists.
        QVERIFY(QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)));
        auto* form = new QWidget;
        auto* fields = new QVBoxLayout(form);
        auto* heading = new QLabel(QStringLiteral("Employee sign in"));
        applyTextStyle(heading, CompanyTextStyle::headlineSmall);
        fields->addWidget(new CompanyMark(false), 0, Qt::AlignLeft);
        fields->addWidget(heading);
        auto* name = new QLineEdit;
        name->setPlaceholderText(QStringLiteral("Login name"));
        fields->addWidget(name);
        auto* signIn = new QPushButton(QStringLiteral("Sign in"));
        setButtonVariant(signIn, CompanyButtonVariant::filled);
        fields->addWidget(signIn);
        auto* card = new CompanyGlassCard(form);
        CompanyAuthFrame frame(card, glyphIcon(Glyph::storefront, Qt::black),
                               QStringLiteral("Retail operations, beautifully controlled."),
                               QStringLiteral("Fast, secure point-of-sale access designed for focused teams and "
                                              "dependable local operation."));
        frame.resize(1280, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.isWide());
        // The card widget is larger than the card it draws, since it keeps a gutter for the
        // shadow. The drawn card, not the widget, has to match the form width.
        QCOMPARE(card->cardRect().width(), CompanyAuthFrame::formWidth);
        QVERIFY(frame.grab().save(QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(
            QStringLiteral("auth_frame_wide.png"))));

        QWidget bars;
        // Room for the four bars added below, with 12 px to spare for each.
        bars.resize(1000, 4 * (CompanyTopBar::barHeight + 12));
        auto* column = new QVBoxLayout(&bars);
        CompanyTopBarOptions signedIn;
        // One options object is edited between the bars, so the order of these lines decides which
        // state each bar is given.
        signedIn.userName = QStringLiteral("  naledi.m");
        signedIn.subtitle = QStringLiteral("Sandton City · Terminal 3");
        signedIn.onSignOut = [] {};
        column->addWidget(new CompanyTopBar(signedIn));
        signedIn.canSignOut = false;
        column->addWidget(new CompanyTopBar(signedIn));
        auto* compact = new CompanyTopBar(signedIn);
        // Fixed below 720 so that this bar is compact although the window is 1000 wide.
        compact->setFixedWidth(600);
        signedIn.onOpenNavigation = [] {};
        signedIn.canSignOut = true;
        // Replaces the options of a bar that already exists: it was built with sign-out forbidden
        // and no menu, and now gets both.
        compact->setOptions(signedIn);
        column->addWidget(compact);
        column->addWidget(new CompanyTopBar);
        bars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bars));
        QVERIFY(bars.grab().save(QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(
            QStringLiteral("top_bars.png"))));
    }

    void narrowAuthFrameShrinksTheFormBelow520()
    {
        auto* form = new QWidget;
        CompanyAuthFrame frame(form, QIcon(), QStringLiteral("Headline"), QStringLiteral("Message"));
        frame.resize(420, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!frame.isWide());
        QVERIFY(form->width() < CompanyAuthFrame::formWidth);
        // The form may lose at most 12 px of the body's width, so it has to use nearly all the
        // room there is and not just be smaller.
        QVERIFY(form->width() >= frame.body()->width() - 12);
    }

    void scrollColumnCentresItsChildUnlessPlacedAtTop_data()
    {
        QTest::addColumn<bool>("atTop");
        QTest::newRow("centred") << false;
        QTest::newRow("at the top") << true;
    }

    void scrollColumnCentresItsChildUnlessPlacedAtTop()
    {
        QFETCH(bool, atTop);
        auto* child = new QWidget;
        child->setFixedHeight(100);
        CompanyScrollColumn column(child, 400);
        if (atTop) column.placeChildAtTop();
        column.resize(600, 500);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        // Forces any pending layout now, so the position read next is final.
        column.widget()->layout()->activate();
        const int top = child->mapTo(&column, QPoint()).y();
        if (atTop) {
            QCOMPARE(top, 16); // the column's top margin
        } else {
            // The free height is 500 less the margins of 16 and 24 and the child's 100, which is
            // 360. Half of it, 180, goes above the child, so its top is at 196.
            QCOMPARE(top, 16 + (500 - 16 - 24 - 100) / 2);
        }
        // The child must keep its height in both placements; spare room goes around it.
        QCOMPARE(child->height(), 100);
    }
};

// Creates the QApplication that widgets need before the tests run. The include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCompanySurfaceViews)
#include "tst_company_surface_views.moc"
