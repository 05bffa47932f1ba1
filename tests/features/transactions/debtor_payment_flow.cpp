/*
 * Sets up one unpaid debtor sale on both the till's database and erp-sim, then runs payments on
 * account against it through the real workflow. The constructor writes the local rows,
 * synchronizes so that erp-sim knows the sale, and only then asks for the header id that command()
 * needs. The workflow reaches the repository and the refresh through scripted wrappers, which
 * count each call and may throw before passing it on. The counters and the database belong to the
 * flow, so they carry over when makeWorkflow() replaces the workflow. payRequests() and
 * localPayments() read the outcome on either side.
 */
#include "debtor_payment_flow.h"

#include "core/api/erp_http_client.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/transactions/returns_state.h"
#include "support/decimal.h"
#include "support/erp_sim_connection.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>

namespace valtora::test {

using namespace erpsim;

const std::string DebtorPaymentFlow::saleNo = "INV0302-000017";
const QString DebtorPaymentFlow::shiftNo = QStringLiteral("S0302-0001");
// Fixed, so each command() is the same payment again and a second hand-in acts as a retry.
const QString DebtorPaymentFlow::transactionUuid = QStringLiteral("6f1d2b3c-4a5e-4c3a-9e27-5d0c9a4e8b1f");

QCoro::Task<ExternalSyncState> ScriptedStatus::currentState()
{
    // Counted before the wait, so a test can see that the question has arrived while its answer is
    // still held.
    ++asked;
    // Waits for a signal emitted from now on. The state is read after it, so a change made while
    // the answer is held is the one returned.
    if (gate) co_await qCoro(gate, &HeldAnswerGate::opened);
    co_return state;
}

// The arguments are taken by value because the coroutine may suspend and must own them until then.
QCoro::Task<void> ScriptedStore::recordPostedPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt)
{
    ++calls;
    // Throws before the real store is touched, so a scripted failure writes nothing. With failures
    // = 2, the first two calls throw, the third records, and calls ends at 3.
    if (failures > 0) {
        --failures;
        throw std::runtime_error("scripted failure");
    }
    co_await real_.recordPostedPayment(std::move(command), std::move(receipt));
}

QCoro::Task<void> ScriptedRefresh::refreshAfterPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt)
{
    ++calls;
    // Fails ahead of the real refresh, with a counter separate from the store's, so a test can let
    // the record succeed and only the refresh fail.
    if (failures > 0) {
        --failures;
        throw std::runtime_error("scripted failure");
    }
    co_await real_.refreshAfterPayment(std::move(command), std::move(receipt));
}

namespace {

// A free function, so that its parameters are kept in the coroutine frame; the captures of a
// lambda coroutine would live only as long as the lambda object. The count rises even if the
// refresh then fails.
QCoro::Task<> refreshCustomerOf(EngineFixture* f, int* count, SyncTerminal terminal, qint64 customerId)
{
    ++*count;
    co_await f->tillSync().refreshCustomer(terminal, customerId);
}

} // namespace

DebtorPaymentFlow::DebtorPaymentFlow(HttpTimeouts timeouts)
{
    // The same debtor, with the same id, guid and balance, goes into the local database below, so
    // both sides start from 115.
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                         QJsonObject{{QStringLiteral("id"), qint64{debtorId}},
                                     {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                     {QStringLiteral("customer_no"), QStringLiteral("D000301")},
                                     {QStringLiteral("first_name"), QStringLiteral("Thabo")},
                                     {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                     {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                     {QStringLiteral("balance"), 115}});
    f.db.customer(debtorId, "cust-301", {{"balance", 115}, {"customer_no", "D000301"}});
    f.db.invoice(saleNo, "d1-h", {{"type", "DRS"}, {"status", "UNPAID"}, {"customer_id", debtorId}, {"balance", 115}});
    // 2 at 57.5 makes the 115 that the sale and the debtor owe.
    f.db.invoiceLine(saleNo, saleNo + "-1", "d1-l1", {{"quantity", 2}, {"price", 57.5}});
    f.db.shift(shiftNo.toStdString(), "shift-1", {{"id", shiftId}});
    f.db.exec("UPDATE branch_terminal SET use_debtor = 1, activated = 1 WHERE id = 7");
    // Must come after the local rows and before loadDebtorInvoices(), which can list the sale only
    // once it has been uploaded.
    await(f.sync().synchronize(f.identity, std::set<std::string>{}));
    f.wire.erp.debtorPayments().setTerminalNo(int(SyncStoreFixture::terminalNo));

    const std::shared_ptr<HttpClient> client =
        deviceSessionClient(f.wire.erp, QStringLiteral("rt-debtor-payments"), timeouts);
    // The code 4826 is the one command() sends as its authorisation code.
    f.wire.erp.returns().addSupervisor(QStringLiteral("4826"),
                                       ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {39}});
    gateway = std::make_unique<HttpDebtorPaymentGateway>(ErpApiClient(client));
    refreshGateway = std::make_unique<HttpDebtorPaymentGateway>(ErpApiClient(client));
    creditNotes = std::make_unique<HttpCreditNoteService>(ErpApiClient(client));
    repository = std::make_unique<SqliteLocalTransactionRepository>(f.db.database(), clock);
    realRefresh = repository->createDebtorPaymentRefresh(f.tillSync(), *creditNotes, *refreshGateway);
    const QList<DebtorInvoiceSummary> unpaid = await(gateway->loadDebtorInvoices(debtorId));
    // Checked before front(), which needs an entry; stopping here keeps a broken setup from
    // looking like a payment fault.
    if (unpaid.size() != 1) throw std::logic_error("erp-sim lists the sale not once");
    saleHeaderId = unpaid.front().invoiceHeaderId;
    // The wrappers keep references, so the repository and realRefresh must be made first and
    // outlive them.
    store = std::make_unique<ScriptedStore>(*repository);
    refresh = std::make_unique<ScriptedRefresh>(*realRefresh);
    makeWorkflow();
}

void DebtorPaymentFlow::makeWorkflow()
{
    // The callbacks point into this object, so it must stay where it is while the workflow or sync
    // can call them.
    EngineFixture* engine = &f;
    int* refreshes = &customerRefreshes;
    SqliteLocalTransactionRepository* transactions = repository.get();
    sync.onRefreshCustomer = [engine, refreshes](SyncTerminal terminal, qint64 customerId) {
        return refreshCustomerOf(engine, refreshes, terminal, customerId);
    };
    sync.onAfterUpload = [engine](SyncTerminal terminal, ScriptedTillSync::Action action) {
        return engine->tillSync().afterUpload(terminal, std::move(action));
    };
    // The readiness check goes straight to the repository, so failures scripted for the store
    // neither affect it nor are used up by it.
    workflow = std::make_unique<OnlineDebtorPaymentWorkflow>(
        [transactions](const TerminalRegistration& terminal, const LocalShift& shift, qint64 customerId) {
            transactions->requireDebtorPaymentReady(terminal, shift, customerId);
        },
        status, *store, *gateway, *refresh, sync);
}

DebtorPaymentCommand DebtorPaymentFlow::command() const
{
    DebtorPaymentCommand command;
    command.customerId = debtorId;
    command.allocations = {
        DebtorAllocation{saleHeaderId, dec("115"), QString::fromStdString(saleNo), SyncStoreFixture::branchId}};
    // The tenders add up to the allocation, 100 + 15 = 115; changing one side means changing the
    // other.
    for (const auto& [id, code, paid] : {std::tuple{1, "CA", "100"}, std::tuple{2, "CC", "15"}}) {
        LocalSalePayment tender;
        tender.payType = LocalPayType{.id = id, .code = QString::fromLatin1(code)};
        tender.amount = dec(paid);
        command.payments.append(tender);
    }
    command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                            .branchId = SyncStoreFixture::branchId,
                                            .terminalNo = SyncStoreFixture::terminalNo,
                                            .useDebtor = true};
    command.shift.id = shiftId;
    command.shift.shiftNo = shiftNo;
    command.transactionUuid = transactionUuid;
    command.authorisationCode = QStringLiteral("4826");
    command.paymentDate = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    command.currencyId = 1;
    command.rate = dec("1");
    return command;
}

// Counts in erp-sim's own journal, so the figure doesn't depend on what the till believes it sent.
int DebtorPaymentFlow::payRequests()
{
    return f.wire.erp.journal().count(Method::Post, HttpDebtorPaymentGateway::payPath);
}

// Leaves out deleted rows. Cash comes first, since 100 sorts ahead of 15, and the amount prints as
// "100", without decimals.
QStringList DebtorPaymentFlow::localPayments()
{
    QStringList rows;
    for (const auto& row : f.db.query("SELECT invoice_payment_no, amount, jparams FROM invoice_payment "
                                      "WHERE invoice_no = ? AND deleted_at IS NULL ORDER BY amount DESC",
                                      {saleNo})) {
        const QString metadata = QString::fromStdString(row.at(2).toText().value_or(""));
        // A plain text search, so the flag must be stored without a space after the colon. Missing
        // metadata reads as empty and gives "erp"; an unreadable amount shows as -1.
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(QString::fromStdString(row.at(0).toText().value_or("")))
                        .arg(row.at(1).toDouble().value_or(-1))
                        .arg(metadata.contains(QLatin1String("\"debtorReceiptMirror\":true")) ? "mirror" : "erp"));
    }
    return rows;
}

} // namespace valtora::test
