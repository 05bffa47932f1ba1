/*
 * Shows the database loading and unavailable pages in real windows and checks their texts, fonts,
 * layout, colours and Retry button in English and Spanish. The theme and the fonts are set up once
 * for the whole run, before any page is built. Most tests choose a language, build a page, wait
 * until its window is exposed, and then inspect the widgets and sometimes a grabbed image. The
 * installed language is shared by the whole process, so it is put back to English after each test.
 * The grabbed images are also saved to the artefacts directory, to be looked at by eye.
 */
#include "core/fonts/company_fonts.h"
#include "l10n/app_translations.h"
#include "ui/pages/database_loading_page.h"
#include "ui/pages/database_unavailable_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_top_bar.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>

using namespace valtora;

namespace {

// Large enough for the top bar to show its local-mode badge and for the card to reach its full
// width; the small-window test covers the other case.
const QSize windowSize(1280, 800);

QString artefact(const QString& name)
{
    return QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(name);
}

// The language change reaches top-level widgets as a posted event, so without processing events
// here a page that already exists would still show its old texts when the caller compares them.
void useLanguage(const QString& language)
{
    installAppLocalization(QLocale(language));
    QCoreApplication::processEvents(); // deliver LanguageChange
}

// The label draws with the embedded family and weight, and the family has every character of its
// text, so nothing falls back to a system font.
void verifyFont(const QWidget* widget, const QString& text, const char* family, const QString& style)
{
    // QFontInfo reports the family that was actually matched, whereas the widget's QFont would
    // only repeat the family asked for.
    const QFontInfo info(widget->font());
    QVERIFY2(info.family() == QLatin1String(family),
             qPrintable(widget->objectName() + QStringLiteral(" resolved to ") + info.family()));
    // The raw font is the physical face used for drawing, so its style name shows whether the real
    // Bold or Regular face was found. The checks return from this helper only; the calling test is
    // marked as failed but runs on.
    const QRawFont raw = QRawFont::fromFont(widget->font());
    QCOMPARE(raw.familyName(), QString::fromLatin1(family));
    QVERIFY2(raw.styleName() == style, qPrintable(widget->objectName() + QStringLiteral(" drew with ") + raw.styleName()));
    for (const QChar c : text)
        QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("%1 has no glyph for U+%2")
                                                          .arg(QString::fromLatin1(family))
                                                          .arg(c.unicode(), 4, 16, QLatin1Char('0'))));
}

// Compares red, green and blue separately, with the tolerance included, and ignores alpha. With a
// tolerance of 12, a channel expected at 40 may lie between 28 and 52.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A macro rather than a function, so that a failure is reported at the calling line and returns
// from the test itself. The do/while makes it a single statement. The point is evaluated several
// times, so pass an expression without side effects.
#define VERIFY_PIXEL(image, point, expected, tolerance)                                                         \
    do {                                                                                                        \
        const QColor actual_ = (image).pixelColor(point);                                                       \
        QVERIFY2(near(actual_, expected, tolerance),                                                            \
                 qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected about %4")                           \
                                .arg((point).x())                                                               \
                                .arg((point).y())                                                               \
                                .arg(actual_.name(), QColor(expected).name())));                                \
    } while (false)

// Returns a null image when the window is not exposed in time, which callers must check before
// using it. Callers use widget coordinates as image coordinates, and the two agree only at a
// device pixel ratio of 1.
QImage show(QWidget& page)
{
    page.resize(windowSize);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) return {};
    return page.grab().toImage();
}

} // namespace

class TestStartUpPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(company_fonts::registerCompanyFonts());
        // QImage::save does not create missing directories, so the tests that save images depend
        // on this one.
        QVERIFY(QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)));
    }

    // Runs after every data row as well, and also after a failed one, so a Spanish row cannot leak
    // into the next test.
    void cleanup() { useLanguage(QStringLiteral("en")); }

    void loadingPage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("badge");
        QTest::newRow("en") << "en" << QStringLiteral("Opening local database…") << "LOCAL MODE";
        QTest::newRow("es") << "es" << QStringLiteral("Abriendo la base de datos local…") << "MODO LOCAL";
    }

    void loadingPage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        useLanguage(language);
        DatabaseLoadingPage page;
        const QImage image = show(page);
        QVERIFY(!image.isNull());
        QVERIFY(image.save(artefact(QStringLiteral("loading_page_%1.png").arg(language))));

        QCOMPARE(page.messageLabel()->text(), message);
        QVERIFY(page.messageLabel()->text().endsWith(QChar(0x2026)));
        verifyFont(page.messageLabel(), message, company_fonts::textFamily, QStringLiteral("Regular"));
        QVERIFY(page.progressIndicator()->isVisible());
        QVERIFY(page.progressIndicator()->isTurning());

        // Top bar without a user and without sign-out: title and the local-mode badge.
        auto* badge = page.topBar()->findChild<QLabel*>(QStringLiteral("app_top_bar_local_mode"));
        QVERIFY(badge != nullptr && badge->isVisible());
        // QTEST fetches the named column itself, which is why the badge has no QFETCH above.
        QTEST(badge->text(), "badge");
        verifyFont(badge, badge->text(), company_fonts::textFamily, QStringLiteral("Bold"));
        // The sign-out button must exist but be hidden: findChild also finds hidden children, and
        // its result is used directly.
        QVERIFY(!page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"))->isVisible());

        // The indicator and its text sit in the middle of the window.
        const QPoint indicator = page.progressIndicator()->mapTo(&page, page.progressIndicator()->rect().center());
        QVERIFY(std::abs(indicator.x() - windowSize.width() / 2) <= 2);
        // The indicator shares the middle with its text, so its own centre may lie up to 40 px
        // from y = 400, while x must stay within 2 px of 640.
        QVERIFY(std::abs(indicator.y() - windowSize.height() / 2) <= 40);

        const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(&page);
        // The image shows the whole page, so a point inside the bar has to be mapped to page
        // coordinates first.
        const QPoint bar = page.topBar()->mapTo(&page, QPoint(6, CompanyTopBar::barHeight / 2));
        VERIFY_PIXEL(image, bar, tokens.espresso, 12);
        // The bottom right corner, at (1276, 796), lies clear of the centred content and shows the
        // page background.
        VERIFY_PIXEL(image, QPoint(windowSize.width() - 4, windowSize.height() - 4), tokens.ivory, 24);
    }

    void unavailablePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("retry");
        QTest::newRow("en") << "en" << QStringLiteral("Local database unavailable")
                            << QStringLiteral("Provide a valid operational SQLite file using OPERATIONAL_DATABASE_PATH, "
                                              "then restart the app.")
                            << QStringLiteral("Retry");
        QTest::newRow("es") << "es" << QStringLiteral("Base de datos local no disponible")
                            << QStringLiteral("Proporcione un archivo SQLite operativo válido mediante "
                                              "OPERATIONAL_DATABASE_PATH y reinicie la aplicación.")
                            << QStringLiteral("Reintentar");
    }

    void unavailablePage()
    {
        QFETCH(QString, language);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        useLanguage(language);
        DatabaseUnavailablePage page;
        const QImage image = show(page);
        QVERIFY(!image.isNull());
        QVERIFY(image.save(artefact(QStringLiteral("unavailable_page_%1.png").arg(language))));

        QCOMPARE(page.headingLabel()->text(), heading);
        QCOMPARE(page.messageLabel()->text(), message);
        QTEST(page.retryButton()->text(), "retry");
        verifyFont(page.headingLabel(), heading, company_fonts::displayFamily, QStringLiteral("Bold"));
        verifyFont(page.messageLabel(), message, company_fonts::textFamily, QStringLiteral("Regular"));
        verifyFont(page.retryButton(), page.retryButton()->text(), company_fonts::textFamily, QStringLiteral("Bold"));

        // Every line of the wrapped texts fits in its label, and the card holds all of its content.
        for (QLabel* label : {page.headingLabel(), page.messageLabel()})
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
        // heightForWidth gives the height the wrapped content needs at the present width; a
        // smaller card would cut it off.
        QVERIFY(page.card()->height() >= page.card()->heightForWidth(page.card()->width()));
        QVERIFY(page.retryButton()->height() >= page.retryButton()->sizeHint().height());
        // The button's rectangle is moved into the card's coordinates, because cardRect() is
        // expressed in them.
        const QRect retryInCard(page.retryButton()->mapTo(page.card(), QPoint(0, 0)), page.retryButton()->size());
        QVERIFY(page.card()->cardRect().contains(retryInCard));

        // The card: centred, 520 px wide at this window size.
        CompanyGlassCard* card = page.card();
        QCOMPARE(card->cardRect().width(), DatabaseUnavailablePage::maxCardWidth);
        const QPoint cardCentre = card->mapTo(&page, card->cardRect().center());
        QVERIFY(std::abs(cardCentre.x() - windowSize.width() / 2) <= 2);

        // Theme applied: storage glyph in the error colour, outlined Retry, dark top bar.
        const CompanyTheme& theme = currentCompanyTheme();
        auto* icon = page.findChild<QLabel*>(QStringLiteral("database_unavailable_icon"));
        QVERIFY(icon != nullptr);
        // The sample is taken 4 px right of the icon's centre, where the glyph is painted. If the
        // glyph or its size changes, this offset may need to change too.
        const QPoint glyphBar = icon->mapTo(&page, icon->rect().center() + QPoint(4, 0));
        VERIFY_PIXEL(image, glyphBar, theme.scheme.error, 10);
        // A property that was never set reads as an empty string, so a missing variant fails here
        // as well.
        QCOMPARE(page.retryButton()->property("companyVariant").toString(), QStringLiteral("outlined"));
        QVERIFY(page.retryButton()->height() >= 48);
        const QPoint bar = page.topBar()->mapTo(&page, QPoint(6, CompanyTopBar::barHeight / 2));
        VERIFY_PIXEL(image, bar, theme.tokens.espresso, 12);
    }

    void retryHasAStableNameAndIsDisabledWhileBusy()
    {
        DatabaseUnavailablePage page;
        page.resize(windowSize);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* retry = page.findChild<QPushButton*>(QStringLiteral("database_unavailable_retry"));
        QVERIFY(retry != nullptr);
        QCOMPARE(retry, page.retryButton());
        // A spy records only what is emitted after it is built, so it has to exist before the
        // first click.
        QSignalSpy pressed(&page, &DatabaseUnavailablePage::retryRequested);

        QVERIFY(retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);

        page.setBusy(true);
        QVERIFY(!retry->isEnabled());
        // A disabled button ignores the click, so the count must stay at 1; the click after
        // setBusy(false) then shows that the button works again.
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);

        page.setBusy(false);
        QVERIFY(retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(pressed.count(), 2);
    }

    // Both pages are built before the switch and are never shown here, so the new texts can only
    // come from their handling of the language change. Going back to English shows that the
    // Spanish texts do not stick.
    void shownPagesFollowALanguageChange()
    {
        DatabaseLoadingPage loading;
        DatabaseUnavailablePage unavailable;
        useLanguage(QStringLiteral("es"));
        QCOMPARE(loading.messageLabel()->text(), QStringLiteral("Abriendo la base de datos local…"));
        QCOMPARE(unavailable.headingLabel()->text(), QStringLiteral("Base de datos local no disponible"));
        QCOMPARE(unavailable.retryButton()->text(), QStringLiteral("Reintentar"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(unavailable.retryButton()->text(), QStringLiteral("Retry"));
    }

    // A small window: compact top bar (no badge), the card narrower than 520 px, and nothing cut.
    void unavailablePageInASmallWindow()
    {
        // The Spanish message is longer than the English one, which makes it the harder text to
        // fit into a narrow card.
        useLanguage(QStringLiteral("es"));
        DatabaseUnavailablePage page;
        // At 480 px the window is narrower than the card's full width of 520 px, so the card has
        // to shrink; the checks below accept a width between 300 and 520.
        page.resize(480, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.grab().toImage().save(artefact(QStringLiteral("unavailable_page_es_small.png"))));
        QVERIFY(page.topBar()->isCompact());
        QVERIFY(!page.topBar()->findChild<QLabel*>(QStringLiteral("app_top_bar_local_mode"))->isVisible());
        QVERIFY(page.card()->cardRect().width() < DatabaseUnavailablePage::maxCardWidth);
        QVERIFY(page.card()->cardRect().width() > 300);
        QLabel* message = page.messageLabel();
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
    }
};

QTEST_MAIN(TestStartUpPages)
#include "tst_start_up_pages.moc"
