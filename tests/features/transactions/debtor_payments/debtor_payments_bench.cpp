/*
 * Joins the payment flow, a simulated card terminal, the money journal and an in-memory repository
 * into the parts a controller needs, and plays the tender dialog from a queue. The controller
 * calls the function from collect(), answer() takes the next scripted entry, and
 * captureScriptedTenders charges its cards through the journal, where kept() finds the evidence.
 * The parts refer to the bench's own members, so the bench must outlive the controller.
 */
#include "debtor_payments_bench.h"

#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "support/decimal.h"

#include <QMutexLocker>
#include <QUuid>

namespace valtora::test {

using namespace erpsim;

QCoro::Task<void> RecordingReprintPrinter::printJobs(QList<ReprintJob> jobs, ReprintLabels, std::optional<QString>)
{
    // Thrown before the append, so a failed print leaves nothing in printed; as this is a
    // coroutine, the caller meets the exception on awaiting the task.
    if (fails) throw ReprintException(ReprintFailure::printing);
    printed.append(jobs);
    co_return;
}

LocalPayType DebtorPaymentsBench::cash()
{
    return LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
}

LocalPayType DebtorPaymentsBench::card()
{
    return LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card")};
}

// Not among the pay types of makeDebtorPaymentsRepository, so the tender dialog is not offered it;
// a script can still hand it back.
LocalPayType DebtorPaymentsBench::creditNote()
{
    return LocalPayType{.id = 4, .code = QStringLiteral("CN"), .description = QStringLiteral("Credit note")};
}

DebtorPaymentsBench::DebtorPaymentsBench(HttpTimeouts timeouts) : flow(timeouts)
{
    // The simulator has to listen before its port is read for the client, and the client must
    // exist before the runner is given it.
    if (!terminalSim.listen()) throw std::runtime_error("card-terminal-sim did not listen");
    terminal = std::make_unique<KavoCardPaymentTerminal>(terminalSim.port(), std::chrono::milliseconds(5000),
                                                         std::chrono::milliseconds(5000));
    repository = makeDebtorPaymentsRepository();
    // The counter belongs to the bench, so ids run debtor-card-1, debtor-card-2 and on, without
    // repeating when a test rebuilds the controller over the same journal.
    cardOperations = std::make_unique<CardOperationRunner>(watched, *terminal, [this] {
        return QStringLiteral("debtor-card-%1").arg(++cardIds_);
    });
}

QList<PendingCardEvidence> DebtorPaymentsBench::kept()
{
    return evidence.held(flow.command().terminal.id);
}

// Call this again after flow.makeWorkflow(), as the parts name the workflow of the moment. The
// clock stands still, while each transaction id is new.
DebtorPaymentsControllerParts DebtorPaymentsBench::parts()
{
    const DebtorPaymentCommand sample = flow.command();
    return DebtorPaymentsControllerParts{
        .workflow = *flow.workflow,
        .salesRepository = *repository,
        .supervisors = *repository,
        .till = {
            .syncStatus = screenStatus ? *screenStatus : flow.status,
            .printer = printer,
            .journal = watched,
            .cardOperations = *cardOperations,
            .terminal = sample.terminal,
            .employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")},
            .shift = sample.shift,
            .transactionIdGenerator = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
            .now = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30)); },
        },
    };
}

DebtorTenderCapture DebtorPaymentsBench::collect()
{
    return [this](DebtorTenderRequest request) { return answer(std::move(request)); };
}

QCoro::Task<std::optional<QList<LocalSalePayment>>> DebtorPaymentsBench::answer(DebtorTenderRequest request)
{
    // Noted before the queue is looked at, so a cancelled dialog is counted too.
    tenderRequests.append(request);
    if (tenders.empty()) co_return std::nullopt;
    // Copied before the pop, which destroys the queue's entry. An entry without a list cancels
    // just as an empty queue does, whereas an empty list is an answer with no tenders.
    const std::optional<QList<ScriptedTender>> next = tenders.front();
    tenders.pop_front();
    if (!next) co_return std::nullopt;
    co_return co_await captureScriptedTenders(watched, *cardOperations, std::move(request), *next);
}

QCoro::Task<std::optional<QList<LocalSalePayment>>> captureScriptedTenders(MoneyJournal& journal,
                                                                           CardOperationRunner& cardOperations,
                                                                           DebtorTenderRequest request,
                                                                           QList<ScriptedTender> tenders)
{
    QList<LocalSalePayment> captured;
    for (const ScriptedTender& scripted : tenders) {
        LocalSalePayment tender;
        tender.payType = scripted.payType;
        tender.amount = dec(scripted.amount);
        if (scripted.creditNoteNo) {
            const QString number = QString::fromLatin1(scripted.creditNoteNo);
            tender.reference = number;
            tender.creditNote = ValidatedCreditNote{.number = number, .amount = tender.amount, .balance = tender.amount};
        }
        if (scripted.card) {
            const CardOperationResult charged = co_await chargeForRequest(
                journal, cardOperations, MoneyCommandKind::debtorPayment, request, tender.amount);
            // Nothing makes up the amount of a charge left out: a card of 115 declined before cash
            // of 115 leaves the cash alone.
            if (!charged.approved() || !charged.evidence) continue;
            tender.cardCaptureMode = CardCaptureMode::terminal;
            tender.reference = charged.operation.terminalTransactionId;
            tender.cardEvidence = charged.evidence;
        }
        captured.append(tender);
    }
    co_return captured;
}

// The total equals the balance, so nothing counts as paid yet; the debtor's own balance is not
// raised.
void DebtorPaymentsBench::addErpInvoice(qint64 id, const QString& invoiceNo, double balance)
{
    ErpSimStore& store = flow.f.wire.erp.store();
    QMutexLocker lock(&store.mutex);
    store.tables.put(invoicetables::header, QStringLiteral("extra-") + invoiceNo,
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("invoice_no"), invoiceNo},
                      {QStringLiteral("type"), QStringLiteral("DRS")},
                      {QStringLiteral("date"), QStringLiteral("2026-12-10 10:00:00")},
                      {QStringLiteral("branch_id"), qint64{SyncStoreFixture::branchId}},
                      {QStringLiteral("customer_id"), DebtorPaymentFlow::debtorId},
                      {QStringLiteral("total_at"), balance},
                      {QStringLiteral("balance"), balance}});
}

void DebtorPaymentsBench::settleSaleElsewhere()
{
    ErpSimStore& store = flow.f.wire.erp.store();
    QMutexLocker lock(&store.mutex);
    for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
        if (row.payload.value(QStringLiteral("invoice_no")).toString() !=
            QString::fromStdString(DebtorPaymentFlow::saleNo))
            continue;
        // Only the balance changes in this copy, which goes back under the same guid; the till's
        // own database is not touched.
        QJsonObject settled = row.payload;
        settled.insert(QStringLiteral("balance"), 0);
        store.tables.put(invoicetables::header, row.guid, settled);
    }
}

// Lists requests, not money given back: a refund of 65.00 declined and then repeated appears
// twice.
QStringList DebtorPaymentsBench::cardRefunds() const
{
    QStringList refunds;
    for (const CardTerminalSimRequest& request : terminalSim.requests())
        if (request.transactionType == QLatin1String("REFUND")) refunds.append(request.amount);
    return refunds;
}

} // namespace valtora::test
