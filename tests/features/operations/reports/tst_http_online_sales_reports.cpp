// The sales, salesperson and customer sales report clients over the real shared ERP client against
// erp-sim on loopback TLS: the request bodies as erp-sim received them, what is refused before
// anything is sent, the strict "success" rule, the lenient reading of rows and how failures map.

#include "features/operations/data/http_online_customer_sales_report.h"
#include "features/operations/data/http_online_sales_reports.h"
#include "features/operations/data/http_online_stock_lookup.h"
#include "features/operations/domain/operations_exceptions.h"
#include "features/operations/reports/report_wire.h"
#include "support/await.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/operations/erp_sim_reports_demo.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using json = nlohmann::ordered_json;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the request used by most tests here: 1 to 31 March 2024, with optional category and group
// ids. An empty set means no filter, and sendsTheReportBody expects it to go out as null.
SalesReportRequest march(std::set<qint64> categories = {}, std::set<qint64> groups = {})
{
    return SalesReportRequest{QDate(2024, 3, 1), QDate(2024, 3, 31), std::move(categories), std::move(groups)};
}

// Runs the action and turns a thrown Exception into the failure it carries; nullopt means the
// action finished without throwing. Other exception types are not caught and fail the test.
// Neither template argument can be deduced, so callers name both, and they wrap the call in
// parentheses because the comma between the arguments would otherwise split a QCOMPARE argument.
template <typename Failure, typename Exception> std::optional<Failure> failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& failure) {
        return failure.failure();
    }
    return std::nullopt;
}

// Adds one sale line to erp-sim's report data, always at 10:00 on the given day. Only the fields
// the grouped reports are tested on are set; the others keep the defaults of ErpSimSaleLine.
void addLine(test::ReportWire& wire, QDate day, qint64 category, qint64 group, const char* seller, const char* invoice,
             double quantity, double totalBt)
{
    ErpSimSaleLine line;
    line.at = QDateTime(day, QTime(10, 0));
    line.categoryId = category;
    line.groupId = group;
    line.salesperson = QString::fromLatin1(seller);
    line.invoiceNo = QString::fromLatin1(invoice);
    line.quantity = quantity;
    line.totalBt = totalBt;
    // VAT is derived at 15 percent, so a line of 100 before tax carries 15 of VAT.
    line.vat = totalBt * 0.15;
    wire.erp.reports().addSaleLine(line);
}

using Script = std::function<void(test::ReportWire&)>;

} // namespace

// QTest::addColumn and QFETCH move values through the meta-type system, so the project and
// standard library types used as columns below are declared here, before the test class uses them.
Q_DECLARE_METATYPE(SalesReportRequest)
Q_DECLARE_METATYPE(SalesReportsFailure)
Q_DECLARE_METATYPE(std::optional<CustomerSalesReportFailure>)
Q_DECLARE_METATYPE(Script)
using IdSet = std::set<qint64>;
// IdSet is only an alias, so this declaration also serves the columns written as std::set<qint64>.
Q_DECLARE_METATYPE(IdSet)

class TestHttpOnlineSalesReports : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the complete expected body as text, so a missing member, an extra member or
    // another member order fails as well as a wrong value. branchIds is expected in each body
    // although the request built here has no branch selection.
    void sendsTheReportBody_data()
    {
        QTest::addColumn<std::set<qint64>>("categories");
        QTest::addColumn<std::set<qint64>>("groups");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("body");
        QTest::newRow("nothing selected: null, never []")
            << std::set<qint64>{} << std::set<qint64>{} << QDate(2024, 3, 1)
            << R"({"categoryIds":null,"groupIds":null,"branchIds":null,"startDate":"2024-03-01","endDate":"2024-03-31"})";
        // std::set iterates in ascending order, so 9, 2, 5 must arrive as [2,5,9]. Start and end
        // are the same day here, which also shows that a one-day range is accepted.
        QTest::newRow("ids sorted")
            << std::set<qint64>{9, 2, 5} << std::set<qint64>{4} << QDate(2024, 3, 31)
            << R"({"categoryIds":[2,5,9],"groupIds":[4],"branchIds":null,"startDate":"2024-03-31","endDate":"2024-03-31"})";
        // A year below 1000 has to be padded with zeros to keep the yyyy-MM-dd form: 999 becomes
        // 0999.
        QTest::newRow("year 999 written with four digits")
            << std::set<qint64>{} << std::set<qint64>{7, 1} << QDate(999, 3, 5)
            << R"({"categoryIds":null,"groupIds":[1,7],"branchIds":null,"startDate":"0999-03-05","endDate":"2024-03-31"})";
    }

    // Sends one request through both report calls and expects the same body on both routes.
    void sendsTheReportBody()
    {
        QFETCH(std::set<qint64>, categories);
        QFETCH(std::set<qint64>, groups);
        QFETCH(QDate, start);
        QFETCH(QString, body);
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        SalesReportRequest request = march(categories, groups);
        // Only the start is replaced; the end stays at 31 March 2024 from march(), which is why
        // that end date appears in each expected body.
        request.startDate = start;
        test::await(reports.loadSalesReport(request));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, routes::salesReport).dump()), body);
        test::await(reports.loadSalespersonReport(request));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, routes::salespersonReport).dump()), body);
    }

    // The dateRange column selects the expected exception: true for
    // InvalidReportDateRangeException, false for a SalesReportsException carrying rejected.
    void refusesBeforeSending_data()
    {
        QTest::addColumn<SalesReportRequest>("request");
        QTest::addColumn<bool>("dateRange");
        // One bad id is enough to refuse the request; the valid 3 beside it does not help.
        QTest::newRow("category id 0") << march({3, 0}) << false;
        QTest::newRow("group id -1") << march({}, {-1}) << false;
        // March with its two ends swapped, so that only the order of the dates is wrong.
        SalesReportRequest backwards = march();
        backwards.startDate = QDate(2024, 3, 31);
        backwards.endDate = QDate(2024, 3, 1);
        QTest::newRow("start after end") << backwards << true;
    }

    void refusesBeforeSending()
    {
        QFETCH(SalesReportRequest, request);
        QFETCH(bool, dateRange);
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        // Both reports have to apply the same checks, so each data row runs once per report
        // against the same wire.
        for (const bool salesperson : {false, true}) {
            const auto run = [&] {
                if (salesperson)
                    test::await(reports.loadSalespersonReport(request));
                else
                    test::await(reports.loadSalesReport(request));
            };
            if (dateRange) {
                QVERIFY_THROWS_EXCEPTION(InvalidReportDateRangeException, run());
            } else {
                QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(run)), SalesReportsFailure::rejected);
            }
        }
        // The journal is read after both runs. An empty one proves that the refusals came from the
        // client itself and not from an answer of erp-sim.
        QCOMPARE(wire.erp.journal().entries().size(), 0);
    }

    // Separates a refusal from an unreadable answer: a literal false maps to rejected, while a
    // success member that is missing or not a boolean maps to invalidResponse. The later rows keep
    // success true and break the data instead.
    void readsOnlyTheBooleanTrueAsSuccess_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<SalesReportsFailure>("failure");
        const QByteArray row =
            R"({"category":"Apparel","pgroup":"Men","qty":1,"totalbt":10,"vat":1.5,"totalat":11.5,"discount":0})";
        QTest::newRow("success \"true\"")
            << R"({"success":"true","data":[]})"_ba << SalesReportsFailure::invalidResponse;
        QTest::newRow("success 1") << R"({"success":1,"data":[]})"_ba << SalesReportsFailure::invalidResponse;
        QTest::newRow("success missing") << R"({"data":[]})"_ba << SalesReportsFailure::invalidResponse;
        // The row itself is well formed, so this shows that false wins over usable data.
        QTest::newRow("success false, rows present")
            << R"({"success":false,"data":[)" + row + "]}" << SalesReportsFailure::rejected;
        QTest::newRow("data missing") << R"({"success":true})"_ba << SalesReportsFailure::invalidResponse;
        QTest::newRow("data an object") << R"({"success":true,"data":{}})"_ba << SalesReportsFailure::invalidResponse;
        QTest::newRow("answer an array") << "[]"_ba << SalesReportsFailure::invalidResponse;
        // A good row comes first, so the client must fail the whole answer and not return the rows
        // it could read.
        QTest::newRow("a row not an object")
            << R"({"success":true,"data":[)" + row + ",7]}" << SalesReportsFailure::invalidResponse;
        // Null is not read as zero: one null quantity after a good row makes the whole answer
        // invalid.
        QTest::newRow("one row's qty null")
            << R"({"success":true,"data":[)" + row +
                   R"(,{"category":"A","pgroup":"B","qty":null,"totalbt":1,"vat":1,"totalat":1,"discount":0}]})"
            << SalesReportsFailure::invalidResponse;
        QTest::newRow("one row's qty \"abc\"")
            << R"({"success":true,"data":[{"category":"A","pgroup":"B","qty":"abc","totalbt":1,"vat":1,"totalat":1,"discount":0}]})"_ba
            << SalesReportsFailure::invalidResponse;
        // Numbers may arrive as text, so text that names infinity could pass a plain conversion.
        // It has to be refused, or it would spoil the totals summed over the rows.
        QTest::newRow("a total that is not finite")
            << R"({"success":true,"data":[{"category":"A","pgroup":"B","qty":1,"totalbt":"inf","vat":1,"totalat":1,"discount":0}]})"_ba
            << SalesReportsFailure::invalidResponse;
    }

    void readsOnlyTheBooleanTrueAsSuccess()
    {
        QFETCH(QByteArray, answer);
        QFETCH(SalesReportsFailure, failure);
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        // The scripted answer replaces what erp-sim would have sent for the next request on this
        // route, so the client reads exactly these bytes.
        wire.answerNext(Method::Post, routes::salesReport, answer);
        // Wrapping the expected value in std::optional gives both sides of the comparison the same
        // type. A load that succeeds yields nullopt and therefore fails the check.
        QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(
                     [&] { test::await(reports.loadSalesReport(march())); })),
                 std::optional(failure));
    }

    // Covers the lenient side of row reading: keys in any case, numbers given as text with blanks
    // around them, and a missing category.
    void readsKeysWithoutCaseAndNumbersFromText()
    {
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        // The two raw literals join into one body; the first ends with the comma that separates
        // the two rows.
        wire.answerNext(
            Method::Post, routes::salesReport,
            R"({"Success":true,"DATA":[{"Category":"Apparel","PGroup":"Men","QTY":"2","TotalBT":" 100.5 ","VAT":15.08,"TOTALAT":115.58,"Discount":4},)"
            R"({"pgroup":"Kids","qty":0.5,"totalbt":10,"vat":1.5,"totalat":11.5,"discount":0}]})");
        const SalesReportResult result = test::await(reports.loadSalesReport(march()));
        QCOMPARE(result.rows.size(), 2);
        // The text "2" and the padded text " 100.5 " must come out as the same numbers that plain
        // JSON numbers would give.
        QCOMPARE(result.rows[0],
                 (SalesReportRow{QStringLiteral("Apparel"), QStringLiteral("Men"), 2.0, 100.5, 15.08, 115.58, 4}));
        QCOMPARE(result.rows[1].category, QString()); // missing: empty, not a failure
        // The totals are sums over the rows: 2 + 0.5 gives 2.5 for the quantity, and the discount
        // is 4 + 0.
        QCOMPARE(result.quantity(), 2.5);
        QCOMPARE(result.totalAt(), 115.58 + 11.5);
        QCOMPARE(result.discount(), 4.0);

        // An empty data array with success true is a valid answer with no rows and zero totals,
        // unlike a missing data member, which is a failure.
        wire.answerNext(Method::Post, routes::salesReport, R"({"success":true,"data":[]})");
        const SalesReportResult empty = test::await(reports.loadSalesReport(march()));
        QVERIFY(empty.rows.isEmpty());
        QCOMPARE(empty.totalAt(), 0.0);
    }

    // The count may be written as a decimal or as text as long as its value is whole and not
    // negative. It is a required member, unlike the category text of a sales row.
    void readsTheTransactionCountAsAWholeNumber_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<qint64>("read"); // -1: the answer is unreadable
        // The check is on the value and not on the notation: 3.0 is whole and reads as 3, while
        // 2.5 below is refused and not rounded.
        QTest::newRow("3.0") << "3.0"_ba << qint64(3);
        QTest::newRow("text 3") << "\"3\""_ba << qint64(3);
        QTest::newRow("2.5") << "2.5"_ba << qint64(-1);
        QTest::newRow("-1") << "-1"_ba << qint64(-1);
        // Empty bytes tell the test to leave the member out altogether, not to send an empty
        // value.
        QTest::newRow("missing") << QByteArray() << qint64(-1);
    }

    void readsTheTransactionCountAsAWholeNumber()
    {
        QFETCH(QByteArray, count);
        QFETCH(qint64, read);
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        // The count is pasted in as raw JSON with its leading comma. For "3.0" this adds
        // ,"TranCount":3.0 to the row, and for empty bytes the row simply ends after discount.
        const QByteArray member = count.isEmpty() ? QByteArray() : ",\"TranCount\":" + count;
        wire.answerNext(
            Method::Post, routes::salespersonReport,
            R"({"success":true,"data":[{"LoginName":"thandi","quantity":4,"totalBt":40,"vat":6,"totalAt":46,"discount":1)" +
                member + "}]}");
        if (read < 0) {
            QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(
                         [&] { test::await(reports.loadSalespersonReport(march())); })),
                     SalesReportsFailure::invalidResponse);
            // The single scripted answer has been used by the call above, so the test must stop
            // here and not load a second time.
            return;
        }
        const SalespersonReportResult result = test::await(reports.loadSalespersonReport(march()));
        QCOMPARE(result.rows.size(), 1);
        QCOMPARE(result.rows[0].loginName, QStringLiteral("thandi"));
        // With one row, the total over the result equals the count of that row.
        QCOMPARE(result.transactionCount(), read);
    }

    // Uses no scripted answers: erp-sim filters and groups the seeded lines itself, so this checks
    // request and reading together from end to end.
    void reportsWhatTheErpHolds()
    {
        test::ReportWire wire;
        auto& erp = wire.erp.reports();
        erp.addCategory({1, QStringLiteral("APP"), QStringLiteral("Apparel")});
        erp.addCategory({2, QStringLiteral("FTW"), QStringLiteral("Footwear")});
        erp.addGroup({10, QStringLiteral("MEN"), QStringLiteral("Men")});
        erp.addGroup({11, QStringLiteral("WMN"), QStringLiteral("Women")});
        // Three lines fall in March: two for Apparel and Men, sold by different people, and one
        // for Footwear and Women. The sales report should therefore have two rows, and so should
        // the salesperson report.
        addLine(wire, QDate(2024, 3, 2), 1, 10, "thandi", "INV1", 2, 100);
        addLine(wire, QDate(2024, 3, 3), 1, 10, "pieter", "INV2", 1, 50);
        addLine(wire, QDate(2024, 3, 3), 2, 11, "thandi", "INV3", 1, 200);
        addLine(wire, QDate(2024, 4, 1), 1, 10, "thandi", "INV4", 9, 900); // after the range
        HttpOnlineSalesReports reports(wire.client);

        const SalesReportResult all = test::await(reports.loadSalesReport(march()));
        QCOMPARE(all.rows.size(), 2);
        QCOMPARE(all.rows[0].category, QStringLiteral("Apparel"));
        // INV1 and INV2 fall into one row, 2 + 1 = 3. The total below is 100 + 50 + 200 = 350; the
        // 900 of INV4 would show up in it if the end date were ignored.
        QCOMPARE(all.rows[0].quantity, 3.0);
        QCOMPARE(all.totalBeforeTax(), 350.0);
        // Selecting category 2 alone must leave just the INV3 row, which shows that the ids in the
        // body really take effect.
        const SalesReportResult footwear = test::await(reports.loadSalesReport(march({2})));
        QCOMPARE(footwear.rows.size(), 1);
        QCOMPARE(footwear.rows[0].group, QStringLiteral("Women"));

        const SalespersonReportResult people = test::await(reports.loadSalespersonReport(march()));
        QCOMPARE(people.rows.size(), 2);
        // thandi is expected second although her line was added first. Her count is 2, for INV1
        // and INV3; INV4 lies outside the range. With the one sale of pieter the total is 3.
        QCOMPARE(people.rows[1].loginName, QStringLiteral("thandi"));
        QCOMPARE(people.rows[1].transactionCount, 2);
        QCOMPARE(people.transactionCount(), 3);
    }

    // A connection lost without an answer is unavailable, while an HTTP error status is an answer
    // from the ERP and counts as rejected.
    void mapsTransportFailures()
    {
        test::ReportWire wire;
        HttpOnlineSalesReports reports(wire.client);
        // One hang-up is enough for this POST, whereas the GET in failsTheFiltersWhole needs a
        // series of them.
        wire.dropNext(Method::Post, routes::salesReport);
        QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(
                     [&] { test::await(reports.loadSalesReport(march())); })),
                 SalesReportsFailure::unavailable);
        wire.erp.faults().push(Method::Post, QString(routes::salespersonReport), ErpSimFault::respond(403));
        QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(
                     [&] { test::await(reports.loadSalespersonReport(march())); })),
                 SalesReportsFailure::rejected);
    }

    // Loads categories and groups in one call and checks the id and description of each option.
    void loadsBothFilterLists()
    {
        test::ReportWire wire;
        wire.erp.reports().addCategory({5, QStringLiteral("FTW"), QStringLiteral("Footwear")});
        wire.erp.reports().addCategory({1, QStringLiteral("APP"), QStringLiteral("Apparel")});
        wire.erp.reports().addGroup({10, QStringLiteral("MEN"), QStringLiteral("Men")});
        HttpOnlineSalesReports reports(wire.client);
        const SalesReportFilters filters = test::await(reports.loadSalesReportFilters());
        // The order of the answer is kept: 5 before 1, and Footwear before Apparel, so the client
        // sorts neither by id nor by name.
        QCOMPARE(filters.categories,
                 (QList<ReportFilterOption>{{5, QStringLiteral("Footwear")}, {1, QStringLiteral("Apparel")}}));
        QCOMPARE(filters.groups, (QList<ReportFilterOption>{{10, QStringLiteral("Men")}}));

        // A "success" member is not looked at; keys are read without case.
        wire.answerNext(Method::Get, routes::reportCategories,
                        R"({"success":false,"ITEMS":[{"ID":"3","Code":7,"Description":"Bags"}]})");
        // The id given as the text "3" is read as 3, and a code that is a number does no harm.
        // Only the categories are scripted; the groups again come from erp-sim.
        const SalesReportFilters again = test::await(reports.loadSalesReportFilters());
        QCOMPARE(again.categories, (QList<ReportFilterOption>{{3, QStringLiteral("Bags")}}));
    }

    // Each row carries a script that disturbs one of the two list requests, together with the
    // failure that the combined load must then report.
    void failsTheFiltersWhole_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<SalesReportsFailure>("failure");
        QTest::newRow("groups unanswered") << Script([](test::ReportWire& wire) {
            // The network stack resends an idempotent GET after a hang-up: every attempt hangs up.
            for (int attempt = 0; attempt < 10; ++attempt)
                wire.dropNext(Method::Get, routes::reportGroups);
        }) << SalesReportsFailure::unavailable;
        // A status of 500 is still an answer, so it maps to rejected and not to unavailable as the
        // hang-up does.
        QTest::newRow("categories refused") << Script([](test::ReportWire& wire) {
            wire.erp.faults().push(Method::Get, QString(routes::reportCategories), ErpSimFault::respond(500));
        }) << SalesReportsFailure::rejected;
        // An id of 0 is refused here just as it is in a request, and it fails the load instead of
        // being skipped.
        QTest::newRow("an item with id 0") << Script([](test::ReportWire& wire) {
            wire.answerNext(Method::Get, routes::reportGroups,
                            R"({"items":[{"id":0,"code":"X","description":"None"}]})");
        }) << SalesReportsFailure::invalidResponse;
        // A success member does not make up for a missing items array.
        QTest::newRow("no items") << Script([](test::ReportWire& wire) {
            wire.answerNext(Method::Get, routes::reportCategories, R"({"success":true})");
        }) << SalesReportsFailure::invalidResponse;
    }

    void failsTheFiltersWhole()
    {
        QFETCH(Script, script);
        QFETCH(SalesReportsFailure, failure);
        test::ReportWire wire;
        wire.erp.reports().addCategory({1, QStringLiteral("APP"), QStringLiteral("Apparel")});
        wire.erp.reports().addGroup({10, QStringLiteral("MEN"), QStringLiteral("Men")});
        // Both lists are seeded before the script runs, so the scripted fault is the only reason
        // for the load to fail.
        script(wire);
        HttpOnlineSalesReports reports(wire.client);
        // Assigned only when the load returns, so it stays empty if an exception leaves the lambda
        // first.
        std::optional<SalesReportFilters> filters;
        QCOMPARE((failureOf<SalesReportsFailure, SalesReportsException>(
                     [&] { filters = test::await(reports.loadSalesReportFilters()); })),
                 std::optional(failure));
        QVERIFY(!filters); // no partial filters
        // Both lists were asked for.
        QVERIFY(wire.count(Method::Get, routes::reportCategories) >= 1);
        // The lower bound allows for GET requests that the network stack resends; an exact count
        // would depend on its retries.
        QVERIFY(wire.count(Method::Get, routes::reportGroups) >= 1);
    }

    // Covers the customer report from the trimmed number in the body to the rows and totals, and
    // then the refusal of a blank number.
    void sendsTheTrimmedCustomerNumber()
    {
        test::ReportWire wire;
        ErpSimSaleLine line;
        line.at = QDateTime(QDate(2024, 3, 1), QTime(10, 15));
        line.invoiceNo = QStringLiteral("INVJHB1Z000201");
        line.customerNo = QStringLiteral("D000001");
        line.productId = 31;
        line.ean = QStringLiteral("6009014800563");
        line.description = QStringLiteral("<b>Linen shirt</b>");
        line.quantity = 2;
        line.totalBt = 100;
        line.vat = 15;
        wire.erp.reports().addSaleLine(line);
        // The same object is changed and added again. The amounts stay at 100 and 15, so the
        // second line differs from the first in quantity alone.
        line.quantity = 0.5;
        wire.erp.reports().addSaleLine(line);
        // A third line for another customer, which must not appear in the result for D000001.
        line.customerNo = QStringLiteral("D000002");
        wire.erp.reports().addSaleLine(line);
        HttpOnlineCustomerSalesReport report(wire.client);

        const CustomerSalesReport found = test::await(report.loadCustomerSales(QStringLiteral("  D000001 ")));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, routes::customerSalesReport).dump()),
                 QStringLiteral(R"({"customerNo":"D000001"})"));
        QCOMPARE(found.rows.size(), 2);
        QCOMPARE(found.rows[0].date, QDateTime(QDate(2024, 3, 1), QTime(10, 15)));
        // Markup in a description has to come through unchanged; the client neither strips nor
        // escapes it.
        QCOMPARE(found.rows[0].description, QStringLiteral("<b>Linen shirt</b>"));
        QCOMPARE(found.rows[0].productId, 31);
        // Quantities add up to 2 + 0.5 = 2.5. Each of the two lines is worth 100 + 15 = 115 after
        // tax, hence 230 below.
        QCOMPARE(found.totalQuantity(), 2.5);
        QCOMPARE(found.totalAt(), 230.0);

        QCOMPARE((failureOf<CustomerSalesReportFailure, CustomerSalesReportException>(
                     [&] { test::await(report.loadCustomerSales(QStringLiteral("   "))); })),
                 CustomerSalesReportFailure::rejected);
        // The count is still 1 from the first load, so the blank number was refused before a
        // request went out.
        QCOMPARE(wire.count(Method::Post, routes::customerSalesReport), 1);
    }

    // An empty optional in the failure column marks a row that must be readable. Unlike a missing
    // category in the sales report, a missing date here fails the answer.
    void readsCustomerRowsStrictly_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<std::optional<CustomerSalesReportFailure>>("failure");
        // Both arguments are pasted in as raw JSON, so a text value must bring its own quotes:
        // "31" in C++ is the number 31, and "\"31\"" is the text.
        const auto with = [](const char* date, const char* productId) {
            return QByteArray(R"({"date":)") + date + R"(,"invoiceNo":"INV1","productId":)" + productId +
                   R"(,"ean":"1","description":"d","colour":"Navy","size":"M","quantity":1,"totalAt":10})";
        };
        const std::optional<CustomerSalesReportFailure> invalid = CustomerSalesReportFailure::invalidResponse;
        QTest::newRow("ISO date-time") << with("\"2024-03-01T10:15:00\"", "31")
                                       << std::optional<CustomerSalesReportFailure>();
        // A blank in place of the T and a trailing Z are both accepted, as is a product id sent as
        // text.
        QTest::newRow("date with zone and blank")
            << with("\"2024-03-01 08:00:00Z\"", "\"31\"") << std::optional<CustomerSalesReportFailure>();
        // A day-first date is refused and not guessed at, since 01/03 could be read as either 1
        // March or 3 January.
        QTest::newRow("day/month/year") << with("\"01/03/2024\"", "31") << invalid;
        QTest::newRow("date missing") << with("null", "31") << invalid;
        QTest::newRow("product id 0") << with("\"2024-03-01\"", "0") << invalid;
        // The product id must be a whole number, so 1.5 is refused and not cut down to 1.
        QTest::newRow("product id 1.5") << with("\"2024-03-01\"", "1.5") << invalid;
    }

    void readsCustomerRowsStrictly()
    {
        QFETCH(QByteArray, row);
        QFETCH(std::optional<CustomerSalesReportFailure>, failure);
        test::ReportWire wire;
        HttpOnlineCustomerSalesReport report(wire.client);
        wire.answerNext(Method::Post, routes::customerSalesReport, R"({"success":true,"data":[)" + row + "]}");
        // Both sides are optionals, so one comparison serves the readable rows (nullopt) and the
        // failing ones.
        QCOMPARE((failureOf<CustomerSalesReportFailure, CustomerSalesReportException>(
                     [&] { test::await(report.loadCustomerSales(QStringLiteral("C1"))); })),
                 failure);
    }

    // What the README promises to try by hand.
    void theDemoServesThisMonthAndThreeBranches()
    {
        test::ReportWire wire;
        // The catalogue is seeded first because seedDemoReports is handed the same sync data.
        seedDemoCatalogue(wire.erp.sync());
        // A fixed day keeps the expected counts independent of the date on which the test runs.
        const QDate today(2026, 12, 15);
        seedDemoReports(wire.erp.reports(), wire.erp.sync(), today);
        HttpOnlineSalesReports reports(wire.client);
        const SalesReportFilters filters = test::await(reports.loadSalesReportFilters());
        QVERIFY(!filters.categories.isEmpty());
        QVERIFY(!filters.groups.isEmpty());
        const SalesReportRequest month{QDate(2026, 12, 1), today, {}, {}};
        QVERIFY(!test::await(reports.loadSalesReport(month)).rows.isEmpty());
        const SalespersonReportResult people = test::await(reports.loadSalespersonReport(month));
        QCOMPARE(people.rows.size(), 2);
        QCOMPARE(people.transactionCount(), 45); // three sales a day, 1 to 15 December
        HttpOnlineCustomerSalesReport customers(wire.client);
        QVERIFY(!test::await(customers.loadCustomerSales(QStringLiteral("D000001"))).rows.isEmpty());
        QVERIFY(!test::await(customers.loadCustomerSales(QStringLiteral("C000001"))).rows.isEmpty());

        HttpOnlineStockLookup lookup(wire.client);
        const QList<StockLookupRow> stock =
            test::await(lookup.search(StockLookupMode::supplierReference, QStringLiteral("SR-000031")));
        // Collects distinct branch ids, so several rows for one branch would count once.
        QSet<qint64> branches;
        bool overReserved = false;
        for (const StockLookupRow& row : stock) {
            branches.insert(row.branchId);
            // available() drops below zero when more is reserved than is on hand; the demo must
            // contain at least one such row.
            overReserved = overReserved || row.available() < 0;
        }
        QCOMPARE(branches.size(), 3);
        QVERIFY(overReserved);
        QCOMPARE(test::await(lookup.search(StockLookupMode::ean, QStringLiteral("6009014800563"))).size(), 3);
    }

    // Runs the four kinds of failure one after another on a single client, which also shows that a
    // failed load does not stop the next request.
    void mapsCustomerFailures()
    {
        test::ReportWire wire;
        HttpOnlineCustomerSalesReport report(wire.client);
        // Each call sends one new request, so every script or fault below is set just before the
        // run that uses it up.
        const auto run = [&] {
            return failureOf<CustomerSalesReportFailure, CustomerSalesReportException>(
                [&] { test::await(report.loadCustomerSales(QStringLiteral("C1"))); });
        };
        wire.answerNext(Method::Post, routes::customerSalesReport, R"({"success":false,"data":[]})");
        QCOMPARE(run(), CustomerSalesReportFailure::rejected);
        // The text "true" is not the boolean, so this is an unreadable answer, whereas the false
        // above is a refusal.
        wire.answerNext(Method::Post, routes::customerSalesReport, R"({"success":"true","data":[]})");
        QCOMPARE(run(), CustomerSalesReportFailure::invalidResponse);
        wire.dropNext(Method::Post, routes::customerSalesReport);
        QCOMPARE(run(), CustomerSalesReportFailure::unavailable);
        wire.erp.faults().push(Method::Post, QString(routes::customerSalesReport), ErpSimFault::respond(404));
        QCOMPARE(run(), CustomerSalesReportFailure::rejected);
    }
};

// Provides a main with a QCoreApplication, enough for the event loop and networking without a GUI.
// The .moc include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHttpOnlineSalesReports)
#include "tst_http_online_sales_reports.moc"
