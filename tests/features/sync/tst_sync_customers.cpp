// Customer snapshots on the store side: which local rows a snapshot may replace (a SYNCED row, or
// the reservation of a debtor sale the ERP has confirmed), which customers a run refreshes, and the
// acknowledged sales those decisions are read from.

#include "inbound_changes.h"
#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;
using Status = SyncAcknowledgementStatus;

namespace {

// The id is passed as JSON so that a test can send a number, text such as "7" or something
// unreadable. The GUID goes into both the change and its payload, so the two agree until a test
// alters one of them. The 30 ends up as the row's server_version, and the balance of 1115 is far
// from any value the tests store locally, so a replaced row is easy to tell from a kept one.
ServerChange customerRow(const ordered_json& id, const std::string& guid, const std::string& customerNo = "C7",
                         SyncOperation operation = SyncOperation::update)
{
    return inboundChange("customer", guid,
                         ordered_json::object({{"id", id},
                                               {"guid_customer", guid},
                                               {"customer_no", customerNo},
                                               {"first_name", "Lerato"},
                                               {"surname", "Dlamini-Khumalo"},
                                               {"type", "DEBTOR"},
                                               {"balance", 1115}}),
                         30, operation, "0");
}

// Posts a debtor sale for the customer and has the ERP acknowledge it, the way an upload run does:
// reconcile, claim, SYNCED acknowledgement (which journals the command).
void acknowledgedDebtorSale(SyncStoreFixture& fx, const std::string& number, const std::string& prefix,
                            std::int64_t customerId, const std::string& type = "DRS")
{
    // The prefix keeps header, line and payment GUIDs distinct, so several sales can live in one
    // store.
    fx.invoice(number, prefix + "-h", {{"type", type}, {"customer_id", customerId}});
    fx.invoiceLine(number, number + "-1", prefix + "-l1");
    fx.invoicePayment(number, number + "-P1", prefix + "-p1");
    // Only a debtor sale reserves an amount on the customer, here 115, which is also the invoice
    // total read back from the acknowledgement. Another type leaves the customer table alone, so
    // the customer need not exist locally.
    if (type == "DRS") fx.reserveForDebtorSale(customerId, 115);
    fx.store().uploadQueue().reconcilePendingRows(fx.identity());
    std::vector<SyncAcknowledgement> acks;
    // Acknowledges whatever the claim returned, each item under its own idempotency key. A part of
    // the sale left unacknowledged would keep the invoice unsettled and block the snapshot.
    for (const auto& item : fx.claimDue())
        acks.push_back(SyncStoreFixture::ack(item.idempotencyKey, Status::synced, 40));
    fx.store().uploadQueue().applyAcknowledgements(acks, "run-upload");
}

// Gives QCOMPARE a real vector to compare. A bare braced list has no type of its own, and its
// commas would be split into separate macro arguments; inside the call's parentheses they are not.
std::vector<std::int64_t> ids(std::initializer_list<std::int64_t> list)
{
    return list;
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data function runs once per data
// row. Tests that need a store build their own SyncStoreFixture, so no rows, clock or journal
// carry over between them. The identity from prepare() is what snapshots and acknowledgement reads
// are scoped to.
class TestSyncCustomers : public QObject {
    Q_OBJECT

private slots:
    void aSyncedCustomerIsReplacedByTheSnapshot()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Surname and balance differ from the snapshot on purpose, so the comparisons below can
        // only pass if the row was overwritten.
        fx.customer(7, "cu-7", {{"surname", "Dlamini"}, {"balance", 40}});
        fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity);

        const auto row = fx.row("customer", "cu-7");
        QCOMPARE(text(row["surname"]), QStringLiteral("Dlamini-Khumalo"));
        QCOMPARE(row["balance"], sqlite::Value(1115));
        QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(row["server_version"], sqlite::Value(30));
        // No checkpoint is read or moved by a snapshot.
        QVERIFY(fx.query("SELECT 1 FROM sync_checkpoint WHERE table_name = 'customer'").empty());
        // Checkpoints of other tables may exist, but none may have left PENDING.
        QVERIFY(fx.query("SELECT 1 FROM sync_checkpoint WHERE sync_status <> 'PENDING'").empty());
        // The journal names the customer by id: that is what ends its pending refresh.
        const auto entry = fx.one("SELECT * FROM sync_log WHERE direction = 'INBOUND'");
        QCOMPARE(entry["record_id"], sqlite::Value(7));
        QCOMPARE(text(entry["status"]), QStringLiteral("SUCCESS"));
    }

    void aNewCustomerIsInserted()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // With no local row under this id or GUID there is nothing to protect, and the customer is
        // stored under the ERP's id 9.
        fx.store().customers().applyCustomerSnapshot({customerRow(9, "cu-9", "C9")}, identity);
        QCOMPARE(fx.row("customer", "cu-9")["id"], sqlite::Value(9));
    }

    void aSettledDebtorReservationIsReplaced()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        acknowledgedDebtorSale(fx, "INV1", "d1", 7);
        // Acknowledging the invoice does not settle the customer row itself. It must still be
        // PENDING here, or the snapshot would go through as for a plain SYNCED row and the
        // reservation rule would not be exercised.
        QCOMPARE(q(fx.status("customer", "cu-7")), QStringLiteral("PENDING"));
        QVERIFY(fx.store().customers().canReplaceSettledDebtorReservation(fx.row("customer", "cu-7"), identity));

        fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity);
        const auto row = fx.row("customer", "cu-7");
        QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(row["last_modified_source"]), QStringLiteral("SYNC"));
        QCOMPARE(row["balance"], sqlite::Value(1115));
    }

    void anotherUnsettledDebtorInvoiceKeepsTheReservation()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        acknowledgedDebtorSale(fx, "INV1", "d1", 7);
        // A second debtor sale, not yet uploaded.
        fx.invoice("INV2", "d2-h", {{"type", "DRS"}, {"customer_id", 7}});
        fx.reserveForDebtorSale(7, 50);

        QVERIFY(fx.store().customers().hasUnsettledDebtorInvoices(7));
        // A customer with an unsettled debtor invoice is left out of the refresh list even though
        // INV1 was acknowledged, because its snapshot would be refused anyway.
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({}));
        QCOMPARE(failureOf([&] { fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity); }),
                 QStringLiteral("The customer has conflicting local changes."));
        // Both reservations survive: 115 for INV1 plus 50 for INV2 gives 165, not the snapshot's
        // 1115.
        QCOMPARE(fx.row("customer", "cu-7")["balance"], sqlite::Value(165));
        QVERIFY(fx.query("SELECT 1 FROM sync_log WHERE direction = 'INBOUND'").empty());
    }

    void unsettledMeansAnyPartOfADebtorInvoice_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("unsettled");
        QTest::newRow("pending header") << "invoice_header"
                                        << "DRS" << true;
        QTest::newRow("pending line") << "invoice_detail"
                                      << "DRS" << true;
        QTest::newRow("failed tender") << "invoice_payment"
                                       << "DRS" << true;
        // A cash sale reserves nothing on the customer, so its unsettled header does not count.
        QTest::newRow("pending cash sale of the customer") << "invoice_header"
                                                           << "INV" << false;
    }

    void unsettledMeansAnyPartOfADebtorInvoice()
    {
        QFETCH(QString, table);
        QFETCH(QString, type);
        QFETCH(bool, unsettled);
        SyncStoreFixture fx;
        // Header, line and payment all start SYNCED, so the result after the update below comes
        // from the one table that was changed.
        fx.invoice("INV1", "d1-h", {{"type", type.toStdString()}, {"customer_id", 7}, {"sync_status", "SYNCED"}});
        fx.invoiceLine("INV1", "INV1-1", "d1-l1", {{"sync_status", "SYNCED"}});
        fx.invoicePayment("INV1", "INV1-P1", "d1-p1", {{"sync_status", "SYNCED"}});
        QVERIFY(!fx.store().customers().hasUnsettledDebtorInvoices(7));
        // FAILED counts as unsettled too: anything short of SYNCED in one part is enough for a
        // debtor invoice.
        fx.exec("UPDATE " + table.toStdString() + " SET sync_status = 'FAILED'");
        QCOMPARE(fx.store().customers().hasUnsettledDebtorInvoices(7), unsettled);
        // Customer 8 has no invoices, which shows that the check is limited to the customer asked
        // for.
        QVERIFY(!fx.store().customers().hasUnsettledDebtorInvoices(8));
    }

    void onlyConfirmedDebtorReservationsAreReplaceable_data()
    {
        // Holds one SQL statement run after the acknowledged sale, each breaking or bending a
        // single condition. The statements need no WHERE clause because the store holds just one
        // customer and one invoice.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("replaceable");
        QTest::newRow("as acknowledged") << "" << true;
        QTest::newRow("cash customer") << "UPDATE customer SET type = 'CASH'" << false;
        QTest::newRow("row in CONFLICT") << "UPDATE customer SET sync_status = 'CONFLICT'" << false;
        QTest::newRow("row FAILED") << "UPDATE customer SET sync_status = 'FAILED'" << false;
        QTest::newRow("edited by the ERP side") << "UPDATE customer SET last_modified_source = 'SERVER'" << false;
        QTest::newRow("deleted customer") << "UPDATE customer SET deleted_at = '2024-05-01 08:00:00'" << false;
        // The acknowledgement is completed at 08:00, so a last sync at 09:00 is later than it.
        // That acknowledgement no longer vouches for the pending row.
        QTest::newRow("snapshotted after the acknowledgement")
            << "UPDATE customer SET last_synced_at = '2024-05-01T09:00:00Z'" << false;
        // Text that cannot be read as a time yields no instant, so it cannot show that a snapshot
        // came after the acknowledgement, and the row stays replaceable.
        QTest::newRow("last sync time unreadable") << "UPDATE customer SET last_synced_at = 'soon'" << true;
        // The acknowledged total was 115; an invoice that now says 116 is not the one the ERP
        // confirmed.
        QTest::newRow("invoice total changed since") << "UPDATE invoice_header SET total_at = 116" << false;
        QTest::newRow("invoice renumbered since") << "UPDATE invoice_header SET invoice_no = 'INV9'" << false;
        // The acknowledgement covers version 1. The status is set to SYNCED as well, so the
        // refusal comes from the version and not from an unsettled invoice.
        QTest::newRow("invoice edited since")
            << "UPDATE invoice_header SET sync_version = 2, sync_status = 'SYNCED'" << false;
        QTest::newRow("invoice deleted since")
            << "UPDATE invoice_header SET deleted_at = '2024-05-01 09:00:00'" << false;
        QTest::newRow("acknowledgement of another device") << "UPDATE sync_log SET device_id = 'dev-9'" << false;
        QTest::newRow("acknowledgement not SYNCED")
            << "UPDATE sync_log SET response_payload = json_set(response_payload, '$.status', 'FAILED')" << false;
        QTest::newRow("request of another terminal")
            << "UPDATE sync_log SET request_payload = json_set(request_payload, '$.payload.terminal_no', 5)" << false;
        // The journaled request must hold the customer id as a number, whereas a snapshot row may
        // carry it as numeric text.
        QTest::newRow("customer id as text")
            << "UPDATE sync_log SET request_payload = json_set(request_payload, '$.payload.customer_id', '7')" << false;
        QTest::newRow("acknowledgement without response") << "UPDATE sync_log SET response_payload = NULL" << false;
    }

    void onlyConfirmedDebtorReservationsAreReplaceable()
    {
        QFETCH(QString, change);
        QFETCH(bool, replaceable);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        acknowledgedDebtorSale(fx, "INV1", "d1", 7);
        if (!change.isEmpty()) fx.exec(change.toStdString());
        // The predicate is checked first and the snapshot applied afterwards, on the same state,
        // so the two must reach the same decision. The order matters because a successful snapshot
        // changes the row the predicate reads.
        QCOMPARE(fx.store().customers().canReplaceSettledDebtorReservation(fx.row("customer", "cu-7"), identity),
                 replaceable);
        const QString failure =
            failureOf([&] { fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity); });
        const bool synced = text(fx.row("customer", "cu-7")["sync_status"]) == QLatin1String("SYNCED");
        QCOMPARE(synced, replaceable);
        if (!replaceable) QCOMPARE(failure, QStringLiteral("The customer has conflicting local changes."));
    }

    void theErpGuidUnderAnotherIdFailsTheSnapshot()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The GUID matches but the local id is 12 while the ERP says 7. Id and GUID must point to
        // the same row, so the snapshot neither renumbers this one nor adds a second.
        fx.customer(12, "cu-7");
        QCOMPARE(failureOf([&] { fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity); }),
                 QStringLiteral("The customer has conflicting local changes."));
        QVERIFY(fx.query("SELECT 1 FROM customer WHERE id = 7").empty());
    }

    void theErpIdUnderAnotherGuidFailsTheSnapshot()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The reverse case: id 7 is taken by a row with a different GUID, which must not be
        // overwritten.
        fx.customer(7, "cu-local");
        QCOMPARE(failureOf([&] { fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity); }),
                 QStringLiteral("The customer has conflicting local changes."));
    }

    void aCustomerWithoutGuidIsAdopted()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // A missing GUID is no contradiction, unlike a different one. The row is matched by id 7
        // and takes over the ERP's GUID.
        fx.customer(7, "", {{"guid_customer", sqlite::Value()}});
        fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity);
        QCOMPARE(fx.row("customer", "cu-7")["id"], sqlite::Value(7));
    }

    void invalidSnapshotRowsWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("another table") << 0;
        QTest::newRow("id missing") << 1;
        QTest::newRow("id 0") << 2;
        QTest::newRow("blank GUID") << 3;
        QTest::newRow("payload GUID differs") << 4;
        QTest::newRow("id repeated") << 5;
        QTest::newRow("GUID repeated") << 6;
        QTest::newRow("id unreadable text") << 7;
    }

    void invalidSnapshotRowsWriteNothing()
    {
        QFETCH(int, kind);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The first row is valid and only the second is spoiled, so the test also shows that one
        // bad row stops the good one before it.
        std::vector<ServerChange> rows{customerRow(6, "cu-6", "C6"), customerRow(7, "cu-7")};
        auto& bad = rows.back();
        switch (kind) {
        case 0:
            bad.tableName = "supplier";
            break;
        case 1:
            bad.payload.erase("id");
            break;
        case 2:
            bad.payload["id"] = 0;
            break;
        case 3:
            // Both GUIDs are blanked so that they still agree; the refusal is then due to the
            // blank value and not to a mismatch.
            bad.recordGuid = "  ";
            bad.payload["guid_customer"] = "  ";
            break;
        case 4:
            bad.payload["guid_customer"] = "cu-8";
            break;
        case 5:
            // Repeats the id of the first row while the GUID stays cu-7, so only the id is a
            // duplicate.
            bad.payload["id"] = 6;
            break;
        case 6:
            // Changed in both places for the same reason as the blank GUID: only the repetition
            // may cause the refusal.
            bad.recordGuid = "cu-6";
            bad.payload["guid_customer"] = "cu-6";
            break;
        default:
            bad.payload["id"] = "seven";
        }
        QCOMPARE(failureOf([&] { fx.store().customers().applyCustomerSnapshot(rows, identity); }),
                 QStringLiteral("The ERP returned an invalid customer snapshot."));
        // Customer 6 was valid, yet it is neither stored nor journaled: a snapshot is applied
        // whole or not at all.
        QVERIFY(fx.query("SELECT 1 FROM customer").empty());
        QVERIFY(fx.query("SELECT 1 FROM sync_log").empty());
    }

    void aNumericTextIdIsAccepted()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.store().customers().applyCustomerSnapshot({customerRow("7", "cu-7")}, identity);
        const auto row = fx.one("SELECT id, typeof(id) AS kind FROM customer");
        // The text "7" is stored as the integer 7, and the journal entry below gets the same
        // integer. Pending refreshes are ended by that id, so both must have the same form.
        QCOMPARE(row["id"], sqlite::Value(7));
        QCOMPARE(fx.one("SELECT record_id FROM sync_log").at(0), sqlite::Value(7));
    }

    void aDeletedCustomerIsAppliedAsDeleted()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        // The payload has no deleted_at, so the remove operation alone must lead to a deletion
        // time.
        fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7", "C7", SyncOperation::remove)}, identity);
        QCOMPARE(text(fx.row("customer", "cu-7")["deleted_at"]), QStringLiteral("2024-05-01 08:00:00"));

        SyncStoreFixture other;
        const auto otherIdentity = other.prepare();
        other.customer(7, "cu-7");
        auto row = customerRow(7, "cu-7");
        // Here the operation is an ordinary update and the deletion comes from the payload. Its
        // time is kept exactly as sent, in ISO form.
        row.payload["deleted_at"] = "2024-04-30T10:00:00Z";
        other.store().customers().applyCustomerSnapshot({row}, otherIdentity);
        QCOMPARE(text(other.row("customer", "cu-7")["deleted_at"]), QStringLiteral("2024-04-30T10:00:00Z"));
    }

    void aSnapshotEndsThePendingRefreshUntilTheNextSale()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        // A local customer without an acknowledged sale has nothing to refresh.
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({}));
        acknowledgedDebtorSale(fx, "INV1", "d1", 7);
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({7}));
        // Passing true narrows the list to acknowledgements that no later snapshot has covered.
        // After the snapshot this count drops from 1 to 0, while the full list still holds 1.
        QCOMPARE(fx.store().customers().customerInvoiceAcknowledgements(identity, true).size(), std::size_t(1));

        // Puts the snapshot at 08:01, clearly after the acknowledgement at 08:00. The next advance
        // does the same for the second sale, at 08:02.
        fx.clock().advance(std::chrono::minutes(1));
        fx.store().customers().applyCustomerSnapshot({customerRow(7, "cu-7")}, identity);
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({}));
        QCOMPARE(fx.store().customers().customerInvoiceAcknowledgements(identity, true).size(), std::size_t(0));
        QCOMPARE(fx.store().customers().customerInvoiceAcknowledgements(identity).size(), std::size_t(1));

        fx.clock().advance(std::chrono::minutes(1));
        acknowledgedDebtorSale(fx, "INV2", "d2", 7);
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({7}));
        // The reservation of the second sale is settled by the second acknowledgement alone.
        QVERIFY(fx.store().customers().canReplaceSettledDebtorReservation(fx.row("customer", "cu-7"), identity));
    }

    void pendingRefreshesKeepFirstSeenOrderOnce()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.customer(7, "cu-7");
        fx.customer(5, "cu-5");
        // The sales go to customers 7, 5, 7 and 9. The second sale to 7 adds no entry and does not
        // move it, which gives 7, 5, 9.
        acknowledgedDebtorSale(fx, "INV1", "d1", 7);
        acknowledgedDebtorSale(fx, "INV2", "d2", 5);
        acknowledgedDebtorSale(fx, "INV3", "d3", 7);
        // A cash sale to a named customer is refreshed too: its balance may have moved on the ERP.
        acknowledgedDebtorSale(fx, "INV4", "d4", 9, "INV");
        QCOMPARE(fx.store().customers().pendingCustomerRefreshes(identity), ids({7, 5, 9}));

        const auto acks = fx.store().customers().customerInvoiceAcknowledgements(identity);
        // One entry per invoice: the acknowledged lines and payments of the four sales add none.
        QCOMPARE(acks.size(), std::size_t(4));
        QCOMPARE(acks.front().customerId, std::int64_t(7));
        QCOMPARE(acks.front().recordGuid, std::string("d1-h"));
        QCOMPARE(acks.front().invoiceType, sqlite::Value("DRS"));
        QCOMPARE(acks.front().invoiceNo, sqlite::Value("INV1"));
        QCOMPARE(acks.front().totalAt, sqlite::Value(115));
        QCOMPARE(acks.front().localVersion, sqlite::Value(1));
        QCOMPARE(acks.front().completedAt, std::optional<std::string>("2024-05-01T08:00:00.000Z"));
        QVERIFY(acks[0].logId < acks[1].logId);
    }

    void timesAreReadAsUtc_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("instant");
        // The readable rows below all spell this one instant. Text without a zone is taken as UTC,
        // not local time, and 10:00 at +02:00 is 08:00 UTC.
        const QDateTime eight(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        QTest::newRow("database clock text") << "2024-05-01 08:00:00" << eight;
        QTest::newRow("ISO with Z and fraction") << "2024-05-01T08:00:00.000Z" << eight;
        QTest::newRow("ISO without zone") << "2024-05-01T08:00:00" << eight;
        QTest::newRow("ISO with offset") << "2024-05-01T10:00:00+02:00" << eight;
        // An invalid QDateTime stands for "no result expected"; the test turns it into a check on
        // has_value().
        QTest::newRow("unreadable") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void timesAreReadAsUtc()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, instant);
        const auto read = SqliteSyncCustomerSnapshots::utcSyncTimestamp(sqlite::Value(stored.toStdString()));
        QCOMPARE(read.has_value(), instant.isValid());
        if (read) {
            QCOMPARE(*read, instant);
            // QDateTime equality compares instants whatever their zone, so a result in local time
            // would pass the comparison above. The time spec needs its own check.
            QCOMPARE(read->timeSpec(), Qt::UTC);
        }
        // A column without a value gives no timestamp, just like unreadable text.
        QVERIFY(!SqliteSyncCustomerSnapshots::utcSyncTimestamp(sqlite::Value()).has_value());
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncCustomers)
#include "tst_sync_customers.moc"
