// The dashboard with the keyboard alone and on short windows: Tab walks every navigation entry in
// order (each one in sight as it is reached), Enter opens each of them and each quick action, the
// rail and the drawer say when more sections lie out of sight, and the selected entry stays in view
// when the window shrinks.

#include "support/keyboard.h"

#include "core/fonts/company_fonts.h"
#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/dashboard_tile.h"
#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_drawer.h"
#include "features/dashboard/view/navigation_pane.h"
#include "features/dashboard/view/quick_actions_panel.h"
#include "l10n/app_translations.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_scroll_cue.h"

#include "features/dashboard/signed_in_state.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace valtora;

namespace {

DashboardServices quietServices()
{
    DashboardServices services;
    services.logout = [] {};
    services.configureSync = [](qint64, qint64) {};
    services.appResumed = [] {};
    return services;
}

QScrollArea* listOf(NavigationPane* pane)
{
    return pane->findChild<QScrollArea*>(QStringLiteral("navigation_list"));
}

// Whether the entry lies wholly inside the list's visible part and clear of its scroll cues.
bool inSight(NavigationPane* pane, QWidget* entry)
{
    QScrollArea* list = listOf(pane);
    const QRect place(entry->mapTo(list->viewport(), QPoint(0, 0)), entry->size());
    QRect clear = list->viewport()->rect();
    if (CompanyScrollCue* above = CompanyScrollCue::above(list); above->isVisible()) clear.setTop(above->height());
    if (CompanyScrollCue* below = CompanyScrollCue::below(list); below->isVisible())
        clear.setBottom(clear.bottom() - below->height());
    return entry->isVisible() && clear.contains(place);
}

QList<NavigationItem*> entriesOf(NavigationPane* pane)
{
    return pane->findChildren<NavigationItem*>();
}

} // namespace

class TestDashboardKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(company_fonts::registerCompanyFonts());
        QVERIFY(registerGlyphFonts());
        installAppLocalization(QLocale(QLocale::English));
        installKeyboardActivation(*qApp);
    }

    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void everyRailSectionOpensWithEnter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("key");
        QTest::newRow("en 1280x800 Return") << "en" << QSize(1280, 800) << int(Qt::Key_Return);
        QTest::newRow("es 1280x800 Enter") << "es" << QSize(1280, 800) << int(Qt::Key_Enter);
        QTest::newRow("en 1280x600 Space") << "en" << QSize(1280, 600) << int(Qt::Key_Space);
    }

    void everyRailSectionOpensWithEnter()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, key);
        installAppLocalization(QLocale(language));
        DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi"), true, true, true), quietServices());
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(!page.navigation()->isCompact());
        NavigationPane* pane = page.navigation()->rail()->pane();
        const QList<NavigationItem*> entries = entriesOf(pane);
        QCOMPARE(entries.size(), 16);

        entries.first()->setFocus(Qt::TabFocusReason);
        for (NavigationItem* entry : entries) {
            const QByteArray name = entry->objectName().toUtf8();
            QVERIFY2(QApplication::focusWidget() == entry, "Tab did not reach " + name);
            QTRY_VERIFY2(inSight(pane, entry), name + " is out of sight when focused");
            test::press(page, Qt::Key(key));
            QTRY_VERIFY2(page.state().selectedSection == entry->section(), name + " did not open");
            QTRY_VERIFY(entry->isSelected());
            test::press(page, Qt::Key_Tab);
        }
    }

    void everyDrawerSectionOpensWithEnter()
    {
        DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi"), true, true, true), quietServices());
        page.resize(700, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(page.navigation()->isCompact());
        NavigationPane* pane = page.navigation()->drawer()->pane();
        const QList<NavigationItem*> entries = entriesOf(pane);
        for (int index = 0; index < entries.size(); ++index) {
            NavigationItem* entry = entries.at(index);
            const QByteArray name = entry->objectName().toUtf8();
            page.navigation()->openDrawer();
            QVERIFY(page.navigation()->drawer()->isVisible());
            // From the drawer's own focus, Tab walks the entries in order.
            for (int step = 0; step <= index; ++step)
                test::press(page, Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == entry, "Tab did not reach " + name);
            QVERIFY2(inSight(pane, entry), name + " is out of sight when focused");
            test::press(page, Qt::Key_Return);
            QTRY_VERIFY2(page.state().selectedSection == entry->section(), name + " did not open");
            QTRY_VERIFY(!page.navigation()->drawer()->isVisible());
        }
    }

    void everyQuickActionOpensWithEnter()
    {
        const LocalAccessState state = test::signedInDashboardState(QStringLiteral("thandi"), true, true, true);
        DashboardPage page(state, quietServices());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QList<DashboardSection> actions = QuickActionsPanel::actionsFor(*state.terminal);
        QVERIFY(!actions.isEmpty());
        for (const DashboardSection section : actions) {
            page.select(DashboardSection::dashboard);
            const QString key = QStringLiteral("quick_action_") + dashboardSectionPageId(section);
            DashboardTile* tile = nullptr;
            QTRY_VERIFY((tile = page.findChild<DashboardTile*>(key)) != nullptr && tile->isVisible());
            tile->setFocus(Qt::TabFocusReason);
            test::press(page, Qt::Key_Return);
            QTRY_VERIFY2(page.state().selectedSection == section, qPrintable(key + QStringLiteral(" did not open")));
        }
    }

    // Moving through the rail with Tab grows it, so that the labels can be read; leaving it with
    // the keyboard shrinks it back.
    void theRailGrowsWhileTheKeyboardIsInIt()
    {
        DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi"), true, true, true), quietServices());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        HoverNavigationRail* rail = page.navigation()->rail();
        QVERIFY(!rail->pane()->isExpanded());

        entriesOf(rail->pane()).first()->setFocus(Qt::TabFocusReason);
        QVERIFY(rail->hasKeyboardFocusInside());
        QVERIFY(rail->pane()->isExpanded());
        QTRY_COMPARE(rail->width(), HoverNavigationRail::expandedWidth);
        QVERIFY(rail->pane()->labelsShown());
        test::press(page, Qt::Key_Tab);
        QVERIFY(rail->pane()->isExpanded());

        entriesOf(rail->pane()).last()->setFocus(Qt::TabFocusReason);
        test::press(page, Qt::Key_Tab); // out of the rail
        QVERIFY(!rail->hasKeyboardFocusInside());
        QVERIFY(!rail->pane()->isExpanded());
        QTRY_COMPARE(rail->width(), HoverNavigationRail::collapsedWidth);
    }

    // Sixteen sections do not fit beside an 800 px window: the rail says more lie below; once the
    // last is selected, it stays in sight however short the window gets, and the sign points up.
    void theRailShowsWhatLiesOutOfSight()
    {
        DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi"), true, true, true), quietServices());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        NavigationPane* pane = page.navigation()->rail()->pane();
        QScrollArea* list = listOf(pane);
        QTRY_VERIFY(CompanyScrollCue::below(list)->isVisible());
        QVERIFY(!CompanyScrollCue::above(list)->isVisible());

        // The pointer reaches the rest without a wheel: the cue scrolls to the end.
        while (CompanyScrollCue::below(list)->isVisible())
            QTest::mouseClick(CompanyScrollCue::below(list), Qt::LeftButton);
        NavigationItem* last = entriesOf(pane).last();
        QVERIFY(inSight(pane, last));

        page.select(last->section());
        QTRY_VERIFY(inSight(pane, last));
        for (const int height : {700, 600, 520}) {
            page.resize(1280, height);
            QTRY_VERIFY2(inSight(pane, last), qPrintable(QStringLiteral("selected entry hidden at %1 px").arg(height)));
        }
        // Scrolled back to the top, the selected entry is out of sight below, and the cue says so.
        listOf(pane)->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(CompanyScrollCue::below(list)->pointsToMarked());
        // A taller window brings it back into view.
        page.resize(1280, 1400);
        QTRY_VERIFY(inSight(pane, last));
        QTRY_VERIFY(!CompanyScrollCue::below(list)->isVisible());
    }
};

QTEST_MAIN(TestDashboardKeyboard)
#include "tst_dashboard_keyboard.moc"
