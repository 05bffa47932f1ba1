// The stock lookup client over the real shared ERP client against erp-sim on loopback TLS: the
// two-member body, the "retval" marker, the reading of rows (one bad row fails the whole answer)
// and how failures map.

#include "features/operations/data/http_online_stock_lookup.h"
#include "features/operations/reports/report_wire.h"
#include "support/await.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the failure carried by a StockLookupException, or nullopt when the action finishes.
// Other exceptions pass through and fail the test.
std::optional<StockLookupFailure> failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const StockLookupException& failure) {
        return failure.failure();
    }
    return std::nullopt;
}

// Builds a stock row for one fixed product, so rows differ only in branch and quantities and a
// single search finds them all. Prices are left unset, which the client must report as no price.
ErpSimStockRow stockAt(qint64 branch, const char* name, double onHand, double reserved)
{
    ErpSimStockRow row;
    row.productId = 31;
    row.ean = QStringLiteral("6009014800563");
    row.suppRef = QStringLiteral("SR-000031");
    row.description = QStringLiteral("Linen shirt");
    row.branchId = branch;
    row.branchName = QString::fromLatin1(name);
    row.onHand = onHand;
    row.reserved = reserved;
    return row;
}

// Wraps the text of one or more rows, separated by commas, in an answer with a retval of 1.
QByteArray answerWith(const QByteArray& row)
{
    return R"({"retval":1,"retst":[)" + row + "]}";
}

} // namespace

// Lets the optional failure be used as a test data column; nullopt stands for a lookup that
// succeeds.
Q_DECLARE_METATYPE(std::optional<StockLookupFailure>)

class TestHttpOnlineStockLookup : public QObject {
    Q_OBJECT

private slots:
    // The mode decides which member carries the trimmed text; the other is still sent, as null.
    void sendsOneOfTheTwoMembers()
    {
        test::ReportWire wire;
        HttpOnlineStockLookup lookup(wire.client);
        test::await(lookup.search(StockLookupMode::supplierReference, QStringLiteral("  SR-000031 ")));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, routes::inventorySearch).dump()),
                 QStringLiteral(R"({"supplierRef":"SR-000031","barcode":null})"));
        test::await(lookup.search(StockLookupMode::ean, QStringLiteral(" 6009014800563")));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, routes::inventorySearch).dump()),
                 QStringLiteral(R"({"supplierRef":null,"barcode":"6009014800563"})"));

        // Blank text is refused by the client. The count below stays at 2, from the two searches
        // above, so nothing was sent for it.
        QCOMPARE(failureOf([&] { test::await(lookup.search(StockLookupMode::ean, QStringLiteral("  "))); }),
                 std::optional(StockLookupFailure::rejected));
        QCOMPARE(wire.count(Method::Post, routes::inventorySearch), 2);
    }

    // Branch 7 is added twice with branch 3 in between. Merging rows by branch, or sorting them,
    // would break the expected order 7, 3, 7.
    void returnsEveryRowInAnswerOrder()
    {
        test::ReportWire wire;
        wire.erp.reports().addStock(stockAt(7, "Sandton City", 3, 1));
        wire.erp.reports().addStock(stockAt(3, "Menlyn", 5, 7));
        ErpSimStockRow priced = stockAt(7, "Sandton City", 2, 0);
        priced.price = 499.99;
        priced.promoPrice = 399.99;
        wire.erp.reports().addStock(priced);
        HttpOnlineStockLookup lookup(wire.client);
        const QList<StockLookupRow> rows =
            test::await(lookup.search(StockLookupMode::supplierReference, QStringLiteral("SR-000031")));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].branchId, 7);
        QCOMPARE(rows[1].branchId, 3);
        QCOMPARE(rows[2].branchId, 7);
        // Available is on hand less reserved, 5 - 7 = -2. The negative value is kept and not
        // raised to zero.
        QCOMPARE(rows[1].available(), -2.0);
        QVERIFY(!rows[0].price); // null: no price
        QCOMPARE(rows[2].price, std::optional(499.99));
        QCOMPARE(rows[2].promoPrice, std::optional(399.99));
        QCOMPARE(rows[0].description, QStringLiteral("Linen shirt"));
    }

    // A marker of 1 is success, another number is a refusal, and a missing or non-numeric marker
    // makes the answer unreadable.
    void readsTheRetvalMarker_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<StockLookupFailure>>("failure");
        const std::optional<StockLookupFailure> none;
        QTest::newRow("retval 1, no rows") << R"({"retval":1,"retst":[]})"_ba << none;
        QTest::newRow("retval text 1") << R"({"retval":"1","retst":[]})"_ba << none;
        // The marker is compared by value, so 1.0 and the text "1" count the same as 1.
        QTest::newRow("retval 1.0, keys in any case") << R"({"RetVal":1.0,"RETST":[]})"_ba << none;
        QTest::newRow("retval 0") << R"({"retval":0,"retst":[]})"_ba << std::optional(StockLookupFailure::rejected);
        // There is no retst here, yet the result is rejected and not invalidResponse: the marker
        // is judged before the rows are required.
        QTest::newRow("retval -1") << R"({"retval":-1})"_ba << std::optional(StockLookupFailure::rejected);
        QTest::newRow("retval missing") << R"({"retst":[]})"_ba << std::optional(StockLookupFailure::invalidResponse);
        QTest::newRow("retval text abc") << R"({"retval":"abc","retst":[]})"_ba
                                         << std::optional(StockLookupFailure::invalidResponse);
        QTest::newRow("retst missing") << R"({"retval":1})"_ba << std::optional(StockLookupFailure::invalidResponse);
        QTest::newRow("not an object") << "[1]"_ba << std::optional(StockLookupFailure::invalidResponse);
    }

    void readsTheRetvalMarker()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<StockLookupFailure>, failure);
        test::ReportWire wire;
        HttpOnlineStockLookup lookup(wire.client);
        wire.answerNext(Method::Post, routes::inventorySearch, answer);
        QCOMPARE(failureOf([&] { test::await(lookup.search(StockLookupMode::ean, QStringLiteral("1"))); }), failure);
    }

    // Each entry lists only the members under test; readsRowsStrictly adds the other quantities,
    // so an unreadable row fails for the reason in its name.
    void readsRowsStrictly_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("readable");
        // Price is absent and the row is still readable, so a price is optional. The last two
        // entries show that one that is present must be a number.
        QTest::newRow("all members") << R"("productid":31,"branchid":7,"onhand":1)"_ba << true;
        QTest::newRow("onhand as text 12.5") << R"("productid":31,"branchid":7,"onhand":"12.5")"_ba << true;
        QTest::newRow("branchid as text") << R"("productid":31,"branchid":"7","onhand":1)"_ba << true;
        QTest::newRow("productid missing") << R"("branchid":7,"onhand":1)"_ba << false;
        QTest::newRow("branchid 0") << R"("productid":31,"branchid":0,"onhand":1)"_ba << false;
        QTest::newRow("branchid 2.5") << R"("productid":31,"branchid":2.5,"onhand":1)"_ba << false;
        QTest::newRow("onhand missing") << R"("productid":31,"branchid":7)"_ba << false;
        QTest::newRow("price abc") << R"("productid":31,"branchid":7,"onhand":1,"price":"abc")"_ba << false;
        // Empty text is not treated as a missing price.
        QTest::newRow("price empty text") << R"("productid":31,"branchid":7,"onhand":1,"price":"")"_ba << false;
    }

    void readsRowsStrictly()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, readable);
        test::ReportWire wire;
        HttpOnlineStockLookup lookup(wire.client);
        // A valid row goes first, so a failure caused by the second row shows whether the good one
        // is dropped with it.
        const QByteArray good = R"({"productid":1,"branchid":1,"onhand":0,"reserved":0,"onorder":0})";
        // Joins both rows into one retst array. The second starts with reserved and onorder,
        // followed by the members under test.
        wire.answerNext(Method::Post, routes::inventorySearch,
                        answerWith(good + R"(,{"reserved":0,"onorder":0,)" + members + "}"));
        // Set only if the search returns, so it stays empty when the lookup throws.
        std::optional<QList<StockLookupRow>> rows;
        const auto failure = failureOf(
            [&] { rows = test::await(lookup.search(StockLookupMode::supplierReference, QStringLiteral("SR"))); });
        if (readable) {
            QCOMPARE(failure, std::nullopt);
            QCOMPARE(rows->size(), 2);
            // Index 1 is the row under test. Its branch must read as 7 whether it was sent as a
            // number or as text.
            QCOMPARE(rows->at(1).branchId, 7);
        } else {
            QCOMPARE(failure, std::optional(StockLookupFailure::invalidResponse));
            QVERIFY(!rows); // one bad row fails the whole answer
        }
    }

    // A dropped connection is unavailable, while a status of 500 is an answer and therefore
    // rejected.
    void mapsTransportFailures()
    {
        test::ReportWire wire;
        HttpOnlineStockLookup lookup(wire.client);
        const auto run = [&] {
            return failureOf([&] { test::await(lookup.search(StockLookupMode::ean, QStringLiteral("1"))); });
        };
        // The fault is set before run() sends its request, and the second run then meets only the
        // 500 pushed after it.
        wire.dropNext(Method::Post, routes::inventorySearch);
        QCOMPARE(run(), std::optional(StockLookupFailure::unavailable));
        wire.erp.faults().push(Method::Post, QString(routes::inventorySearch), ErpSimFault::respond(500));
        QCOMPARE(run(), std::optional(StockLookupFailure::rejected));
    }
};

// A main without a GUI is enough here, as the lookup needs just an event loop for its network
// calls.
QTEST_GUILESS_MAIN(TestHttpOnlineStockLookup)
#include "tst_http_online_stock_lookup.moc"
