/*
 * Runs the card purchases and refunds of a sale through the money journal, so that money a card
 * terminal may have moved is found again after a lost answer or a restart. A purchase or refund
 * first prepares the sale's money command, then settles an earlier doubtful operation before
 * anything new is sent. unaccounted compares the journal with the sale's tenders and reports what
 * does not match. The command is closed only once the journal's operations allow it, either when
 * the sale ends (finish) or later for sales no longer on the screen (finishLeftSales).
 */
#include "features/sales/application/sale_card_journal.h"

#include "core/support/logging.h"
#include "features/sales/application/card_tender_references.h"
#include "money/domain/card_payment_terminal.h"
#include "money/domain/card_terminal_transaction_id.h"
#include "money/domain/money_journal.h"

#include <QList>

#include <algorithm>

namespace valtora {

namespace {

// The tender's evidence for money the journal holds as approved but whose evidence is gone: the
// id it was approved under, and the terminal's answer as kept.
CardPaymentEvidence keptEvidence(const CardOperation& operation)
{
    CardPaymentEvidence evidence;
    evidence.transactionId = operation.terminalTransactionId;
    // Written as a constant because outcomeOf calls this only for an approved result.
    evidence.isoResponseCode = QStringLiteral("00");
    evidence.rawResponse = operation.terminalAnswer;
    return evidence;
}

// Prefers the evidence that came with the result and rebuilds it from the journal only for an
// approval without any. A declined or unsettled result without evidence keeps it empty but for the
// id.
SaleCardOutcome outcomeOf(const CardOperationResult& result)
{
    SaleCardOutcome outcome;
    outcome.operation = result.operation;
    if (result.evidence) {
        outcome.evidence = *result.evidence;
    } else if (result.approved()) {
        outcome.evidence = keptEvidence(result.operation);
    }
    // Gives the caller an id to name the operation by, even when the terminal gave no answer.
    if (outcome.evidence.transactionId.isEmpty())
        outcome.evidence.transactionId = result.operation.terminalTransactionId;
    return outcome;
}

// Whether the purchase's money went back: only an approved reversal counts. If purchase A has a
// declined reversal and an unsettled one, A is still not reversed.
bool reversedIn(const QList<CardOperation>& operations, const QString& purchaseId)
{
    return std::any_of(operations.begin(), operations.end(), [&purchaseId](const CardOperation& o) {
        return o.kind != CardOperationKind::purchase && o.reverses == purchaseId && o.state == CardOperationState::approved;
    });
}

} // namespace

SaleCardJournal::SaleCardJournal(MoneyJournal& journal, const CardPaymentTerminal& terminal, qint64 terminalId,
                                 QString shiftNo)
    : journal_(journal), terminalId_(terminalId), shiftNo_(std::move(shiftNo)),
      // Every operation of a sale goes under an id made from the sale's UUID (runUnder).
      runner_(journal, terminal, [] { return QString(); })
{
}

// Comes before the card operations in purchase and refund, so a sale with several cards prepares
// its command repeatedly under the same key, its UUID.
QCoro::Task<> SaleCardJournal::open(const QString& saleUuid)
{
    MoneyCommand command;
    command.kind = MoneyCommandKind::sale;
    command.key = saleUuid;
    command.terminalId = terminalId_;
    command.shiftNo = shiftNo_;
    command.state = MoneyCommandState::cardOperations;
    co_await journal_.prepare(command);
}

// Sends a new purchase only when no earlier one of this sale is in doubt. The parameters are taken
// by value because they must survive the suspensions.
QCoro::Task<SaleCardOutcome> SaleCardJournal::purchase(QString saleUuid, Decimal amount, QString host,
                                                       int heldTenders, QSet<QString> tenderIds,
                                                       QSet<QString> approvedIds)
{
    co_await open(saleUuid);
    const QList<CardOperation> operations = (co_await journal_.open(terminalId_)).operationsOf(saleUuid);
    // Ids the new purchase must not use: those approved in this session, those on tenders and,
    // from the loop, those of earlier purchases not recorded as declined.
    QSet<QString> taken = approvedIds;
    taken.unite(tenderIds);
    for (const CardOperation& earlier : operations) {
        if (earlier.kind != CardOperationKind::purchase) continue;
        if (earlier.state != CardOperationState::declined) taken.insert(earlier.terminalTransactionId);
        if (tenderIds.contains(earlier.terminalTransactionId) || earlier.state == CardOperationState::declined) continue;
        // Approved and already refunded: no money is left to recover.
        if (earlier.state == CardOperationState::approved && reversedIn(operations, earlier.terminalTransactionId))
            continue;
        // Money an earlier attempt may have taken: settled first, on its own id.
        const CardOperationResult settled = co_await runner_.settle(earlier, host);
        // Declined after all, so the search goes on. Its id stays in `taken`, where it was put
        // before the terminal was asked.
        if (settled.operation.state == CardOperationState::declined) continue;
        if (!settled.approved())
            qCWarning(logging::localSales) << "An earlier card purchase of the sale is still not accounted for:"
                                           << earlier.terminalTransactionId;
        // The earlier purchase is the answer and nothing new is sent. If 80.00 is asked for while
        // an earlier 50.00 turns out approved, the outcome is the 50.00 operation, so the caller
        // must take the amount from the outcome.
        co_return outcomeOf(settled);
    }
    const QString id = cardTerminalTransactionId(card_tender::nextPaymentTransactionId(saleUuid, heldTenders, taken));
    co_return outcomeOf(
        co_await runner_.runUnder(id, saleUuid, CardOperationKind::purchase, amount, std::nullopt, host));
}

// Returns the first mismatch in the journal's order, or nothing when tenders and journal agree.
QCoro::Task<std::optional<CardOperation>> SaleCardJournal::unaccounted(QString saleUuid, QSet<QString> tenderIds)
{
    const QList<CardOperation> operations = (co_await journal_.open(terminalId_)).operationsOf(saleUuid);
    for (const CardOperation& operation : operations) {
        if (!isSettled(operation.state)) co_return operation;
        if (operation.state != CardOperationState::approved) continue;
        const bool purchase = operation.kind == CardOperationKind::purchase;
        // The customer paid, but no tender shows it and no approved reversal returned it.
        if (purchase && !tenderIds.contains(operation.terminalTransactionId) &&
            !reversedIn(operations, operation.terminalTransactionId))
            co_return operation;
        // The opposite case: the money went back, yet the refunded purchase still counts as a
        // tender.
        if (!purchase && operation.reverses && tenderIds.contains(*operation.reverses)) co_return operation;
    }
    co_return std::nullopt;
}

// Asks the terminal once more first; its answer wins, and the supervisor's word is used only if
// the operation is still unsettled.
QCoro::Task<CardOperation> SaleCardJournal::settleBySupervisor(CardOperation operation, bool approved,
                                                                std::optional<QString> host)
{
    const CardOperationResult asked = co_await runner_.settle(std::move(operation), host);
    if (isSettled(asked.operation.state)) co_return asked.operation;
    co_return co_await runner_.settleBySupervisor(asked.operation, approved);
}

QCoro::Task<SaleCardOutcome> SaleCardJournal::refund(QString saleUuid, QString purchaseId, Decimal amount,
                                                     QString host)
{
    co_await open(saleUuid);
    // Derived from the purchase's id alone, so a repeated refund finds the earlier attempt instead
    // of paying back twice.
    const QString id = cardTerminalTransactionId(card_tender::refundTransactionId(purchaseId));
    if (const auto earlier = co_await journal_.cardOperation(id)) {
        // Already refunded: answered from the journal, without the terminal.
        if (earlier->state == CardOperationState::approved) co_return outcomeOf(CardOperationResult{*earlier, {}});
        if (!isSettled(earlier->state)) {
            const CardOperationResult settled = co_await runner_.settle(*earlier, host);
            if (settled.operation.state != CardOperationState::declined) co_return outcomeOf(settled);
        }
    }
    // Reached when there was no earlier attempt or it was declined; a retry runs under the same
    // id.
    co_return outcomeOf(
        co_await runner_.runUnder(id, saleUuid, CardOperationKind::reversal, amount, purchaseId, host));
}

QCoro::Task<> SaleCardJournal::finish(QString saleUuid, QSet<QString> carriedIds)
{
    co_await finishSale(&journal_, terminalId_, std::move(saleUuid), std::move(carriedIds));
}

// Tries to close the commands of all sales but the current one, and returns the first unrecorded
// sale whose command stays open.
QCoro::Task<std::optional<QString>>
SaleCardJournal::finishLeftSales(QString currentUuid, std::function<QCoro::Task<bool>(QString)> isRecorded)
{
    std::optional<QString> unrecorded;
    try {
        const MoneyJournalContents open = co_await journal_.open(terminalId_);
        for (const MoneyCommand& command : open.commands) {
            if (command.kind != MoneyCommandKind::sale || command.key == currentUuid) continue;
            QSet<QString> carried;
            const bool recorded = co_await isRecorded(command.key);
            // A recorded sale's approved purchases count as carried by its tenders, so only an
            // unsettled operation can keep its command open. For an unrecorded sale the set stays
            // empty, and an approved purchase without a reversal holds it open.
            if (recorded) {
                for (const CardOperation& operation : open.operationsOf(command.key))
                    if (operation.kind == CardOperationKind::purchase &&
                        operation.state == CardOperationState::approved)
                        carried.insert(operation.terminalTransactionId);
            }
            qCInfo(logging::localSales).noquote()
                << "The sale" << command.key
                << "is no longer on the screen; its money command ends if its card money allows.";
            co_await finishSale(&journal_, terminalId_, command.key, carried);
            // Only the first such sale is reported, but the loop still tries to close the rest.
            if (recorded || unrecorded) continue;
            // Read again because finishSale does not report whether it closed the command.
            const std::optional<MoneyCommand> after = co_await journal_.command(command.key);
            if (after && isOpen(after->state)) unrecorded = command.key;
        }
    } catch (const std::exception& e) {
        // A failure ends the loop; a sale found before it is still returned.
        qCCritical(logging::localSales).noquote() << "The money commands of ended sales could not be read:" << e.what();
    }
    co_return unrecorded;
}

// Failures are logged, not thrown, and leave the command open for a later finishLeftSales.
QCoro::Task<> SaleCardJournal::finishSale(MoneyJournal* journal, qint64 terminalId, QString saleUuid,
                                          QSet<QString> carriedIds)
{
    try {
        const std::optional<MoneyCommand> command = co_await journal->command(saleUuid);
        // Nothing to close: the sale has no command, or it has already ended.
        if (!command || !isOpen(command->state)) co_return;
        const QList<CardOperation> operations = (co_await journal->open(terminalId)).operationsOf(saleUuid);
        for (const CardOperation& operation : operations) {
            const bool unsettled = !isSettled(operation.state);
            const bool untendered = operation.kind == CardOperationKind::purchase &&
                                    operation.state == CardOperationState::approved &&
                                    !carriedIds.contains(operation.terminalTransactionId) &&
                                    !reversedIn(operations, operation.terminalTransactionId);
            if (unsettled || untendered) {
                qCCritical(logging::localSales).noquote()
                    << "The sale" << saleUuid << "ended while card operation" << operation.terminalTransactionId
                    << "of" << QString::fromStdString(operation.amount.toString()) << "is" << toText(operation.state)
                    << (untendered ? "and on no tender" : "") << "; its money command stays open.";
                // One doubtful operation is enough to keep the whole command open.
                co_return;
            }
        }
        co_await journal->setState(saleUuid, MoneyCommandState::done);
    } catch (const std::exception& e) {
        qCCritical(logging::localSales).noquote()
            << "The sale's money command could not be closed in the journal:" << saleUuid << e.what();
    }
}

} // namespace valtora
