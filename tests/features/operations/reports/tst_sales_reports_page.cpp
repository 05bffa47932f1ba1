// The sales reports page driven through its controls offscreen, over a scripted reports port: the
// default dates, the filter load and its retry, running both report types, what a chip, a date or
// the report type clears, and the texts of each failure.

#include "features/operations/domain/operations_exceptions.h"
#include "features/operations/reports/report_fakes.h"
#include "features/operations/view/sales_reports_page.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// The page gets this day from the clock handed to its constructor, so the expected texts and the
// latest date a picker may offer hold on whatever day the tests run.
const QDate today(2024, 3, 15);

// Only the terminal is filled in, the employee stays at its default. The branch name is what the
// page's branch label must repeat.
SignedInSession dashboardAccess()
{
    SignedInSession access;
    TerminalRegistration terminal;
    terminal.id = 10;
    terminal.branchId = 1;
    terminal.branchName = QStringLiteral("Rosebank");
    terminal.terminalNo = 1;
    access.terminal = terminal;
    return access;
}

// The first list holds categories, the second groups. Footwear comes first although its id 3 is
// above 1 and its name sorts after Bags & Belts, so a page that reordered the answer by id or by
// name would be noticed.
SalesReportFilters twoOfEach()
{
    return SalesReportFilters{{{3, QStringLiteral("Footwear")}, {1, QStringLiteral("Bags & Belts")}},
                              {{10, QStringLiteral("Men")}, {11, QStringLiteral("Women")}}};
}

// A single row is enough to bring up the table and its tiles; an answer without rows leads to the
// no-results card instead.
SalesReportResult oneRow()
{
    return SalesReportResult{{SalesReportRow{QStringLiteral("Apparel"), QStringLiteral("Men"), 2, 100, 15, 115, 5}}};
}

// Holds the scripted port and the page over it. The port is declared first and so is destroyed
// last: the page's queries go on using it, which is also why a test can swap an answer while the
// page is open.
struct Page {
    FakeSalesReports reports;
    std::unique_ptr<SalesReportsPage> page;

    explicit Page(std::function<void(FakeSalesReports&)> script = {})
    {
        // Set before the script runs, so a test gets two categories and two groups unless its
        // script replaces them.
        reports.filters = twoOfEach;
        // An empty std::function throws when called, and most tests that need no script pass none.
        if (script) script(reports);
        page = std::make_unique<SalesReportsPage>(dashboardAccess(), makeSalesReportsQueries(reports),
                                                  [] { return today; });
        page->resize(1280, 900);
        // Showing the page starts the filter load, so the port has to be fully scripted by now.
        page->show();
    }

    // Gives null when no child has that object name, which the tests use to prove that a part of
    // the page is gone. Hidden widgets are found as well.
    template <typename T> T* find(const char* key) const { return page->findChild<T*>(QString::fromLatin1(key)); }
    QPushButton* button(const char* key) const { return find<QPushButton>(key); }
    // An absent notice and one without a message both give an empty text, so isEmpty() on the
    // answer means that no error is told.
    QString notice(const char* key) const
    {
        auto* notice = find<StatusNotice>(key);
        return notice ? notice->message() : QString();
    }
    // The chips share one object name, so the text tells them apart. It is compared with the
    // button's raw text, where an ampersand is doubled. Until the filters have arrived there are
    // no chips and the answer is null, so tests wait for a chip before clicking it.
    QPushButton* chip(const QString& text) const
    {
        for (auto* chip : page->findChildren<QPushButton*>(QStringLiteral("sales_reports_chip"))) {
            if (chip->text() == text) return chip;
        }
        return nullptr;
    }
    void run() const { QTest::mouseClick(button("sales_reports_run"), Qt::LeftButton); }
    // findChildren walks the page in child order, so the first label belongs to the tile that
    // comes first among its siblings.
    QStringList metricLabels() const
    {
        QStringList labels;
        for (auto* metric : page->findChildren<MetricTile*>())
            labels.append(metric->label());
        return labels;
    }
};

} // namespace

class TestSalesReportsPage : public QObject {
    Q_OBJECT

private slots:
    void opensOnThisMonthByCategory()
    {
        Page page;
        // The range opens on the first day of the current month and ends today: 15 March 2024
        // gives 1 March to 15 March.
        QCOMPARE(page.button("sales_reports_start")->text(), QStringLiteral("From 2024-03-01"));
        QCOMPARE(page.button("sales_reports_end")->text(), QStringLiteral("To 2024-03-15"));
        QVERIFY(page.button("sales_reports_type_sales")->isChecked());
        QCOMPARE(page.find<QLabel>("sales_reports_branch")->text(), QStringLiteral("Current branch: Rosebank"));
        QVERIFY(page.find<EmptyStateCard>("sales_reports_ready"));
        // The filters load once, when the page is first shown, in the ERP's order; ERP texts stand as
        // they are.
        QTRY_COMPARE(page.reports.filterCalls, 1);
        // The port's name is "Bags & Belts". Qt takes a single ampersand in a button's text as a
        // shortcut mark and hides it, so the page must double it for the name to read as sent.
        QTRY_VERIFY(page.chip(QStringLiteral("Bags && Belts")));
        QCOMPARE(page.page->findChildren<QPushButton*>(QStringLiteral("sales_reports_chip")).first()->text(),
                 QStringLiteral("Footwear"));
        // Coming back to the page must not load the filters again; the count stays at 1.
        page.page->hide();
        page.page->show();
        QCOMPARE(page.reports.filterCalls, 1);
    }

    // A category chip and a group chip are picked, in the opposite order to their lists, and each
    // must end up in its own id set of the request: Footwear as category 3, Men as group 10.
    void runsTheReportWithTheSelections()
    {
        Page page(
            [](FakeSalesReports& reports) { reports.sales = [](const SalesReportRequest&) { return oneRow(); }; });
        QTRY_VERIFY(page.chip(QStringLiteral("Men")));
        QTest::mouseClick(page.chip(QStringLiteral("Men")), Qt::LeftButton);
        QTest::mouseClick(page.chip(QStringLiteral("Footwear")), Qt::LeftButton);
        QVERIFY(page.chip(QStringLiteral("Men"))->isChecked());
        page.run();
        QTRY_COMPARE(page.reports.salesRequests.size(), 1);
        const SalesReportRequest sent = page.reports.salesRequests.first();
        QCOMPARE(sent.startDate, QDate(2024, 3, 1));
        QCOMPARE(sent.endDate, today);
        // Ids are sent, not names, and only those of the checked chips.
        QCOMPARE(sent.categoryIds, (std::set<qint64>{3}));
        QCOMPARE(sent.groupIds, (std::set<qint64>{10}));
        QTRY_VERIFY(page.find<DataTable>("sales_reports_table"));
        QCOMPARE(page.find<DataTable>("sales_reports_table")->rowCount(), 1);
        // A sales result has no transaction tile.
        QCOMPARE(page.metricLabels().first(), QStringLiteral("Total quantity"));
    }

    // A result belongs to the selections it was run with, so changing one removes it. An error
    // stays until something else clears it, such as a new date or a switch of type.
    void aChipClearsTheResultButKeepsAnError()
    {
        Page page(
            [](FakeSalesReports& reports) { reports.sales = [](const SalesReportRequest&) { return oneRow(); }; });
        QTRY_VERIFY(page.chip(QStringLiteral("Women")));
        page.run();
        QTRY_VERIFY(page.find<QWidget>("sales_reports_result"));
        QTest::mouseClick(page.chip(QStringLiteral("Women")), Qt::LeftButton);
        // Checked without waiting: the result must have left the page's child tree by the time the
        // click returns. Hiding it or leaving it to a later deletion would still let the search
        // find it.
        QVERIFY(!page.find<QWidget>("sales_reports_result"));
        QVERIFY(page.find<EmptyStateCard>("sales_reports_ready"));

        // The return type is spelled out because a body that only throws would be deduced as void,
        // which does not fit a callback that returns a result.
        page.reports.sales = [](const SalesReportRequest&) -> SalesReportResult {
            throw SalesReportsException(SalesReportsFailure::rejected);
        };
        page.run();
        QTRY_COMPARE(page.notice("sales_reports_error"),
                     QStringLiteral("The sales report could not be loaded. Please try again."));
        // The first click had selected Women, so this one clears the chip. That is a change of
        // selection too, and the error still stands.
        QTest::mouseClick(page.chip(QStringLiteral("Women")), Qt::LeftButton);
        QVERIFY(!page.chip(QStringLiteral("Women"))->isChecked());
        QCOMPARE(page.notice("sales_reports_error"),
                 QStringLiteral("The sales report could not be loaded. Please try again."));
    }

    // The sales report fails, then the type is switched: the error goes with the click itself, and
    // the next run must ask the salesperson port with the dates left as they were.
    void theTypeSwitchClearsResultAndError()
    {
        Page page([](FakeSalesReports& reports) {
            reports.sales = [](const SalesReportRequest&) -> SalesReportResult {
                throw SalesReportsException(SalesReportsFailure::invalidResponse);
            };
            reports.salesperson = [](const SalesReportRequest&) {
                return SalespersonReportResult{
                    {SalespersonReportRow{QStringLiteral("thandi"), 3, 30, 4.5, 34.5, 0, 2},
                     SalespersonReportRow{QStringLiteral("pieter"), 1, 10, 1.5, 11.5, 1, 1}}};
            };
        });
        page.run();
        QTRY_VERIFY(!page.notice("sales_reports_error").isEmpty());
        QTest::mouseClick(page.button("sales_reports_type_salesperson"), Qt::LeftButton);
        QVERIFY(page.notice("sales_reports_error").isEmpty());
        page.run();
        QTRY_COMPARE(page.reports.salespersonRequests.size(), 1);
        QCOMPARE(page.reports.salespersonRequests.first().startDate, QDate(2024, 3, 1));
        QTRY_VERIFY(page.find<DataTable>("sales_reports_table"));
        const QStringList labels = page.metricLabels();
        QCOMPARE(labels.first(), QStringLiteral("Transactions"));
        // The last values of the two rows, 2 and 1, add up to 3. Their first numbers, 3 and 1,
        // would give 4, so a tile fed from the wrong field shows.
        QCOMPARE(page.page->findChildren<MetricTile*>().first()->value(), QStringLiteral("3"));
    }

    // No sales answer is scripted; the test counts on the fake's default answer having no rows.
    void anEmptyAnswerShowsNoResults()
    {
        Page page;
        page.run();
        QTRY_VERIFY(page.find<EmptyStateCard>("sales_reports_no_results"));
        QVERIFY(page.metricLabels().isEmpty());
        QVERIFY(!page.find<DataTable>("sales_reports_table"));
    }

    void checksTheDateRangeBeforeSending()
    {
        Page page;
        QList<std::pair<QDate, QDate>> offered;
        // Stands in for the date dialog: it notes the range offered and answers 10 March at once.
        page.page->setDatePicker([&offered](QWidget*, QDate, QDate first, QDate last) -> std::optional<QDate> {
            offered.append({first, last});
            return QDate(2024, 3, 10);
        });
        QTest::mouseClick(page.button("sales_reports_start"), Qt::LeftButton);
        // One entry means the picker opened once. A start date may lie anywhere from 1 January
        // 2000 up to today.
        QCOMPARE(offered, (QList<std::pair<QDate, QDate>>{{QDate(2000, 1, 1), today}}));
        QCOMPARE(page.button("sales_reports_start")->text(), QStringLiteral("From 2024-03-10"));
        // This picker ignores the range it is offered and answers 5 March, which puts the end
        // before the start on 10 March. The page accepts the date and objects when the report is
        // run.
        page.page->setDatePicker(
            [](QWidget*, QDate, QDate, QDate) -> std::optional<QDate> { return QDate(2024, 3, 5); });
        QTest::mouseClick(page.button("sales_reports_end"), Qt::LeftButton);
        page.run();
        QCOMPARE(page.notice("sales_reports_error"),
                 QStringLiteral("The start date must be on or before the end date."));
        // The page's own check stops the run, so nothing reaches the port.
        QCOMPARE(page.reports.salesRequests.size(), 0);

        // A cancelled picker changes nothing; the same day for both runs a one-day report.
        page.page->setDatePicker([](QWidget*, QDate, QDate, QDate) -> std::optional<QDate> { return std::nullopt; });
        QTest::mouseClick(page.button("sales_reports_end"), Qt::LeftButton);
        QCOMPARE(page.page->state().endDate, QDate(2024, 3, 5));
        page.page->setDatePicker(
            [](QWidget*, QDate, QDate, QDate) -> std::optional<QDate> { return QDate(2024, 3, 5); });
        QTest::mouseClick(page.button("sales_reports_start"), Qt::LeftButton);
        // Picking a date has already removed the error, before any new run.
        QVERIFY(page.notice("sales_reports_error").isEmpty());
        page.run();
        QTRY_COMPARE(page.reports.salesRequests.size(), 1);
        // Both dates are 5 March. Equal dates pass the check, only a start after the end is
        // refused.
        QCOMPARE(page.reports.salesRequests.first().startDate, page.reports.salesRequests.first().endDate);
    }

    void theErpDownShowsTheConnectionText()
    {
        const auto down = [] { return SalesReportsException(SalesReportsFailure::unavailable); };
        // The scripts take their own copy of the lambda, since they stay in the fake after this
        // function has returned.
        Page page([down](FakeSalesReports& reports) {
            reports.filters = [down]() -> SalesReportFilters { throw down(); };
            reports.sales = [down](const SalesReportRequest&) -> SalesReportResult { throw down(); };
        });
        const QString connection =
            QStringLiteral("Sales and salesperson reports require a connection to the server. Connect and try again.");
        // The filter load and the report run each have their own notice, even when both show the
        // same text.
        QTRY_COMPARE(page.notice("sales_reports_filter_error"), connection);
        QVERIFY(page.button("sales_reports_retry"));
        page.run();
        QTRY_COMPARE(page.notice("sales_reports_error"), connection);

        // Back online: the report runs without filters, and Retry loads them.
        page.reports.sales = [](const SalesReportRequest&) { return oneRow(); };
        page.run();
        QTRY_VERIFY(page.find<DataTable>("sales_reports_table"));
        page.reports.filters = twoOfEach;
        // The Retry button must still be there after a report has succeeded, because the filters
        // have not been loaded yet.
        QTest::mouseClick(page.button("sales_reports_retry"), Qt::LeftButton);
        QTRY_VERIFY(page.chip(QStringLiteral("Men")));
        QVERIFY(page.notice("sales_reports_filter_error").isEmpty());
    }

    void otherFailuresShowTheirTexts()
    {
        Page page([](FakeSalesReports& reports) {
            reports.filters = []() -> SalesReportFilters {
                throw SalesReportsException(SalesReportsFailure::invalidResponse);
            };
            // The dates on the page are valid here, so the refusal comes from the port. It gets
            // the same text as the page's own check.
            reports.sales = [](const SalesReportRequest&) -> SalesReportResult {
                throw InvalidReportDateRangeException();
            };
        });
        QTRY_COMPARE(page.notice("sales_reports_filter_error"),
                     QStringLiteral("The report filters could not be loaded. Retry to load categories and groups."));
        page.run();
        QTRY_COMPARE(page.notice("sales_reports_error"),
                     QStringLiteral("The start date must be on or before the end date."));
    }

    void controlsWaitWhileAReportRuns()
    {
        Page page(
            [](FakeSalesReports& reports) { reports.sales = [](const SalesReportRequest&) { return oneRow(); }; });
        QTRY_VERIFY(page.chip(QStringLiteral("Men")));
        // Held only once the chips are there, so the answer that waits behind the gate is the
        // report's.
        page.reports.gate.held = true;
        page.run();
        QVERIFY(page.page->reportQuery().state().loading);
        for (const char* key :
             {"sales_reports_run", "sales_reports_start", "sales_reports_end", "sales_reports_type_salesperson"})
            QVERIFY2(!page.button(key)->isEnabled(), key);
        QVERIFY(!page.chip(QStringLiteral("Men"))->isEnabled());
        // A disabled button swallows clicks, so the method is called directly: the page itself
        // must ignore a second run while one is loading, and the request count stays at 1.
        page.page->runReport();
        QCOMPARE(page.reports.salesRequests.size(), 1);
        page.reports.gate.release();
        QTRY_VERIFY(page.find<DataTable>("sales_reports_table"));
        QVERIFY(page.button("sales_reports_run")->isEnabled());
    }

    // The page is destroyed while its report is still under way. The fixture and its port live on,
    // so the held answer can be released afterwards and must not touch the widget that is gone.
    void anAnswerAfterClosingChangesNothing()
    {
        auto page = std::make_unique<Page>();
        QTRY_COMPARE(page->reports.filterCalls, 1);
        page->reports.gate.held = true;
        page->run();
        FakeSalesReports& reports = page->reports;
        page->page.reset(); // the dashboard switched to another section
        reports.gate.release();
        // Runs whatever the release has queued, so a late delivery would happen inside this test.
        QCoreApplication::processEvents();
        QCOMPARE(reports.salesRequests.size(), 1);
    }
};

// Creates the application object and runs the private slots as tests. The include below brings in
// the moc output that a Q_OBJECT class needs when it is declared in a .cpp file.
QTEST_MAIN(TestSalesReportsPage)
#include "tst_sales_reports_page.moc"
