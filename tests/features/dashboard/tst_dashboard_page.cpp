/*
 * Runs a whole DashboardPage under Qt Test, with callbacks in place of the feature pages, the
 * money journal and the session services. A test makes a shared Calls record, passes
 * standInServices() callbacks that write into it, builds the page and then drives it through
 * clicks, select() or the report functions the record captured. Results are read back from
 * page.state(), from widgets found by object name, and from the counters in Calls. Slots ending in
 * _data supply rows to the slot of the same name. The language is set for the whole process, so
 * tests that change it have English put back afterwards.
 */
#include "core/fonts/company_fonts.h"
#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_overview.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/dashboard_page_area.h"
#include "features/dashboard/view/dashboard_section.h"
#include "features/dashboard/view/dashboard_tile.h"
#include "features/dashboard/view/feature_not_available_page.h"
#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_drawer.h"
#include "features/dashboard/view/navigation_pane.h"
#include "features/dashboard/view/quick_actions_panel.h"
#include "l10n/app_translations.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/status_notice.h"

#include "features/dashboard/signed_in_state.h"
#include "support/modal_answer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace valtora;

// Needed for the enum to travel through addColumn and QFETCH. The macro has to stand outside any
// namespace, hence the fully qualified type names and its place above the anonymous namespace.
Q_DECLARE_METATYPE(valtora::DashboardSection)
Q_DECLARE_METATYPE(QList<valtora::MoneyCommandKind>)

namespace {

// The three flags are passed on by position and are all bool, so a swapped pair would compile and
// quietly test another terminal. Keep the order debtor, lay-by, refund here and in the callers.
LocalAccessState dashboardStage(bool useDebtor, bool useLayBuy, bool useRefund)
{
    return test::signedInDashboardState(QStringLiteral("thandi"), useDebtor, useLayBuy, useRefund);
}

// With the three switches on, no section is withheld by the terminal, so a refused or redirected
// section in a test using this state has some other cause, such as a money hold.
LocalAccessState everythingOn()
{
    return dashboardStage(true, true, true);
}

// What the dashboard asked of the world outside it.
struct Calls {
    int logout = 0;
    // Branch and terminal pairs in the order they arrived. Tests check the size as well as the
    // value, because a second configuration would be wrong even with the same pair.
    QList<QPair<qint64, qint64>> configure;
    int resumed = 0;
    // The recovery callbacks the kept pages were given, by section.
    QMap<DashboardSection, std::function<void(bool)>> recovery;
    // What tells the dashboard what the money journal holds open.
    std::function<void(MoneyHold)> moneyHold;
    // How often a section's page was built by standInPage(). After a section is opened twice, 1
    // means the page was kept and 2 means it was made anew.
    QMap<DashboardSection, int> made;
};

// A page with a text field, so that a kept page's state can be seen to survive.
QWidget* standInPage(Calls& calls, DashboardSection section, const DashboardPageContext& context)
{
    // QMap's operator[] inserts a zero for a section not seen before, so the first build brings
    // the count to 1.
    ++calls.made[section];
    // Stored only if the dashboard supplied the callback, so recovery.contains(section) tells a
    // test both that the page was built and that it was given a way to report.
    if (context.reportRecovery) calls.recovery[section] = context.reportRecovery;
    // Made without a parent and without an object name. The dashboard takes the widget over, and
    // names that tests read later, such as "stock_lookup", are given there and not here.
    auto* page = new QWidget;
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("stand_in_field"));
    return page;
}

// The callbacks hold the shared_ptr by value, so the record stays valid for as long as the test or
// one of the callbacks lives, even after the dashboard is gone. With withPages empty no page
// factory is registered, and sections without one show the not-available notice.
DashboardServices standInServices(const std::shared_ptr<Calls>& calls, QList<DashboardSection> withPages = {})
{
    DashboardServices services;
    services.logout = [calls] { ++calls->logout; };
    services.configureSync = [calls](qint64 branch, qint64 terminal) { calls->configure.append({branch, terminal}); };
    services.appResumed = [calls] { ++calls->resumed; };
    // Keeps the report function so that a test can play the journal later through
    // calls->moneyHold(...). The owner object passed first is ignored.
    services.followMoneyHold = [calls](QObject*, std::function<void(MoneyHold)> report) {
        calls->moneyHold = report;
        // Reports an empty hold straight away, so the dashboard starts out with sign-out offered;
        // a test that wants a hold must push it after building the page.
        report({});
    };
    // The section is captured by value, so each factory counts and records under its own section
    // and not under the last one of the loop.
    for (const DashboardSection section : withPages)
        services.pages[section] = [calls, section](const DashboardPageContext& context) {
            return standInPage(*calls, section, context);
        };
    return services;
}

// The sections whose pages survive navigation. It serves both as the list of factories to register
// and as the list shownPage() searches.
const QList<DashboardSection> keptSections{DashboardSection::laybyPayments, DashboardSection::debtorPayments,
                                           DashboardSection::debtorReturns, DashboardSection::returns};

// Finds the page the cashier sees. Kept pages lie above the ordinary current page, which holds
// just a placeholder while one of them is open, so they are asked first. isVisibleTo() judges
// visibility relative to the page area, which makes this work even when the window was never
// shown.
QWidget* shownPage(const DashboardPage& page)
{
    for (const DashboardSection section : keptSections)
        if (QWidget* kept = page.pageArea()->keptPage(section); kept && kept->isVisibleTo(page.pageArea())) return kept;
    return page.pageArea()->currentPage();
}

// Pending events are processed after the switch, so whatever the change queued has reached the
// widgets before the test goes on. Tests that call installAppLocalization() directly skip that
// step.
void useLanguage(const QString& language)
{
    installAppLocalization(QLocale(language));
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test takes the private slots as its tests, apart from initTestCase, cleanup and the _data
// slots, which it treats specially. A helper placed among them would be run as a test, which is
// why the helpers above are free functions.
class TestDashboardPage : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. If a font fails to register here, Qt Test runs none of the
    // tests, which spares the label measurements from being made with a fallback font. English is
    // set because many checks compare English texts.
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(company_fonts::registerCompanyFonts());
        QVERIFY(registerGlyphFonts());
        useLanguage(QStringLiteral("en"));
    }

    // Runs after every test row, also when a check has failed and left the test early, so a
    // Spanish row cannot change the texts the next row compares.
    void cleanup() { useLanguage(QStringLiteral("en")); }

    // Twelve sections are offered with the switches off. The debtor switch adds two (payments and
    // returns), lay-by and refund add one each, so everything on gives 12 + 2 + 1 + 1 = 16. Of the
    // tiles only debtor returns depends on a switch, which takes them from 5 to 6.
    void sectionsFollowTheTerminalSwitches_data()
    {
        QTest::addColumn<bool>("useDebtor");
        QTest::addColumn<bool>("useLayBuy");
        QTest::addColumn<bool>("useRefund");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("tiles");
        QTest::newRow("all switches off") << false << false << false << 12 << 5;
        QTest::newRow("debtor only") << true << false << false << 14 << 6;
        QTest::newRow("lay-by only") << false << true << false << 13 << 5;
        QTest::newRow("refund only") << false << false << true << 13 << 5;
        QTest::newRow("all switches on") << true << true << true << 16 << 6;
    }

    // Builds the page for one combination of switches and checks the three places that list
    // sections: the rail, the drawer and the quick action tiles. It then tries to enter the gated
    // sections through select(), the route that needs no visible entry.
    void sectionsFollowTheTerminalSwitches()
    {
        QFETCH(bool, useDebtor);
        QFETCH(bool, useLayBuy);
        QFETCH(bool, useRefund);
        QFETCH(int, sections);
        QFETCH(int, tiles);
        auto calls = std::make_shared<Calls>();
        DashboardPage page(dashboardStage(useDebtor, useLayBuy, useRefund), standInServices(calls));

        const auto entries = page.navigation()->rail()->pane()->findChildren<NavigationItem*>();
        QCOMPARE(entries.size(), sections);
        // Rail and drawer have separate panes, so each must have filtered its own entries by the
        // same switches.
        QCOMPARE(page.navigation()->drawer()->pane()->findChildren<NavigationItem*>().size(), sections);
        // item() gives null for a section the pane does not list, so comparing with the switch
        // checks both directions: present when on, absent when off.
        QCOMPARE(page.navigation()->rail()->pane()->item(DashboardSection::returns) != nullptr, useRefund);
        QCOMPARE(page.navigation()->rail()->pane()->item(DashboardSection::debtorReturns) != nullptr, useDebtor);
        QCOMPARE(page.navigation()->rail()->pane()->item(DashboardSection::debtorPayments) != nullptr, useDebtor);
        QCOMPARE(page.navigation()->rail()->pane()->item(DashboardSection::laybyPayments) != nullptr, useLayBuy);
        QCOMPARE(page.findChildren<DashboardTile*>().size(), tiles);
        QCOMPARE(page.findChild<DashboardTile*>(QStringLiteral("quick_action_debtor_returns")) != nullptr, useDebtor);

        // A section the terminal does not offer cannot be chosen by any route.
        for (const DashboardSection gated : {DashboardSection::returns, DashboardSection::debtorReturns,
                                             DashboardSection::laybyPayments, DashboardSection::debtorPayments}) {
            // Goes back to a known section before each attempt. With refunds off, select(returns)
            // must leave the dashboard selected; without this step a refusal could not be told
            // from the section left over from the previous round.
            page.select(DashboardSection::dashboard);
            page.select(gated);
            // The terminal is dereferenced from a temporary state, which lives until the end of
            // this statement. That is long enough for the call, but a reference to it must not be
            // kept beyond the line.
            const bool offered =
                dashboardSectionEnabledFor(gated, *dashboardStage(useDebtor, useLayBuy, useRefund).terminal);
            QCOMPARE(page.state().selectedSection, offered ? gated : DashboardSection::dashboard);
        }
    }

    // The rows at 720 and 719 stand on either side of the threshold: 720 still gets the rail, one
    // pixel less gets the drawer. The outer rows guard against a layout that is right only at the
    // edge.
    void railWhenWideDrawerWhenCompact_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1280") << 1280 << false;
        QTest::newRow("720 is wide") << 720 << false;
        QTest::newRow("719 is compact") << 719 << true;
        QTest::newRow("700") << 700 << true;
    }

    // Checks the layout for a given width, then, in the compact rows, follows the drawer through
    // opening, choosing a section and growing back to the wide layout.
    void railWhenWideDrawerWhenCompact()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls));
        page.resize(width, 800);
        page.show();
        // isVisible() is true only once the window itself is shown, so the visibility checks below
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QCOMPARE(page.navigation()->isCompact(), compact);
        QCOMPARE(page.navigation()->rail()->isVisible(), !compact);
        // The button exists in both layouts and is merely hidden in the wide one, so it can be
        // looked up before the test knows which case it is in.
        auto* menu = page.topBar()->findChild<QToolButton*>(QStringLiteral("app_top_bar_menu"));
        QVERIFY(menu);
        QCOMPARE(menu->isVisible(), compact);
        QVERIFY(!page.navigation()->drawer()->isOpen());
        // The wide rows end here, with the rail collapsed and its labels hidden. The steps below
        // need the menu button, which those rows do not show.
        if (!compact) {
            QCOMPARE(page.navigation()->rail()->width(), HoverNavigationRail::collapsedWidth);
            QVERIFY(!page.navigation()->rail()->pane()->labelsShown());
            return;
        }

        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(page.navigation()->drawer()->isOpen());
        QVERIFY(page.navigation()->drawer()->pane()->labelsShown());
        QCOMPARE(page.navigation()->drawer()->pane()->width(), NavigationDrawer::drawerWidth - 24);

        // Choosing a section in the drawer opens it and closes the drawer.
        QTest::mouseClick(page.navigation()->drawer()->pane()->item(DashboardSection::stockLookup), Qt::LeftButton);
        QCOMPARE(page.state().selectedSection, DashboardSection::stockLookup);
        QVERIFY(!page.navigation()->drawer()->isOpen());
        // No page factories were registered, so this is the not-available notice; it still carries
        // the page id of its section.
        QCOMPARE(shownPage(page)->objectName(), QStringLiteral("stock_lookup"));

        // Growing past the threshold puts the rail back and takes the menu button away.
        QTest::mouseClick(menu, Qt::LeftButton);
        // Opened again on purpose: the resize that follows must close an open drawer, not just
        // find a closed one.
        QVERIFY(page.navigation()->drawer()->isOpen());
        // No event loop runs between the resize and the checks, so the layout has to switch while
        // the resize is being handled. Deferring the switch to a later event would break them.
        page.resize(1280, 800);
        QVERIFY(!page.navigation()->isCompact());
        QVERIFY(!page.navigation()->drawer()->isOpen());
        QVERIFY(page.navigation()->rail()->isVisible());
        QVERIFY(!menu->isVisible());
    }

    // Follows the rail through one hover. Growing: it counts as expanded at once, the width
    // follows over time, and the labels are checked once it is wide enough. Shrinking goes the
    // other way round: the labels go first, then the width.
    void railGrowsWhileHoveredAndShowsLabelsOnceThereIsRoom()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        HoverNavigationRail* rail = page.navigation()->rail();
        // Taken while the rail is collapsed, for comparison with the geometry once it has grown.
        const QRect pageArea = page.pageArea()->geometry();

        // The enter event is sent to the rail directly, so the outcome does not depend on where
        // the real pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(rail, &enter);
        QVERIFY(rail->pane()->isExpanded());
        // The width is polled because the rail takes time to grow; a plain comparison would catch
        // it part of the way.
        QTRY_COMPARE(rail->width(), HoverNavigationRail::expandedWidth);
        QVERIFY(rail->pane()->labelsShown());
        // With the label in view the tooltip is empty. Once the rail has collapsed, the tooltip
        // takes over and names the section, as the last check of this test confirms.
        QVERIFY(rail->pane()->item(DashboardSection::reports)->toolTip().isEmpty());
        // The grown rail lies over the page; the page does not reflow under the pointer.
        QCOMPARE(page.pageArea()->geometry(), pageArea);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rail, &leave);
        // Checked without waiting: labels left in place while the rail narrows would be cut off by
        // it.
        QVERIFY(!rail->pane()->labelsShown());
        QTRY_COMPARE(rail->width(), HoverNavigationRail::collapsedWidth);
        QCOMPARE(rail->pane()->item(DashboardSection::reports)->toolTip(), QStringLiteral("Reports"));
    }

    // Types a text into a page of each sort and comes back to it. The lay-by page must be the same
    // object with its text; the stock lookup page must be a new one with an empty field.
    void keptPagesSurviveNavigationOtherPagesAreMadeAnew()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(),
                           standInServices(calls, {DashboardSection::laybyPayments, DashboardSection::stockLookup}));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.pageArea()->keptPage(DashboardSection::laybyPayments)); // not before its first opening

        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::laybyPayments), Qt::LeftButton);
        // The ordinary page slot holds a placeholder while a kept page is open above it. That is
        // why the lay-by page is fetched with keptPage() and not with currentPage().
        QCOMPARE(page.pageArea()->currentPage()->objectName(), QStringLiteral("layby_placeholder"));
        // A QPointer turns null when its widget is destroyed, so the later checks can ask whether
        // the page still exists without touching a deleted object.
        QPointer<QWidget> layby = page.pageArea()->keptPage(DashboardSection::laybyPayments);
        QVERIFY(layby);
        QCOMPARE(layby->objectName(), QStringLiteral("layby_payments"));
        QVERIFY(layby->isVisible());
        layby->findChild<QLineEdit*>()->setText(QStringLiteral("LB000123"));

        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::stockLookup), Qt::LeftButton);
        QVERIFY(layby);
        QVERIFY(!layby->isVisible());
        QPointer<QWidget> stock = page.pageArea()->currentPage();
        QCOMPARE(stock->objectName(), QStringLiteral("stock_lookup"));
        stock->findChild<QLineEdit*>()->setText(QStringLiteral("6009014800563"));

        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::laybyPayments), Qt::LeftButton);
        // No wait comes before this check: the old page must be gone by the time the click has
        // been handled, not at some later turn of the event loop.
        QVERIFY2(stock.isNull(), "the stock lookup page outlived a change of section");
        QCOMPARE(page.pageArea()->keptPage(DashboardSection::laybyPayments), layby.data());
        QVERIFY(layby->isVisible());
        QCOMPARE(layby->findChild<QLineEdit*>()->text(), QStringLiteral("LB000123"));
        // Opened twice but built once. The text alone would not show that no second page had been
        // built and thrown away.
        QCOMPARE(calls->made[DashboardSection::laybyPayments], 1);
        QVERIFY(page.state().laybyPaymentsOpened);

        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::stockLookup), Qt::LeftButton);
        QVERIFY(page.pageArea()->currentPage()->findChild<QLineEdit*>()->text().isEmpty());
        // Two visits, two builds: the lay-by visit in between removed the first page.
        QCOMPARE(calls->made[DashboardSection::stockLookup], 2);
    }

    // A return whose card refund the terminal approved must not be lost to a look elsewhere: the
    // Returns page is kept like the other money pages, above them.
    void theReturnsPageIsKept()
    {
        auto calls = std::make_shared<Calls>();
        // The kept sections all have factories here, so moving between them tests kept pages
        // covering one another and not a notice.
        DashboardPage page(everythingOn(), standInServices(calls, keptSections));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.pageArea()->keptPage(DashboardSection::returns));

        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::returns), Qt::LeftButton);
        QCOMPARE(page.pageArea()->currentPage()->objectName(), QStringLiteral("returns_placeholder"));
        QPointer<QWidget> returns = page.pageArea()->keptPage(DashboardSection::returns);
        QVERIFY(returns);
        QCOMPARE(returns->objectName(), QStringLiteral("returns"));
        QVERIFY(returns->isVisible());
        returns->findChild<QLineEdit*>()->setText(QStringLiteral("INV0001"));
        // The Returns page must be given a way to report its recovery state; closing the window
        // with an approved refund relies on that report.
        QVERIFY(calls->recovery.contains(DashboardSection::returns));
        QVERIFY(page.state().returnsOpened);

        // First another kept page takes its place, then an ordinary one, since the two changes
        // treat the page underneath differently. Neither may delete the returns page or empty its
        // field.
        page.select(DashboardSection::debtorReturns);
        QVERIFY2(returns, "the returns page was deleted by a change of section");
        QVERIFY(!returns->isVisible());
        page.select(DashboardSection::reports);
        page.select(DashboardSection::returns);
        QCOMPARE(page.pageArea()->keptPage(DashboardSection::returns), returns.data());
        QVERIFY(returns->isVisible());
        QCOMPARE(returns->findChild<QLineEdit*>()->text(), QStringLiteral("INV0001"));
        QCOMPARE(calls->made[DashboardSection::returns], 1);
    }

    // Work a kept page carried across a restart reports itself before the page is ever opened.
    void aPageKeptFromTheStartReportsAtOnce()
    {
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls, keptSections);
        // keptFromStart asks for the page to be built along with the dashboard, without a visit to
        // its section.
        services.keptFromStart = {DashboardSection::returns};
        DashboardPage page(everythingOn(), std::move(services));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Built once although nothing selected it, while the lay-by page, not listed in
        // keptFromStart, still waits for its first opening.
        QCOMPARE(calls->made[DashboardSection::returns], 1);
        QCOMPARE(calls->made[DashboardSection::laybyPayments], 0);
        // Built but hidden: the cashier still sees the overview, and the selected section has not
        // moved.
        QWidget* returns = page.pageArea()->keptPage(DashboardSection::returns);
        QVERIFY(returns && !returns->isVisible());
        QCOMPARE(page.state().selectedSection, DashboardSection::dashboard);

        // What the page reports is what it shows; what the journal holds open holds the till.
        calls->recovery[DashboardSection::returns](true);
        // The page has reported recovery work, yet sign-out stays offered, because that flag does
        // not decide it. The journal report on the next line does.
        QVERIFY(page.state().canSignOut());
        calls->moneyHold(MoneyHold{{MoneyCommandKind::normalReturn}, false});
        QVERIFY(!page.state().canSignOut());
        // With a return open in the journal, Shift management leads to Returns instead. The page
        // shown there must be the one built at the start, hence the pointer comparison and the
        // count that stays at 1.
        page.select(DashboardSection::shiftManagement);
        QCOMPARE(page.state().selectedSection, DashboardSection::returns);
        QCOMPARE(shownPage(page), returns);
        QCOMPARE(calls->made[DashboardSection::returns], 1);

        // A terminal without refunds makes no returns page, from the start or later.
        auto noRefunds = std::make_shared<Calls>();
        DashboardServices without = standInServices(noRefunds, keptSections);
        without.keptFromStart = {DashboardSection::returns};
        // The refund switch is the third flag. The factory and the keptFromStart entry are both
        // present, so the switch alone must prevent the build.
        DashboardPage other(dashboardStage(true, true, false), std::move(without));
        QCOMPARE(noRefunds->made[DashboardSection::returns], 0);
    }

    // The rows fix the order in which open work is offered: lay-by payments first, then debtor
    // payments, debtor returns and finally returns. With all four open, lay-by payments wins; with
    // a debtor return and a card refund, debtor returns does.
    void shiftManagementOpensThePageHoldingUnfinishedWork_data()
    {
        QTest::addColumn<bool>("layby");
        QTest::addColumn<bool>("debtor");
        QTest::addColumn<bool>("debtorReturn");
        QTest::addColumn<bool>("cardReturn");
        QTest::addColumn<DashboardSection>("opened");
        QTest::newRow("nothing pending") << false << false << false << false << DashboardSection::shiftManagement;
        QTest::newRow("debtor payment") << false << true << false << false << DashboardSection::debtorPayments;
        QTest::newRow("debtor return") << false << false << true << false << DashboardSection::debtorReturns;
        QTest::newRow("lay-by and debtor payment") << true << true << false << false << DashboardSection::laybyPayments;
        QTest::newRow("debtor payment and return") << false << true << true << false << DashboardSection::debtorPayments;
        QTest::newRow("all three") << true << true << true << false << DashboardSection::laybyPayments;
        QTest::newRow("card refund of a return") << false << false << false << true << DashboardSection::returns;
        QTest::newRow("debtor return and card refund") << false << false << true << true << DashboardSection::debtorReturns;
        QTest::newRow("debtor payment and card refund") << false << true << false << true << DashboardSection::debtorPayments;
        QTest::newRow("all four") << true << true << true << true << DashboardSection::laybyPayments;
    }

    // Pushes the row's open commands as one hold, then asks for Shift management by two routes,
    // the rail and the overview tile. Both must end in the same section, while the other sections
    // tried open as usual.
    void shiftManagementOpensThePageHoldingUnfinishedWork()
    {
        QFETCH(bool, layby);
        QFETCH(bool, debtor);
        QFETCH(bool, debtorReturn);
        QFETCH(bool, cardReturn);
        QFETCH(DashboardSection, opened);
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls, keptSections));
        // The window is sized but never shown; shownPage() still finds the right page because it
        // asks for visibility relative to the page area.
        page.resize(1280, 800);
        // The journal holds commands of these kinds open, oldest first in no particular order.
        MoneyHold held;
        // Appended in reverse of the order in which the sections are offered. In the "all four"
        // row the list begins with the return, so simply following its first entry would open
        // Returns where Lay-by payments is expected.
        if (cardReturn) held.kinds.append(MoneyCommandKind::normalReturn);
        if (debtorReturn) held.kinds.append(MoneyCommandKind::debtorReturn);
        if (debtor) held.kinds.append(MoneyCommandKind::debtorPayment);
        if (layby) held.kinds.append(MoneyCommandKind::laybyRefund);
        calls->moneyHold(held);

        // From the navigation.
        page.select(DashboardSection::dashboard);
        // Clicking the rail entry checks that the redirection is not limited to direct calls of
        // select().
        QTest::mouseClick(page.navigation()->rail()->pane()->item(DashboardSection::shiftManagement), Qt::LeftButton);
        QCOMPARE(page.state().selectedSection, opened);
        QCOMPARE(shownPage(page)->objectName(), dashboardSectionPageId(opened));

        // From the quick actions of the overview.
        page.select(DashboardSection::dashboard);
        // Looked up after going back to the dashboard section, because the tiles belong to the
        // overview shown there.
        auto* tile = page.findChild<DashboardTile*>(QStringLiteral("quick_action_shift_management"));
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(page.state().selectedSection, opened);

        // No other section is redirected.
        page.select(DashboardSection::stockLookup);
        QCOMPARE(page.state().selectedSection, DashboardSection::stockLookup);
        page.select(DashboardSection::reports);
        QCOMPARE(page.state().selectedSection, DashboardSection::reports);
    }

    // The sale's open command and a journal row that cannot be read hold the till too, each named
    // by its own section.
    void theJournalsHoldNamesTheSectionToFinishIn_data()
    {
        // A sale alone names Point of sale, but it ranks behind a debtor return even when it is
        // listed first. An unreadable row has no kind to go by and is assigned to Lay-by payments.
        QTest::addColumn<QList<MoneyCommandKind>>("open");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<DashboardSection>("named");
        QTest::newRow("sale") << QList<MoneyCommandKind>{MoneyCommandKind::sale} << false
                              << DashboardSection::pointOfSale;
        QTest::newRow("unreadable row") << QList<MoneyCommandKind>{} << true << DashboardSection::laybyPayments;
        QTest::newRow("sale, then a debtor return")
            << QList<MoneyCommandKind>{MoneyCommandKind::sale, MoneyCommandKind::debtorReturn} << false
            << DashboardSection::debtorReturns;
    }

    // Sign-out and the redirection of Shift management must agree: the section named in the
    // tooltip is the one the cashier is then taken to.
    void theJournalsHoldNamesTheSectionToFinishIn()
    {
        QFETCH(QList<MoneyCommandKind>, open);
        QFETCH(bool, unreadable);
        QFETCH(DashboardSection, named);
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls, keptSections));
        page.resize(1280, 800);
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        calls->moneyHold(MoneyHold{open, unreadable});
        QVERIFY(!signOut->isEnabled());
        // Passing the tooltip as the failure message shows which section was named instead when
        // the check fails.
        QVERIFY2(signOut->toolTip().contains(dashboardSectionLabel(named)), qPrintable(signOut->toolTip()));
        page.select(DashboardSection::shiftManagement);
        QCOMPARE(page.state().selectedSection, named);
    }

    // Sign-out held says why, in a line under the top bar and in its tooltip, naming what to finish
    // and where, in both languages; the line goes once sign-out is offered again.
    void signOutHeldSaysWhatToFinishAndWhere_data()
    {
        // Text columns take plain literals, which Qt Test converts to QString. The expected
        // sentences are written out whole, so that a change in wording, or a section label that no
        // longer fits the sentence, shows up here.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<MoneyCommandKind>>("open");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("lostJournal");
        QTest::addColumn<QString>("said");
        // A typed empty list for the row that has no readable command; the hold there comes from
        // the unreadable flag alone.
        const QList<MoneyCommandKind> none;
        QTest::newRow("debtor payment") << "en" << QList<MoneyCommandKind>{MoneyCommandKind::debtorPayment} << false
                                        << false
                                        << "Sign-out is held: finish the debtor payment in Debtor payments.";
        QTest::newRow("lay-by refund") << "en" << QList<MoneyCommandKind>{MoneyCommandKind::laybyRefund} << false
                                       << false << "Sign-out is held: finish the lay-by refund in Lay-by payments.";
        QTest::newRow("sale's card") << "en" << QList<MoneyCommandKind>{MoneyCommandKind::sale} << false << false
                                     << "Sign-out is held: finish the sale's card payment in Point of sale.";
        QTest::newRow("unreadable row") << "en" << none << true << false
                                        << "Sign-out is held: finish the check of card money that cannot be read in "
                                           "Lay-by payments.";
        // Both reasons apply in this row, and the lost journal takes precedence: the sentence asks
        // for the supervisor and does not mention the open return.
        QTest::newRow("lost journal, before a return")
            << "en" << QList<MoneyCommandKind>{MoneyCommandKind::normalReturn} << false << true
            << "Sign-out is held: a supervisor must first acknowledge the notice about the lost money journal.";
        QTest::newRow("Spanish: debtor return")
            << "es" << QList<MoneyCommandKind>{MoneyCommandKind::debtorReturn} << false << false
            << QString::fromUtf8("El cierre de sesión está retenido: termine la devolución de deudor en Devoluciones "
                                 "de deudores.");
        QTest::newRow("Spanish: lay-by payment")
            << "es" << QList<MoneyCommandKind>{MoneyCommandKind::laybyInstalment} << false << false
            << QString::fromUtf8("El cierre de sesión está retenido: termine el pago a plazo en Pagos a plazo.");
    }

    // Builds the dashboard in the row's language, applies the hold, reads the line and the
    // tooltip, then lifts the hold and expects both to go away.
    void signOutHeldSaysWhatToFinishAndWhere()
    {
        QFETCH(QString, language);
        QFETCH(QList<MoneyCommandKind>, open);
        QFETCH(bool, unreadable);
        QFETCH(bool, lostJournal);
        QFETCH(QString, said);
        // Set before the page is built, so the texts it composes from here on are in the row's
        // language.
        installAppLocalization(QLocale(language));
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls, keptSections);
        // The notice factory stores its report function here by reference. The variable is
        // declared before the page, so it is still alive while the page is being torn down.
        std::function<void(bool)> reportLost;
        services.createLostJournalNotice = [&reportLost](std::function<void(bool)> report) -> QWidget* {
            reportLost = std::move(report);
            return new QLabel(QStringLiteral("lost journal"));
        };
        DashboardPage page(everythingOn(), std::move(services));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Both widgets are found before a hold exists: the line is created with the page and
        // merely hidden, so the test can hold on to one pointer throughout.
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        auto* line = page.findChild<StatusNotice*>(QStringLiteral("dashboard_sign_out_held"));
        QVERIFY(signOut && line);
        QVERIFY2(!line->isVisible(), "a reason is shown while the cashier may sign out");

        calls->moneyHold(MoneyHold{open, unreadable});
        // Reported after the journal's hold, so in the lost-journal row the sentence already shown
        // has to be replaced by the more pressing one.
        if (lostJournal) reportLost(true);
        // The sentence was composed when the hold arrived. No events are processed between this
        // switch and the comparisons, which still expect the wording of the row's language.
        installAppLocalization(QLocale(QStringLiteral("en")));
        QVERIFY(!signOut->isEnabled());
        QVERIFY2(line->isVisible(), "sign-out is held without a reason on the page");
        QCOMPARE(line->message(), said);
        QCOMPARE(line->kind(), StatusNoticeKind::warning);
        QCOMPARE(signOut->toolTip(), said);
        // Near the control it explains: under the top bar, above the page.
        QVERIFY(line->mapTo(&page, QPoint(0, 0)).y() >= page.topBar()->mapTo(&page, QPoint(0, page.topBar()->height())).y());
        // The positions are mapped into page coordinates because the widgets may have different
        // parents. The lower edge of the line may touch the top of the page area but must not
        // reach into it.
        QVERIFY(line->mapTo(&page, QPoint(0, line->height())).y() <= page.pageArea()->mapTo(&page, QPoint(0, 0)).y());

        // Either reason alone holds sign-out, so both are lifted before the button is expected
        // back. Lifting is reported through the same two functions, with false and with an empty
        // hold.
        if (lostJournal) reportLost(false);
        calls->moneyHold({});
        QVERIFY(signOut->isEnabled());
        QVERIFY(!line->isVisible());
        QVERIFY(signOut->toolTip().isEmpty());
    }

    // Sign-out and the shift close ask the money journal, whatever the pages report: an open command
    // of a page never opened holds, and a page's flag without one does not.
    void signOutIsRefusedWhileTheJournalHoldsAnOpenCommand()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls, keptSections));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut);
        QVERIFY(signOut->isEnabled());

        page.select(DashboardSection::debtorPayments);
        // The page's own flag is raised while the journal holds nothing, and sign-out must stay
        // offered.
        calls->recovery[DashboardSection::debtorPayments](true);
        QVERIFY(signOut->isEnabled());
        // Attached after the navigation above, so the signals sent by the change of section are
        // not counted.
        QSignalSpy changes(&page, &DashboardPage::stateChanged);
        // The open command belongs to lay-by payments, a section that has not been opened in this
        // test. The hold therefore cannot depend on a page being there to report it.
        calls->moneyHold(MoneyHold{{MoneyCommandKind::laybyInstalment}, false});
        QVERIFY(!signOut->isEnabled());
        QVERIFY(!page.state().canSignOut());
        QVERIFY(signOut->toolTip().contains(dashboardSectionLabel(DashboardSection::laybyPayments)));
        calls->moneyHold(MoneyHold{{MoneyCommandKind::laybyInstalment}, false}); // a repeated report changes nothing
        // Two identical reports, one signal: the second one must be recognised as no change.
        QCOMPARE(changes.size(), 1);

        // Navigating away leaves the lock in place.
        page.select(DashboardSection::reports);
        QVERIFY(!signOut->isEnabled());
        // QAbstractButton::click() does nothing on a disabled button, so the logout count must
        // stay at 0.
        signOut->click();
        QCOMPARE(calls->logout, 0);

        calls->moneyHold({});
        QVERIFY(signOut->isEnabled());
        // confirmSignOut is not set in this test, and then one click signs out without a question.
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(calls->logout, 1);
    }

    // A lost money journal holds the till: sign-out is refused and the sections that take or give money
    // (Shift management among them) open the overview, where its notice stands; the others open.
    void aLostJournalHoldsSignOutAndTheMoneySections_data()
    {
        // The second column says whether the section is held back while the notice stands. Reports
        // and synchronization move no money and stay open.
        QTest::addColumn<DashboardSection>("section");
        QTest::addColumn<bool>("held");
        QTest::newRow("sale") << DashboardSection::pointOfSale << true;
        QTest::newRow("returns") << DashboardSection::returns << true;
        QTest::newRow("debtor returns") << DashboardSection::debtorReturns << true;
        QTest::newRow("lay-by payments") << DashboardSection::laybyPayments << true;
        QTest::newRow("debtor payments") << DashboardSection::debtorPayments << true;
        QTest::newRow("shift management") << DashboardSection::shiftManagement << true;
        QTest::newRow("reports") << DashboardSection::reports << false;
        QTest::newRow("synchronization") << DashboardSection::synchronization << false;
    }

    // Goes through hold, acknowledgement and a new hold for one section. A held section falls back
    // to the overview; an open one must be left alone at every step.
    void aLostJournalHoldsSignOutAndTheMoneySections()
    {
        QFETCH(DashboardSection, section);
        QFETCH(bool, held);
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls, {section});
        std::function<void(bool)> reportHeld;
        QPointer<QWidget> notice;
        // Reports the hold from inside the factory, before the notice widget exists. The dashboard
        // must therefore accept a report while it is still waiting for this call to return.
        services.createLostJournalNotice = [&reportHeld, &notice](std::function<void(bool)> report) -> QWidget* {
            reportHeld = std::move(report);
            reportHeld(true);
            notice = new QLabel(QStringLiteral("lost journal"));
            notice->setObjectName(QStringLiteral("lost_journal_notice"));
            return notice;
        };
        DashboardPage page(everythingOn(), std::move(services));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(notice && notice->isVisible());
        // Finding the notice below the page shows that the dashboard has taken the widget into its
        // own tree.
        QCOMPARE(page.findChild<QWidget*>(QStringLiteral("lost_journal_notice")), notice.data());
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut);
        QVERIFY(!signOut->isEnabled());
        QVERIFY(!page.state().canSignOut());
        signOut->click();
        QCOMPARE(calls->logout, 0);

        page.select(section);
        QCOMPARE(page.state().selectedSection, held ? DashboardSection::dashboard : section);

        // Acknowledged: everything opens, and sign-out is offered again.
        reportHeld(false);
        // Withdrawing the report is enough to release sign-out and the section; the page does not
        // have to be rebuilt.
        QVERIFY(signOut->isEnabled());
        page.select(section);
        QCOMPARE(page.state().selectedSection, section);

        // A hold that arrives while a held section is shown takes the page back to the overview.
        reportHeld(true);
        // This time the section was already open when the hold came. A money section has to be
        // left for the overview, whereas reports stays where it is.
        QCOMPARE(page.state().selectedSection, held ? DashboardSection::dashboard : section);
        QVERIFY(!signOut->isEnabled());
    }

    // Right after sign-in a scanner's Enter does not sign the cashier out, and signing out asks first.
    void theEnterOfAScanNeverSignsOut()
    {
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls, keptSections);
        int asked = 0;
        // Captured by reference, so the test can change the reply between two clicks on the same
        // page.
        bool answer = false;
        services.confirmSignOut = [&](QWidget*) {
            ++asked;
            return answer;
        };
        DashboardPage page(everythingOn(), std::move(services));
        page.resize(1280, 800);
        page.show();
        // Key presses follow the focus, and QApplication::focusWidget() is null unless one of the
        // application's windows is active.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        // Waits until the focus has settled outside the top bar. If it rested on the sign-out
        // button, keys typed by a scanner would go there.
        QTRY_VERIFY(QApplication::focusWidget() && !page.topBar()->isAncestorOf(QApplication::focusWidget()));
        // A scanner acts as a keyboard: it types the digits and ends with Enter. Both go to
        // whichever widget holds the focus, just as they would at the till.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6009014800563"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(asked, 0);
        QCOMPARE(calls->logout, 0);

        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(asked, 1);
        // The question was asked and answered with no, so nothing may have been signed out.
        QCOMPARE(calls->logout, 0);
        // The click must not leave the focus on the button, or the next scan would be typed into
        // it.
        QVERIFY(!signOut->hasFocus());
        answer = true;
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(asked, 2);
        QCOMPARE(calls->logout, 1);
    }

    // The question itself: Enter and Escape both keep the cashier signed in.
    void theSignOutQuestionKeepsTheCashierOnEnterAndEscape_data()
    {
        // The keys travel as plain int, a type Qt Test handles without further declaration, and
        // are turned back into Qt::Key where they are used.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void theSignOutQuestionKeepsTheCashierOnEnterAndEscape()
    {
        QFETCH(int, key);
        QWidget parent;
        parent.show();
        // Arranged before the question is asked, because askToSignOut() does not return until the
        // dialog has been answered.
        test::pressOnNextModal(QStringLiteral("dashboard_sign_out_confirm"), Qt::Key(key));
        // False means staying signed in. Getting it for Return as well as for Escape shows that
        // the dialog's default is to stay.
        QVERIFY(!DashboardPage::askToSignOut(&parent));
    }

    // Every section's label shows whole in the expanded rail, in both languages: a long one breaks
    // between its words onto a second line instead of losing its end.
    void everyLabelShowsWholeInTheExpandedRail_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Spanish") << "es";
    }

    // Breaks each section's label with the same function for the room available in the expanded
    // rail and collects those that lose text, so that a failure lists every label affected and not
    // just the first.
    void everyLabelShowsWholeInTheExpandedRail()
    {
        QFETCH(QString, language);
        installAppLocalization(QLocale(language));
        // Serves only for its font; the section it is made for does not matter to the measurement.
        NavigationItem item(DashboardSection::dashboard);
        // The room the rail leaves a label beside its glyph and the chevron.
        const int width = HoverNavigationRail::expandedWidth - NavigationItem::glyphInset - NavigationItem::glyphSize -
                          12 - 18 - 12;
        QStringList cut;
        for (const DashboardSection section : allDashboardSections()) {
            const QString label = dashboardSectionLabel(section);
            const QStringList lines = NavigationItem::labelLines(label, item.font(), width, NavigationItem::itemHeight);
            // Joining the lines with a space gives back the label only if it was broken between
            // words and nothing was dropped. A shortened line or a break inside a word yields a
            // different text.
            if (lines.join(QLatin1Char(' ')) != label) cut << label + QStringLiteral(" -> ") + lines.join(QStringLiteral(" / "));
        }
        // Comes before the check, because QVERIFY2 leaves the function when it fails.
        installAppLocalization(QLocale(QStringLiteral("en")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Closing the window while the sale holds an approved card payment, or the Returns section an
    // approved card refund no return has recorded yet, asks first, naming what is held; without
    // either, or with a yes, it closes.
    void closingWithAnApprovedCardPaymentAsksFirst_data()
    {
        // With a sale payment and a refund both held there is still one question, not two. With
        // neither, no question is asked and the window closes.
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("refundHeld");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("card held, kept open") << true << false << false << 1 << false;
        QTest::newRow("card held, closed") << true << false << true << 1 << true;
        QTest::newRow("refund held, kept open") << false << true << false << 1 << false;
        QTest::newRow("refund held, closed") << false << true << true << 1 << true;
        QTest::newRow("card and refund held") << true << true << false << 1 << false;
        QTest::newRow("no card") << false << false << false << 0 << true;
    }

    // The two kinds of held money reach the dashboard by different ways: it asks
    // holdsApprovedCardPayment about the sale, while the refund is known from what the Returns
    // page has reported.
    void closingWithAnApprovedCardPaymentAsksFirst()
    {
        QFETCH(bool, held);
        QFETCH(bool, refundHeld);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(bool, closed);
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls, keptSections);
        int questions = 0;
        // Receives a copy of what the question was asked about, so it can be examined after the
        // close has been decided.
        HeldCardMoney named;
        services.holdsApprovedCardPayment = [held](const DashboardSession&) { return held; };
        services.confirmCloseWithCardPayment = [&](QWidget*, const HeldCardMoney& money) {
            ++questions;
            named = money;
            return answer;
        };
        // The dashboard sits inside another window, as a child. Closing that outer window must
        // bring up the question, although the close event is not addressed to the dashboard.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* page = new DashboardPage(everythingOn(), std::move(services));
        // Adding the page to the layout makes the window its parent, so it is deleted along with
        // the window and needs no delete here.
        layout->addWidget(page);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The Returns page reports its approved refund; the cashier has moved on to another section.
        page->select(DashboardSection::returns);
        QVERIFY(calls->recovery.contains(DashboardSection::returns));
        calls->recovery[DashboardSection::returns](refundHeld);
        // Only the rows without a held refund move on; with one, the window is closed from the
        // Returns section.
        if (!refundHeld) page->select(DashboardSection::shiftManagement);
        // close() returns whether the window accepted the request, so a question answered with no
        // must give false and leave the window visible.
        QCOMPARE(window.close(), closed);
        QCOMPARE(questions, asked);
        QCOMPARE(window.isVisible(), !closed);
        // Without a question the copy was never filled in, and there is nothing to compare.
        if (asked) {
            QCOMPARE(named.salePayment, held);
            QCOMPARE(named.returnRefund, refundHeld);
        }
    }

    // The question names each kind of held card money, in English and in Spanish.
    void theCloseQuestionNamesWhatIsHeld_data()
    {
        // Each row lists fragments that must appear and fragments that must not, so a dialog that
        // always mentioned both kinds would fail the single-kind rows.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("refundHeld");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("unnamed");
        const QString sale = QStringLiteral("The sale in progress holds a card payment");
        const QString refund = QStringLiteral("The card terminal approved a refund in Returns, and no return has "
                                              "recorded it yet. The refund stays pending");
        QTest::newRow("sale") << "en" << true << false << QStringList{sale} << QStringList{refund};
        QTest::newRow("refund") << "en" << false << true << QStringList{refund} << QStringList{sale};
        QTest::newRow("both") << "en" << true << true << QStringList{sale, refund} << QStringList{};
        QTest::newRow("refund, es") << "es" << false << true
                                    << QStringList{QStringLiteral("El terminal de tarjeta aprobó un reembolso en "
                                                                  "Devoluciones"),
                                                   QStringLiteral("sigue pendiente")}
                                    << QStringList{QStringLiteral("La venta en curso")};
    }

    // The dialog blocks its caller, so its text is gathered by a timer callback that runs inside
    // the dialog's own event loop. The comparisons are made after it has closed.
    void theCloseQuestionNamesWhatIsHeld()
    {
        QFETCH(QString, language);
        QFETCH(bool, held);
        QFETCH(bool, refundHeld);
        QFETCH(QStringList, named);
        QFETCH(QStringList, unnamed);
        useLanguage(language);
        QWidget parent;
        parent.show();
        QString shown;
        // Started before the dialog opens. With parent as its context the callback is dropped if
        // parent is destroyed first.
        QTimer::singleShot(0, &parent, [&] {
            QWidget* box = nullptr;
            QTRY_VERIFY((box = QApplication::activeModalWidget()));
            QCOMPARE(box->objectName(), QStringLiteral("dashboard_close_confirm"));
            // The texts of the labels are joined, so a fragment is found whichever label of the
            // dialog carries it.
            for (QLabel* label : box->findChildren<QLabel*>())
                shown += label->text() + QLatin1Char('\n');
            // Escape ends the blocking call below, and it has to count as a no, which is checked
            // once the call has returned.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const bool answer = DashboardPage::askToCloseWithCardPayment(&parent, HeldCardMoney{held, refundHeld});
        useLanguage(QStringLiteral("en"));
        QVERIFY(!answer);
        for (const QString& text : named)
            QVERIFY2(shown.contains(text), qPrintable(shown));
        for (const QString& text : unnamed)
            QVERIFY2(!shown.contains(text), qPrintable(shown));
    }

    // At a width of 700, below the threshold of 720, navigation moves into the drawer while the
    // sign-out button stays in the top bar, where it must obey the journal in the same way.
    void signOutInCompactLayoutFollowsTheSameLock()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls, keptSections));
        page.resize(700, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        page.select(DashboardSection::laybyPayments);
        calls->moneyHold(MoneyHold{{MoneyCommandKind::laybyInstalment}, false});
        QVERIFY(!signOut->isEnabled());
        calls->moneyHold({});
        QVERIFY(signOut->isEnabled());
    }

    // The inner scope destroys the dashboard, while the recovery callback lives on in the shared
    // record. A page's late report could arrive in just this way.
    void aReportAfterTheDashboardIsGoneChangesNothing()
    {
        auto calls = std::make_shared<Calls>();
        {
            DashboardPage page(everythingOn(), standInServices(calls, keptSections));
            // Selecting the section builds its page even though the window is never shown, and
            // that is what puts the callback into the record.
            page.select(DashboardSection::laybyPayments);
        }
        QVERIFY(calls->recovery.contains(DashboardSection::laybyPayments));
        calls->recovery[DashboardSection::laybyPayments](true); // must not touch the dead dashboard
        QCOMPARE(calls->logout, 0);
    }

    void sectionsWithoutTheirFeatureShowTheNotAvailableNotice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("noticeTitle");
        QTest::newRow("en") << "en"
                            << "Reprints"
                            << "Not available yet";
        QTest::newRow("es") << "es"
                            << "Reimpresiones" << QStringLiteral("Todavía no disponible");
    }

    // Covers three cases with one dashboard: an ordinary section without a factory, a kept section
    // without one, and a kept section that has one.
    void sectionsWithoutTheirFeatureShowTheNotAvailableNotice()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, noticeTitle);
        useLanguage(language);
        auto calls = std::make_shared<Calls>();
        // Only Returns gets a factory, so the other sections visited here must fall back to the
        // notice.
        DashboardPage page(everythingOn(), standInServices(calls, {DashboardSection::returns}));

        page.select(DashboardSection::reprints);
        auto* notice = qobject_cast<FeatureNotAvailablePage*>(page.pageArea()->currentPage());
        QVERIFY(notice);
        // The notice takes the page id of the section it replaces, so code that looks pages up by
        // name finds it as it would the real page.
        QCOMPARE(notice->objectName(), QStringLiteral("reprints"));
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("operations_workspace_title"))->text(), title);
        QStringList texts;
        // Collects the texts of the notice card alone, so the page title outside it cannot satisfy
        // the check by chance.
        for (const QLabel* label : notice->notice()->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(noticeTitle), qPrintable(texts.join(QStringLiteral(" | "))));

        // A kept section without its feature shows the notice in its place too.
        page.select(DashboardSection::debtorPayments);
        QVERIFY(qobject_cast<FeatureNotAvailablePage*>(page.pageArea()->keptPage(DashboardSection::debtorPayments)));

        // A section whose feature is present shows it.
        page.select(DashboardSection::returns);
        QVERIFY(page.pageArea()->keptPage(DashboardSection::returns));
        QVERIFY(!qobject_cast<FeatureNotAvailablePage*>(page.pageArea()->keptPage(DashboardSection::returns)));
        QCOMPARE(calls->made[DashboardSection::returns], 1);
    }

    // Configuration is tied to the first frame drawn: none while the page is hidden, one after it
    // has been shown, and no more whatever happens to the window later.
    void synchronisationIsConfiguredOnceAfterTheFirstFrame()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls));
        QCoreApplication::processEvents();
        QVERIFY(calls->configure.isEmpty()); // nothing before the first frame

        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Polled, because the call arrives some time after the frame and not during it.
        QTRY_COMPARE(calls->configure.size(), 1);
        // The overview calls this terminal "Terminal 3", whereas the value expected here is its
        // row id, 31. Passing the displayed number instead would be caught.
        QCOMPARE(calls->configure.first(), (QPair<qint64, qint64>(7, 31))); // branch id, terminal row id

        // A change of section, a switch to the compact layout, a forced repaint and a hide and
        // show each lead to drawing or layout work, and none of it may count as a first frame
        // again.
        page.select(DashboardSection::reports);
        page.resize(700, 900);
        page.repaint();
        page.hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A frame drawn now, then everything it queued delivered: a second configuration would be
        // among it.
        page.repaint();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls->configure.size(), 1);
    }

    void theConfigurationWaitsUntilAfterTheFrameAndForALiveDashboard_data()
    {
        QTest::addColumn<bool>("disposedRightAfterTheFrame");
        QTest::addColumn<int>("configured");
        QTest::newRow("still shown") << false << 1;
        QTest::newRow("gone before the frame was over") << true << 0;
    }

    // Separates the frame from the configuration it triggers. After grab() the call is still
    // pending, and destroying the page at that moment must cancel it.
    void theConfigurationWaitsUntilAfterTheFrameAndForALiveDashboard()
    {
        QFETCH(bool, disposedRightAfterTheFrame);
        QFETCH(int, configured);
        auto calls = std::make_shared<Calls>();
        // Held by pointer so that the page can be destroyed in the middle of the test.
        auto page = std::make_unique<DashboardPage>(everythingOn(), standInServices(calls));
        page->resize(1280, 800);
        page->grab();                        // draws a frame without waiting for the window system
        QVERIFY(calls->configure.isEmpty()); // not during the frame itself
        // Events are processed only after this, so a configuration still queued for the destroyed
        // page would show up in the count.
        if (disposedRightAfterTheFrame) page.reset();
        QCoreApplication::processEvents();
        QCOMPARE(calls->configure.size(), configured);
    }

    // A run is asked for when the application comes back after having left the foreground, not on
    // every report that it is active.
    void aReturnToTheForegroundAsksForARun()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(calls->configure.size(), 1);

        // The dashboard takes itself to be in the foreground from the start, so this report is no
        // return and must not count.
        page.handleApplicationStateChanged(Qt::ApplicationActive); // already in the foreground
        QCOMPARE(calls->resumed, 0);
        // Emitted on the application object and not passed to the page, which also checks that the
        // dashboard listens to that signal.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(calls->resumed, 0);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls->resumed, 1);
        // Hidden counts as having left the foreground just as inactive does, so the activation
        // that follows is a second return.
        emit qApp->applicationStateChanged(Qt::ApplicationHidden);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls->resumed, 2);
        // Coming back asks for a run but does not repeat the configuration.
        QCOMPARE(calls->configure.size(), 1);
    }

    void theStatusStripSitsUnderTheTopBarAndOpensSynchronization()
    {
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls);
        std::function<void()> openDetails;
        // The strip's factory receives the function that opens the details; the test keeps it in
        // order to play the strip being pressed.
        services.createStatusStrip = [&openDetails](std::function<void()> open) {
            openDetails = std::move(open);
            auto* strip = new QPushButton(QStringLiteral("Synchronised"));
            strip->setObjectName(QStringLiteral("sync_status_strip"));
            return strip;
        };
        DashboardPage page(everythingOn(), std::move(services));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* strip = page.findChild<QWidget*>(QStringLiteral("sync_status_strip"));
        QVERIFY(strip);
        QCOMPARE(page.statusStrip(), strip);
        // Mapped into page coordinates, as the strip, the bar and the page area need not share a
        // parent.
        const QPoint stripTop = strip->mapTo(&page, QPoint(0, 0));
        const QPoint barBottom = page.topBar()->mapTo(&page, QPoint(0, page.topBar()->height()));
        QVERIFY(stripTop.y() >= barBottom.y());
        QVERIFY(stripTop.y() < page.pageArea()->mapTo(&page, QPoint(0, 0)).y());

        QVERIFY(openDetails);
        // Called directly and not through a click, because the button made above is not connected
        // to it.
        openDetails();
        QCOMPARE(page.state().selectedSection, DashboardSection::synchronization);
        QCOMPARE(shownPage(page)->objectName(), QStringLiteral("synchronization"));
    }

    // Checks two lifetimes: an object kept by the session is shared by successive visits to a
    // page, and it is destroyed with the dashboard, but only after the page that borrowed it.
    void sessionObjectsLiveAsLongAsTheDashboardAndOutliveItsPages()
    {
        auto calls = std::make_shared<Calls>();
        DashboardServices services = standInServices(calls);
        QPointer<QObject> controller;
        int controllersMade = 0;
        bool pageGoneFirst = false;
        services.pages[DashboardSection::pointOfSale] = [&](const DashboardPageContext& context) {
            // keep() runs the inner function only if nothing is stored under this name yet. The
            // second visit must therefore get the first object back, and controllersMade stays at
            // 1.
            QObject* kept = context.session.keep(QStringLiteral("sales_controller"), [&]() -> QObject* {
                ++controllersMade;
                return new QObject;
            });
            controller = kept;
            // The controller is also the context of the connection below. Had it been destroyed
            // before the page, the connection would have gone with it and pageGoneFirst would stay
            // false.
            auto* page = new QWidget;
            // The sale page borrows the controller: it must still exist when the page goes.
            QObject::connect(page, &QObject::destroyed, kept,
                             [&pageGoneFirst, &controller] { pageGoneFirst = !controller.isNull(); });
            return page;
        };
        {
            DashboardPage page(everythingOn(), std::move(services));
            page.select(DashboardSection::pointOfSale);
            // Kept as a plain pointer purely to compare identity after the second visit.
            QObject* first = controller;
            page.select(DashboardSection::reports);
            QVERIFY(pageGoneFirst);
            QVERIFY(controller);
            page.select(DashboardSection::pointOfSale);
            QCOMPARE(controller.data(), first);
            QCOMPARE(controllersMade, 1);
            // Cleared because leaving the section has already set it; the check after the scope
            // must see the page that is destroyed with the dashboard.
            pageGoneFirst = false;
        }
        QVERIFY(pageGoneFirst);
        // The session has let go of the controller along with the dashboard; it neither leaks nor
        // outlives it.
        QVERIFY(controller.isNull());
    }

    // Checks that the signed-in state reaches the places that display it: the top bar, the
    // headline and the status values of the overview.
    void overviewShowsTheSignedInTerminal()
    {
        auto calls = std::make_shared<Calls>();
        DashboardPage page(everythingOn(), standInServices(calls));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The page shown without any selection must be the overview; the cast gives null for any
        // other type of page.
        auto* overview = qobject_cast<DashboardOverview*>(page.pageArea()->currentPage());
        QVERIFY(overview);
        QCOMPARE(overview->objectName(), QStringLiteral("dashboard"));
        QCOMPARE(page.topBar()->options().subtitle, QStringLiteral("Sandton City · Terminal 3"));
        QCOMPARE(page.topBar()->options().userName, QStringLiteral("thandi"));
        QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("dashboard_hero_headline"))->text(),
                 QStringLiteral("Welcome, thandi"));
        QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("hero_terminal_number"))->text(),
                 QStringLiteral("Terminal 3"));
        const auto* shift = overview->findChild<CompanyElidedLabel*>(QStringLiteral("status_value_shift_value"));
        QVERIFY(shift);
        QCOMPARE(shift->text(), QStringLiteral("SHF-7-3-000042"));
        QCOMPARE(overview->findChild<CompanyElidedLabel*>(QStringLiteral("status_value_employee_value"))->text(),
                 QStringLiteral("thandi"));
        // Depends on the width of 1280 set above, which leaves the cards room to stand next to
        // each other.
        QVERIFY(overview->cardsSideBySide());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"
