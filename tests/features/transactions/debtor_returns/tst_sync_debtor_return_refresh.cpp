// The refresh after a debtor return with the real engine against erp-sim: a debtor sale uploaded
// by the engine, a part of it returned on the ERP through the debtor return gateway, then the
// refresh brings the return into the invoice history and writes the ERP's balance of the original
// invoice into its cached header, or refuses with its fixed texts and writes nothing.

#include "../../sync/engine/engine_fixture.h"

#include "core/api/erp_http_client.h"
#include "erp-sim/transactions/returns_state.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/data/sync_debtor_return_refresh.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/fixed_session_client.h"

#include <QLoggingCategory>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// The ERP's customer row, the terminal's customer row and the sale all carry this id, so the
// balances the tests compare belong to one debtor.
constexpr std::int64_t debtorId = 301;
// The SQL in refusesWhatIsNotItsReturn spells this number out as a literal, so the two have to
// change together.
const std::string saleNo = "INV0302-000017";
const QString returnNo = QStringLiteral("INV0302Z-000018");

// Builds the whole state a refresh starts from: the sale uploaded, the return posted on the ERP,
// and the refresh itself not yet run. The member order matters: refresh is built on the database
// in f and on *balances, and members are destroyed in reverse order, so refresh goes before what
// it was built on.
struct RefreshWire {
    EngineFixture f;
    std::shared_ptr<HttpClient> client;
    std::unique_ptr<HttpDebtorPaymentGateway> balances;
    std::unique_ptr<HttpOnlineDebtorReturnGateway> returns;
    std::unique_ptr<SyncDebtorReturnRefresh> refresh;
    ReturnInvoice invoice;
    ReturnCommand command;
    ReturnResult result;

    // A debtor owing 115.00 on a sale of 2 charged to the account, uploaded by the engine, and a
    // debtor return of `quantity` of it posted on the ERP.
    explicit RefreshWire(const char* quantity)
    {
        // The device has to be registered under this session before an access token is issued for
        // it, and the client below is built with that token and the same tenant values.
        const QString session = QStringLiteral("rt-debtor-returns");
        const ErpSimTenant tenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant"), 5432};
        f.wire.erp.state().addDevice(session, tenant);
        const auto issued = f.wire.erp.state().issueAccessToken(session);
        // The code must equal command.authorisationCode further down, because the return is posted
        // under this supervisor's authorisation.
        f.wire.erp.returns().addSupervisor(QStringLiteral("4826"),
                                           ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        client =
            fixedSessionApiClient(f.wire.erp.baseUrl(), issued->token,
                                  TenantDatabaseProfile{tenant.databaseName, tenant.databaseHost, tenant.databasePort},
                                  {}, {f.wire.erp.caCertificate()});
        balances = std::make_unique<HttpDebtorPaymentGateway>(ErpApiClient(client));
        returns = std::make_unique<HttpOnlineDebtorReturnGateway>(client);
        refresh = std::make_unique<SyncDebtorReturnRefresh>(f.db.db(), f.tillSync(), *balances);

        // The balance of 115 is the same amount as the sale below, 2 x 57.5, so the debtor owes
        // this one invoice and nothing else.
        f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                             QJsonObject{{QStringLiteral("id"), qint64{debtorId}},
                                         {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                         {QStringLiteral("customer_no"), QStringLiteral("D000301")},
                                         {QStringLiteral("first_name"), QStringLiteral("Thabo")},
                                         {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                         {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                         {QStringLiteral("balance"), 115}});
        // The terminal row as the ERP holds it, newer than the terminal's copy.
        const QJsonObject terminalRow{{QStringLiteral("id"), qint64{SyncStoreFixture::terminalId}},
                                      {QStringLiteral("branch_id"), qint64{SyncStoreFixture::branchId}},
                                      {QStringLiteral("terminal_no"), qint64{SyncStoreFixture::terminalNo}},
                                      {QStringLiteral("next_invoice"), 130}};
        // The loop has no body because the call in its condition does the work: the same row is
        // stored again until putRow answers 12 or more.
        while (f.wire.sync().putRow(QStringLiteral("branch_terminal"), QStringLiteral("bt-guid"), terminalRow) < 12) {
        }
        // The terminal's own copy of the debtor starts at 115 as well, so a later 57.5 or 0 in
        // this row shows that the refresh brought the new balance down.
        f.db.customer(debtorId, "cust-301", {{"balance", 115}});
        // Another debtor of the ERP, for a return that names the wrong one.
        f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-302"),
                             QJsonObject{{QStringLiteral("id"), qint64{302}},
                                         {QStringLiteral("guid_customer"), QStringLiteral("cust-302")},
                                         {QStringLiteral("customer_no"), QStringLiteral("D000302")},
                                         {QStringLiteral("type"), QStringLiteral("DEBTOR")}});
        // The header balance agrees with the single line added next: quantity 2 at 57.5 gives 115.
        // The expected balances in the tests are worked out from these numbers.
        f.db.invoice(saleNo, "d1-h",
                     {{"type", "DRS"}, {"status", "UNPAID"}, {"customer_id", debtorId}, {"balance", 115}});
        f.db.invoiceLine(saleNo, saleNo + "-1", "d1-l1", {{"quantity", 2}, {"price", 57.5}});
        // The upload has to finish before the lookup below, which asks the ERP for the sale by its
        // number.
        await(f.sync().synchronize(f.identity, std::set<std::string>{}));

        // The invoice is read back from the ERP instead of being built by hand, so the invoice id
        // and line id that go into the command are the ones the ERP knows.
        invoice = *await(returns->findReturnInvoice(QString::fromStdString(saleNo)));
        // The command and the invoice must name the same id. The "another invoice id" case breaks
        // this pairing by adding 1 and expects a refusal.
        command.originalInvoiceId = invoice.invoiceId;
        // The sale has one line, so the front line is the one being returned.
        command.selectedLineIds = {invoice.lines.front().lineId};
        command.disposition = ReturnDisposition::debtorReturn;
        command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                                .branchId = SyncStoreFixture::branchId,
                                                .terminalNo = SyncStoreFixture::terminalNo};
        command.employee.id = 12;
        command.shift.shiftNo = QStringLiteral("S0302-0001");
        command.authorisationCode = QStringLiteral("4826");
        command.transactionUuid = QStringLiteral("2a7c9e1b-3d5f-4b6a-8c0e-1f2a3b4c5d6e");
        command.returnInvoiceNo = returnNo;
        // With "1" the ERP takes back 57.5 of the 115, and with "2" it takes back the full amount.
        command.returnQuantity = dec(quantity);
        // Posting in the constructor leaves the terminal behind the ERP, which is the gap the
        // refresh has to close. The result is kept because refreshAfterReturn takes it along with
        // the command and the invoice.
        result = await(returns->processReturn(command, invoice));
    }
};

// The ERP's answers, with every invoice balance it reads turned negative (a credit balance the
// terminal must not write into a debtor invoice).
class NegativeBalances final : public DebtorPaymentGateway {
public:
    // The wrapped gateway is held by reference and not owned, so it has to outlive this object.
    explicit NegativeBalances(DebtorPaymentGateway& erp) : erp_(erp) {}

    // This call and the others up to postPayment pass straight through, so the invoice balance is
    // the one answer that differs from the ERP's.
    QCoro::Task<DebtorPaymentCurrency> loadDefaultCurrency() override { return erp_.loadDefaultCurrency(); }
    QCoro::Task<QList<LocalCustomer>> searchDebtors(QString query) override { return erp_.searchDebtors(query); }
    QCoro::Task<QList<DebtorInvoiceSummary>> loadDebtorInvoices(qint64 customerId) override
    {
        return erp_.loadDebtorInvoices(customerId);
    }
    QCoro::Task<QList<DebtorPaymentHistoryItem>> loadPaymentHistory(qint64 customerId) override
    {
        return erp_.loadPaymentHistory(customerId);
    }
    QCoro::Task<DebtorPaymentReceipt> loadReceipt(qint64 customerId, QString paymentNumber) override
    {
        return erp_.loadReceipt(customerId, paymentNumber);
    }
    QCoro::Task<void> authorise(QString supervisorCode) override { return erp_.authorise(supervisorCode); }
    QCoro::Task<DebtorPaymentReceipt> postPayment(DebtorPaymentCommand command) override
    {
        return erp_.postPayment(command);
    }
    QCoro::Task<DebtorInvoiceBalance> readInvoiceBalance(QString invoiceNo) override
    {
        // The real answer is fetched first and then altered, so the invoice number, branch and
        // customer stay correct and the negative amount is what the refusal has to rest on.
        DebtorInvoiceBalance balance = co_await erp_.readInvoiceBalance(invoiceNo);
        balance.balance = dec("-0.01");
        // The paid flag is cleared so that the answer reads as an open invoice with a balance just
        // below zero, not as a settled one.
        balance.paid = false;
        co_return balance;
    }

private:
    DebtorPaymentGateway& erp_;
};

// Command and invoice are parameters because the refusal cases pass altered copies, while the
// result stays that of the return really posted. The answer is the failure's text, for comparison
// with the fixed messages.
QString refreshFailure(RefreshWire& wire, const ReturnCommand& command, const ReturnInvoice& invoice)
{
    return failureOf(wire.refresh->refreshAfterReturn(command, invoice, wire.result));
}

} // namespace

// The first two tests run a complete refresh through RefreshWire, and the last calls the static
// writeBalance on a bare database. That split lets the last one set up row states directly,
// without an engine run overwriting them.
class TestSyncDebtorReturnRefresh : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and turns off the warning level of this one logging category,
    // leaving its other levels as they are.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // The expected balances follow from the sale of 115: returning 1 leaves 115 - 57.5 = 57.5 and
    // unpaid, returning 2 leaves 115 - 115 = 0 and paid.
    void theErpsBalanceReachesTheCachedInvoice_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("balance");
        QTest::addColumn<qint64>("paid");
        QTest::newRow("part of the line") << "1" << 57.5 << qint64(0);
        QTest::newRow("all of it: paid") << "2" << 0.0 << qint64(1);
    }

    void theErpsBalanceReachesTheCachedInvoice()
    {
        QFETCH(QString, quantity);
        QFETCH(double, balance);
        QFETCH(qint64, paid);
        // The temporary byte array lives until the constructor has returned, so the pointer stays
        // valid while the quantity is parsed.
        RefreshWire wire(quantity.toLatin1().constData());
        // Read after the setup's upload and before the refresh, so the comparison below shows
        // whether the refresh itself moved the version.
        const auto versionBefore =
            wire.f.db.one("SELECT sync_version FROM invoice_header WHERE invoice_no = ?", {saleNo})["sync_version"];

        // Waits for the whole refresh, history download and balance write together, so the checks
        // below read the finished state.
        await(wire.refresh->refreshAfterReturn(wire.command, wire.invoice, wire.result));

        const auto header = wire.f.db.one("SELECT balance, paid, sync_status, sync_version, last_modified_source, "
                                          "last_synced_at FROM invoice_header WHERE invoice_no = ?",
                                          {saleNo});
        // The converted value is an optional, so a NULL column fails the comparison instead of
        // passing as 0. Both 57.5 and 0 are exact in binary, which makes comparing doubles without
        // a tolerance sound.
        QCOMPARE(header["balance"].toDouble(), std::optional<double>(balance));
        QCOMPARE(header["paid"].toInt64(), std::optional<std::int64_t>(paid));
        // The balance came from the ERP, so the row must end as synced with the server as its
        // source, and with its version unchanged. It must not look like an edit made on the
        // terminal.
        QCOMPARE(q(header["sync_status"].text()), QStringLiteral("SYNCED"));
        QCOMPARE(header["sync_version"], versionBefore);
        QCOMPARE(q(header["last_modified_source"].text()), QStringLiteral("SERVER"));
        QVERIFY(!header["last_synced_at"].isNull());
        // The return itself is in the history now, and the debtor owes less.
        QCOMPARE(
            wire.f.db
                .one("SELECT count(*) AS n FROM invoice_header WHERE invoice_no = ?", {returnNo.toStdString()})["n"]
                .integer(),
            1);
        // The debtor has no other invoice, so the customer's balance must equal the invoice's:
        // 57.5 after a part return, 0 after a full one.
        QCOMPARE(wire.f.db.one("SELECT balance FROM customer WHERE id = ?", {debtorId})["balance"].toDouble(),
                 std::optional<double>(balance));
    }

    // Each key in the first column is matched by one of the comparisons in the test body. A key
    // without a match would leave the data intact, and the refresh would then succeed where a
    // failure is expected.
    void refusesWhatIsNotItsReturn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not a debtor invoice") << "type"
                                              << "The debtor return is missing its invoice identity.";
        QTest::newRow("another invoice id") << "id"
                                            << "The debtor return is missing its invoice identity.";
        QTest::newRow("another customer") << "customer"
                                          << "The refreshed debtor invoice has a different identity.";
        QTest::newRow("another branch") << "branch"
                                        << "The refreshed debtor invoice has a different identity.";
        QTest::newRow("cached row of another type") << "cachedType"
                                                    << "The cached debtor invoice cannot accept the balance.";
        QTest::newRow("a negative balance") << "negativeBalance"
                                            << "The refreshed debtor invoice has a different identity.";
    }

    // Starts from a return that would refresh normally and spoils one thing per row, so the
    // message that comes back can be tied to that one change.
    void refusesWhatIsNotItsReturn()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        RefreshWire wire("1");
        // Copies are altered, so the wire keeps the invoice and command the return was posted
        // with.
        ReturnInvoice invoice = wire.invoice;
        ReturnCommand command = wire.command;
        if (change == QLatin1String("type")) invoice.invoiceType = QStringLiteral("INV");
        if (change == QLatin1String("id")) command.originalInvoiceId += 1;
        // Customer 302 was seeded on the ERP by RefreshWire, so the refusal concerns a debtor who
        // exists but does not own this invoice.
        if (change == QLatin1String("customer")) invoice.customerId = 302;
        if (change == QLatin1String("branch")) invoice.branchId += 1;
        // The trigger fires on updates that set sync_status on this row and turns the type back to
        // INV, so a refresh that rewrites the row still finds the wrong type when the balance is
        // due. Its own update sets type alone and so does not fire it again.
        if (change == QLatin1String("cachedType")) {
            // The history download writes the ERP's row; a cached row the terminal changed
            // afterwards is not one the balance may land on.
            wire.f.db.exec("CREATE TRIGGER spoil AFTER UPDATE OF sync_status ON invoice_header "
                           "WHEN NEW.invoice_no = 'INV0302-000017' BEGIN "
                           "UPDATE invoice_header SET type = 'INV' WHERE rowid = NEW.rowid; END");
            // Spoils the row as it stands now. This statement does not set sync_status, so the
            // trigger stays quiet here.
            wire.f.db.exec("UPDATE invoice_header SET type = 'INV' WHERE invoice_no = 'INV0302-000017'");
        }
        // Declared outside the condition because the replaced refresh still uses it in the call
        // below, after the inner block has ended.
        NegativeBalances negative(*wire.balances);
        if (change == QLatin1String("negativeBalance")) {
            wire.refresh = std::make_unique<SyncDebtorReturnRefresh>(wire.f.db.db(), wire.f.tillSync(), negative);
        }
        QCOMPARE(refreshFailure(wire, command, invoice), failure);
        // A refusal has to close the transaction it was raised in, or the next write on this
        // connection would run inside it.
        QVERIFY(!wire.f.db.db().inTransaction());
        // Refused before the balance is written.
        QVERIFY(wire.f.db.one("SELECT balance FROM invoice_header WHERE invoice_no = ?", {saleNo})["balance"].toDouble() >
                std::optional<double>(0));
    }

    // The reconciliation's own checks, on the terminal's database alone.
    void theBalanceLandsOnlyWhereItBelongs_data()
    {
        // The trailing underscore is needed because QFETCH declares a variable with the column's
        // name, and case is a keyword.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("failure"); // empty: written (or, for another branch, nothing to write)
        QTest::newRow("paid at 0") << "paid"
                                   << "";
        QTest::newRow("another branch, not cached") << "otherBranch"
                                                    << "";
        QTest::newRow("own branch, not cached") << "missing"
                                                << "The original debtor invoice is missing from history.";
        QTest::newRow("terminal row waiting") << "terminalPending"
                                              << "The terminal counter has not finished refreshing.";
        QTest::newRow("customer waiting") << "customerPending"
                                          << "The debtor customer has not finished refreshing.";
        QTest::newRow("cached row waiting") << "headerPending"
                                            << "The cached debtor invoice cannot accept the balance.";
        QTest::newRow("cached for another customer") << "headerCustomer"
                                                     << "The cached debtor invoice cannot accept the balance.";
        QTest::newRow("cached row deleted") << "headerDeleted"
                                            << "The cached debtor invoice cannot accept the balance.";
    }

    // Sets up rows that would accept the balance, then breaks one condition per case and calls
    // writeBalance directly.
    void theBalanceLandsOnlyWhereItBelongs()
    {
        QFETCH(QString, case_);
        QFETCH(QString, failure);
        SyncStoreFixture db;
        // Terminal and customer start as synced, so a refusal in the later cases comes from the
        // one row that case changes.
        db.exec("UPDATE branch_terminal SET sync_status = 'SYNCED', deleted_at = NULL");
        db.customer(debtorId, "cust-301", {{"sync_status", "SYNCED"}});
        const std::string number = "INV0302-000040";
        // Both of these cases leave the invoice uncached and differ in the branch alone: the own
        // branch must refuse, while another branch passes with nothing written.
        if (case_ != QLatin1String("missing") && case_ != QLatin1String("otherBranch")) {
            db.invoice(number, "c-h",
                       {{"type", "DRS"},
                        {"customer_id", case_ == QLatin1String("headerCustomer") ? 302 : debtorId},
                        {"balance", 115},
                        {"paid", 0},
                        {"sync_status", case_ == QLatin1String("headerPending") ? "PENDING" : "SYNCED"},
                        {"sync_version", 4}});
        }
        // These updates come after the setup above, so they override the SYNCED states set there.
        if (case_ == QLatin1String("terminalPending")) db.exec("UPDATE branch_terminal SET sync_status = 'PENDING'");
        if (case_ == QLatin1String("customerPending")) db.exec("UPDATE customer SET sync_status = 'PENDING'");
        // The row is marked deleted but stays in the table, so the query below still finds it and
        // can check its untouched balance.
        if (case_ == QLatin1String("headerDeleted"))
            db.exec("UPDATE invoice_header SET deleted_at = '2026-12-16 10:00:00'");

        ReturnCommand command;
        command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                                .branchId = SyncStoreFixture::branchId,
                                                .terminalNo = SyncStoreFixture::terminalNo};
        ReturnInvoice invoice;
        invoice.customerId = debtorId;
        const bool otherBranch = case_ == QLatin1String("otherBranch");
        // The paid case offers 0 with the flag set, the others 57.5 without it. Both differ from
        // the cached 115, so an unwanted write would show.
        const DebtorInvoiceBalance balance{
            QString::fromStdString(number), otherBranch ? SyncStoreFixture::branchId + 1 : SyncStoreFixture::branchId,
            debtorId, dec(case_ == QLatin1String("paid") ? "0" : "57.5"), case_ == QLatin1String("paid")};
        const QString failed = failureOf([&] {
            SyncDebtorReturnRefresh::writeBalance(db.db(), command, invoice, balance, QString::fromStdString(number));
        });
        // An empty expectation stands for success, which failureOf reports as the text "<no
        // failure>".
        QCOMPARE(failed, failure.isEmpty() ? QStringLiteral("<no failure>") : failure);
        QVERIFY(!db.db().inTransaction());
        const auto rows =
            db.query("SELECT balance, paid, sync_version FROM invoice_header WHERE invoice_no = ?", {number});
        if (otherBranch || case_ == QLatin1String("missing")) {
            QVERIFY(rows.empty());
            return;
        }
        // A refusal must leave the seeded 115 in place.
        if (!failure.isEmpty()) {
            QCOMPARE(rows.front()["balance"].toDouble(), std::optional<double>(115));
            return;
        }
        // Of the cases, just "paid" gets this far: the balance goes from 115 to 0 and paid from 0
        // to 1, while sync_version keeps the seeded 4.
        QCOMPARE(rows.front()["balance"].toDouble(), std::optional<double>(0));
        QCOMPARE(rows.front()["paid"].toInt64(), std::optional<std::int64_t>(1));
        QCOMPARE(rows.front()["sync_version"].toInt64(), std::optional<std::int64_t>(4));
    }
};

// Runs the tests on a core application without a GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSyncDebtorReturnRefresh)
#include "tst_sync_debtor_return_refresh.moc"
