// Customer snapshots through the engine: the refresh of one customer (upload first, then the
// ERP's row replaces the local one), a customer the ERP deleted, the search that stores nothing,
// and the strict checks on what the ERP sends back.

#include "engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using json = nlohmann::ordered_json;

namespace {

// The engine answers every broken row with this one text and does not say which check refused it.
// Each data row below therefore has to be wrong in a single respect.
const QString invalidSnapshot = QStringLiteral("The ERP returned an invalid customer snapshot.");

// The customer as the ERP stores it. The number is padded to three digits, so id 7 gives "C007"
// and "cust-7", the same keys that localCustomer() writes for the till's row.
QJsonObject erpCustomer(int id, const QString& name)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("guid_customer"), QStringLiteral("cust-%1").arg(id)},
            {QStringLiteral("customer_no"), QStringLiteral("C%1").arg(id, 3, 10, QLatin1Char('0'))},
            {QStringLiteral("first_name"), name},
            {QStringLiteral("type"), QStringLiteral("DEBTOR")},
            {QStringLiteral("balance"), 250}};
}

// The till's copy of the same customer, with a different first name and no balance, so that a
// replacement is visible. The fixed "C00" prefix matches erpCustomer() only for ids of one digit:
// 12 would give "C0012" here and "C012" there.
void localCustomer(EngineFixture& f, int id, const std::string& status)
{
    f.db.insert("customer", {{"id", id},
                             {"customer_no", "C00" + std::to_string(id)},
                             {"first_name", "Old name"},
                             {"type", "DEBTOR"},
                             {"guid_customer", "cust-" + std::to_string(id)},
                             {"sync_status", status},
                             {"last_modified_source", "TERMINAL"}});
}

// A change row that passes the engine's checks as it stands: a positive id, the same GUID outside
// and inside the payload, and a customer number. Tests break one of these at a time.
json row(int id, const std::string& guid)
{
    return json{{"cursor", "1"},
                {"tableName", "customer"},
                {"recordGuid", guid},
                {"operation", "UPDATE"},
                {"payload", {{"id", id}, {"guid_customer", guid}, {"customer_no", "C" + std::to_string(id)}}},
                {"serverVersion", 1}};
}

// The envelope of a search answer: no customerId, and the query "Smith" that
// searchRefusesInvalidRows sends, so that only the rows can be the reason for a refusal.
json searchAnswer(const json& changes)
{
    return json{{"customerId", nullptr}, {"query", "Smith"}, {"changes", changes}};
}

} // namespace

class TstSyncEngineCustomers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void refreshReplacesASynchronisedCustomer();
    void refreshUploadsFirst();
    void aCustomerTheErpDeletedIsAppliedAndFails();
    void aCustomerWithLocalWorkIsNotReplaced();
    void refreshOfAnotherCustomerThanAskedFails();
    void searchReturnsRowsWithoutStoringThem();
    void searchRefusesInvalidRows_data();
    void searchRefusesInvalidRows();
    void readingAsksForReadiness();
};

void TstSyncEngineCustomers::refreshReplacesASynchronisedCustomer()
{
    EngineFixture f;
    localCustomer(f, 7, "SYNCED");
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"), erpCustomer(7, QStringLiteral("New")));

    valtora::test::await(f.sync().refreshCustomer(f.identity, 7));

    const auto local = f.db.row("customer", "cust-7");
    QCOMPARE(text(local["first_name"]), QStringLiteral("New"));
    // The local row was inserted without a balance, so 250 can only have come from the ERP.
    QCOMPARE(text(local["balance"]), QStringLiteral("250"));
    QCOMPARE(text(local["sync_status"]), QStringLiteral("SYNCED"));
    QCOMPARE(SyncApiWire::query(f.wire.last(Method::Get, routes::syncCustomers))
                 .queryItemValue(QStringLiteral("customerId")),
             QStringLiteral("7"));
    // The refresh holds the engine's slot while it works and has to give it back before its task
    // ends.
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineCustomers::refreshUploadsFirst()
{
    EngineFixture f;
    // A pending sale that has nothing to do with the customer; the refresh uploads it all the same
    // before it reads.
    f.db.sale("INV-1", "s1");
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"), erpCustomer(7, QStringLiteral("New")));

    valtora::test::await(f.sync().refreshCustomer(f.identity, 7));

    // The sale's only queue entry is already SYNCED when the refresh returns.
    QCOMPARE(f.queueStatuses(), QStringList{QStringLiteral("SYNCED")});
    const auto upload = f.wire.erp.journal().entries(Method::Post, routes::syncUpload);
    const auto read = f.wire.erp.journal().entries(Method::Get, routes::syncCustomers);
    QCOMPARE(upload.size(), 1);
    QCOMPARE(read.size(), 1);
    // There was no local customer 7 in this test, so the refresh also inserts a row that is
    // missing.
    QCOMPARE(text(f.db.row("customer", "cust-7")["first_name"]), QStringLiteral("New"));
}

void TstSyncEngineCustomers::aCustomerTheErpDeletedIsAppliedAndFails()
{
    EngineFixture f;
    localCustomer(f, 7, "SYNCED");
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"), erpCustomer(7, QStringLiteral("Gone")));
    // Put and then deleted, so the ERP knows the customer as a deleted one and not as an id it has
    // never seen.
    f.wire.sync().deleteRow(QStringLiteral("customer"), QStringLiteral("cust-7"));

    QCOMPARE(failureOf(f.sync().refreshCustomer(f.identity, 7)),
             QStringLiteral("The customer is no longer available in the ERP."));
    // The failure does not undo the deletion: the local row is marked deleted although the caller
    // gets an error.
    QVERIFY(!f.db.row("customer", "cust-7")["deleted_at"].isNull());
}

void TstSyncEngineCustomers::aCustomerWithLocalWorkIsNotReplaced()
{
    EngineFixture f;
    // The row's own status blocks the replacement. With SYNCED, as in
    // refreshReplacesASynchronisedCustomer, the same ERP row would overwrite the name.
    localCustomer(f, 7, "CONFLICT");
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"), erpCustomer(7, QStringLiteral("New")));

    QCOMPARE(failureOf(f.sync().refreshCustomer(f.identity, 7)),
             QStringLiteral("The customer has conflicting local changes."));
    QCOMPARE(text(f.db.row("customer", "cust-7")["first_name"]), QStringLiteral("Old name"));
}

void TstSyncEngineCustomers::refreshOfAnotherCustomerThanAskedFails()
{
    EngineFixture f;
    localCustomer(f, 7, "SYNCED");
    // The envelope names customer 7 but the row inside is customer 8. The row is well formed, so
    // it is refused only for being the wrong one.
    f.wire.answerNext(Method::Get, routes::syncCustomers,
                      json{{"customerId", 7}, {"query", nullptr}, {"changes", json::array({row(8, "cust-8")})}});

    QCOMPARE(failureOf(f.sync().refreshCustomer(f.identity, 7)),
             QStringLiteral("The ERP did not return the requested customer."));
    QCOMPARE(text(f.db.row("customer", "cust-7")["first_name"]), QStringLiteral("Old name"));
    // The unrequested row must not be stored on the side either.
    QCOMPARE(f.db.query("SELECT id FROM customer WHERE id = 8").size(), std::size_t{0});
}

void TstSyncEngineCustomers::searchReturnsRowsWithoutStoringThem()
{
    EngineFixture f;
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"), erpCustomer(7, QStringLiteral("Smith")));
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-8"),
                         erpCustomer(8, QStringLiteral("Smithers")));
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-9"), erpCustomer(9, QStringLiteral("Jones")));

    // The spaces around the text are removed before it is sent. The lower-case "smith" finds Smith
    // and Smithers but not Jones, hence two rows.
    const auto rows = valtora::test::await(f.sync().searchCustomers(f.identity, "  smith "));

    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(q(rows[0].recordGuid), QStringLiteral("cust-7"));
    QCOMPARE(
        SyncApiWire::query(f.wire.last(Method::Get, routes::syncCustomers)).queryItemValue(QStringLiteral("query")),
        QStringLiteral("smith"));
    // The table was empty before the search and stays so: the rows found exist only in the
    // returned list.
    QCOMPARE(f.db.query("SELECT id FROM customer").size(), std::size_t{0});
    // A search uploads nothing.
    QCOMPARE(f.wire.count(Method::Post, routes::syncUpload), 0);
}

void TstSyncEngineCustomers::searchRefusesInvalidRows_data()
{
    QTest::addColumn<QByteArray>("changes");
    // The table column carries the rows as JSON text, which the test parses again, so the JSON
    // type need not be known to Qt's meta-type system.
    const auto changes = [](const json& list) { return QByteArray::fromStdString(list.dump()); };
    json wrongTable = row(7, "cust-7");
    wrongTable["tableName"] = "employee";
    json textId = row(7, "cust-7");
    textId["payload"]["id"] = "7";
    // The GUID matches in both places here, which leaves the id 0 as the only thing wrong.
    json zeroId = row(0, "cust-0");
    json blankGuid = row(7, " ");
    // Blanked in the payload too; otherwise the row would be refused for two different GUIDs and
    // not for a blank one.
    blankGuid["payload"]["guid_customer"] = " ";
    json otherGuid = row(7, "cust-7");
    otherGuid["payload"]["guid_customer"] = "cust-77";
    json noNumber = row(7, "cust-7");
    noNumber["payload"].erase("customer_no");
    json blankNumber = row(7, "cust-7");
    blankNumber["payload"]["customer_no"] = "  ";
    json deletedRow = row(7, "cust-7");
    deletedRow["operation"] = "DELETE";
    json deletedAt = row(7, "cust-7");
    // The operation remains UPDATE, so this covers a deletion that shows only in the payload.
    deletedAt["payload"]["deleted_at"] = "2024-05-01T08:00:00Z";
    QTest::newRow("another table") << changes(json::array({wrongTable}));
    QTest::newRow("an id as text") << changes(json::array({textId}));
    QTest::newRow("id 0") << changes(json::array({zeroId}));
    QTest::newRow("a blank GUID") << changes(json::array({blankGuid}));
    QTest::newRow("a payload GUID that differs") << changes(json::array({otherGuid}));
    QTest::newRow("no customer number") << changes(json::array({noNumber}));
    QTest::newRow("a blank customer number") << changes(json::array({blankNumber}));
    // The valid row comes first: one bad row refuses the whole answer, and the good one is not
    // returned alone.
    QTest::newRow("a deleted row") << changes(json::array({row(8, "cust-8"), deletedRow}));
    QTest::newRow("a row with deleted_at") << changes(json::array({deletedAt}));
    // Two different GUIDs share id 7; the next row is the reverse, ids 7 and 8 with one GUID.
    QTest::newRow("an id twice") << changes(json::array({row(7, "cust-7"), row(7, "cust-7b")}));
    QTest::newRow("a GUID twice") << changes(json::array({row(7, "cust-7"), row(8, "cust-7")}));
}

void TstSyncEngineCustomers::searchRefusesInvalidRows()
{
    QFETCH(QByteArray, changes);
    EngineFixture f;
    f.wire.answerNext(Method::Get, routes::syncCustomers, searchAnswer(json::parse(changes.toStdString())));
    QCOMPARE(failureOf(f.sync().searchCustomers(f.identity, "Smith")), invalidSnapshot);
    // A refused answer must free the slot as well, or later runs would find the engine busy.
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineCustomers::readingAsksForReadiness()
{
    EngineFixture f;
    f.wire.sync().faults().setReady(false);
    QCOMPARE(failureOf(f.sync().searchCustomers(f.identity, "Smith")),
             QStringLiteral("The synchronization API is not ready for this terminal."));
    // Readiness is asked before the customer request, so a refusal there means that the search
    // never reaches the ERP.
    QCOMPARE(f.wire.count(Method::Get, routes::syncCustomers), 0);
}

QTEST_GUILESS_MAIN(TstSyncEngineCustomers)
#include "tst_sync_engine_customers.moc"
