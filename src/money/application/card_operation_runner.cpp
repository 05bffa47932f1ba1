#include "money/application/card_operation_runner.h"

#include "money/domain/card_payment_terminal.h"
#include "money/domain/card_terminal_exception.h"
#include "money/domain/money_journal.h"

#include <QLoggingCategory>

namespace valtora {

namespace {

Q_LOGGING_CATEGORY(cardOperations, "valtora_pos.money.card_operations")

bool hasHost(const std::optional<QString>& host)
{
    return host && !host->trimmed().isEmpty();
}

CardOperationState stateOf(const CardPaymentEvidence& evidence)
{
    return evidence.approved() ? CardOperationState::approved : CardOperationState::declined;
}

} // namespace

CardOperationRunner::CardOperationRunner(MoneyJournal& journal, const CardPaymentTerminal& terminal,
                                         TransactionIdSource newTransactionId)
    : journal_(journal), terminal_(terminal), newTransactionId_(std::move(newTransactionId))
{
}

QCoro::Task<CardOperationResult> CardOperationRunner::run(QString commandKey, CardOperationKind kind, Decimal amount,
                                                          std::optional<QString> reverses,
                                                          std::optional<QString> host)
{
    if (!hasHost(host)) throw CardOperationNotSentException();
    CardOperation operation;
    operation.terminalTransactionId = cardTerminalTransactionId(newTransactionId_());
    operation.commandKey = commandKey;
    operation.kind = kind;
    operation.amount = amount;
    operation.reverses = reverses;
    co_return co_await send(std::move(operation), *host);
}

QCoro::Task<CardOperationResult> CardOperationRunner::runUnder(QString terminalTransactionId, QString commandKey,
                                                               CardOperationKind kind, Decimal amount,
                                                               std::optional<QString> reverses,
                                                               std::optional<QString> host)
{
    if (!hasHost(host)) throw CardOperationNotSentException();
    CardOperation operation;
    operation.terminalTransactionId = cardTerminalTransactionId(terminalTransactionId);
    operation.commandKey = commandKey;
    operation.kind = kind;
    operation.amount = amount;
    operation.reverses = reverses;
    co_return co_await send(std::move(operation), *host);
}

QCoro::Task<CardOperationResult> CardOperationRunner::send(CardOperation operation, QString host)
{
    // Durable before anything is sent: after a crash from here on, the id is there to ask about.
    co_await journal_.writeCardOperation(operation);
    // As the journal holds it, with the command's terminal and shift (and, for a second attempt,
    // the mark of the earlier decline).
    if (auto written = co_await journal_.cardOperation(operation.terminalTransactionId)) operation = *written;

    std::optional<CardPaymentEvidence> evidence;
    try {
        if (operation.kind == CardOperationKind::purchase) {
            evidence = co_await terminal_.purchase(operation.amount, host, operation.terminalTransactionId);
        } else {
            evidence = co_await terminal_.refund(operation.amount, host, operation.terminalTransactionId);
        }
    } catch (const CardTerminalException&) {
        qCWarning(cardOperations) << "The answer to card operation" << operation.terminalTransactionId
                                  << "was lost; the terminal is asked about it.";
    }
    if (evidence) {
        operation.state = stateOf(*evidence);
        operation.terminalAnswer = evidence->rawResponse;
        co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                                operation.terminalAnswer);
        co_return CardOperationResult{operation, evidence};
    }
    operation.state = CardOperationState::unknown;
    co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                            operation.terminalAnswer);
    co_return co_await settle(operation, host);
}

QCoro::Task<CardOperationResult> CardOperationRunner::settle(CardOperation operation, std::optional<QString> host)
{
    if (isSettled(operation.state)) co_return CardOperationResult{operation, std::nullopt};
    std::optional<CardPaymentEvidence> evidence;
    if (hasHost(host)) {
        try {
            evidence = co_await terminal_.queryStatus(*host, operation.terminalTransactionId);
        } catch (const CardTerminalException&) {
            qCWarning(cardOperations) << "The card terminal could not say what became of operation"
                                      << operation.terminalTransactionId << "; it is held for a supervisor.";
        }
    }
    // An operation not settled carries an answer only when it was sent again after a decline: a
    // declined status answer may then be the first attempt's, and only a supervisor can tell.
    const bool sentAgain = !operation.terminalAnswer.isEmpty();
    if (evidence && !(sentAgain && !evidence->approved())) {
        operation.state = stateOf(*evidence);
        operation.terminalAnswer = evidence->rawResponse;
    } else {
        if (evidence)
            qCWarning(cardOperations) << "Card operation" << operation.terminalTransactionId
                                      << "was sent again after a decline and the terminal answers declined;"
                                         " it is held for a supervisor.";
        operation.state = CardOperationState::heldForSupervisor;
    }
    co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                            operation.terminalAnswer);
    co_return CardOperationResult{operation, evidence};
}

QCoro::Task<CardPaymentEvidence> CardOperationRunner::evidenceOf(CardOperation approved, std::optional<QString> host)
{
    if (!hasHost(host)) throw CardOperationNotSentException();
    co_return co_await terminal_.queryStatus(*host, approved.terminalTransactionId);
}

QCoro::Task<CardOperation> CardOperationRunner::settleBySupervisor(CardOperation operation, bool approved)
{
    operation.state = approved ? CardOperationState::approved : CardOperationState::declined;
    co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                            operation.terminalAnswer);
    co_return operation;
}

QCoro::Task<CardOperationResult> CardOperationRunner::reverse(CardOperation charge, std::optional<QString> host)
{
    const MoneyJournalContents contents = co_await journal_.open(charge.terminalId);
    for (const CardOperation& earlier : contents.operationsOf(charge.commandKey)) {
        if (earlier.kind != CardOperationKind::reversal || earlier.reverses != charge.terminalTransactionId) continue;
        if (earlier.state == CardOperationState::approved) co_return CardOperationResult{earlier, std::nullopt};
        if (earlier.state != CardOperationState::declined) co_return co_await settle(earlier, host);
    }
    co_return co_await run(charge.commandKey, CardOperationKind::reversal, charge.amount, charge.terminalTransactionId,
                           host);
}

} // namespace valtora
