/*
 * Sends card charges and refunds to the payment terminal and records in the money journal what
 * became of each. An operation is written to the journal before it is sent; its answer, or the
 * lack of one, is then stored as its state. When the answer is lost, settle() asks the terminal by
 * transaction id, and holds the operation for a supervisor if that does not decide it. Each
 * exchange runs in a relay task that shares a TerminalWait with the waiting coroutine, so
 * stopWaiting() can end the wait without ending the exchange.
 */
#include "money/application/card_operation_runner.h"

#include "money/domain/card_payment_terminal.h"
#include "money/domain/card_terminal_exception.h"
#include "money/domain/money_journal.h"

#include <QLoggingCategory>

#include <coroutine>
#include <exception>
#include <utility>

namespace valtora {

// The answer of one exchange, or its end: the exchange's task keeps it alive while it runs, the
// runner while it waits, so either may go first.
struct CardOperationRunner::TerminalWait {
    // Empty at the end of the wait means that no answer arrived, whether through failure or
    // because the wait was stopped.
    std::optional<CardPaymentEvidence> evidence;
    bool over = false;
    bool stopped = false;
    std::coroutine_handle<> waiter;

    // Ends the wait once; later calls do nothing. over is set before resuming because resume()
    // runs the waiting coroutine at once, inside this call. The handle is empty if the exchange
    // finished before anybody waited, and await_ready then sees over and does not suspend.
    void finish()
    {
        if (over) return;
        over = true;
        if (auto resumed = std::exchange(waiter, {})) resumed.resume();
    }

    struct Awaiter {
        TerminalWait* wait;
        bool await_ready() const noexcept { return wait->over; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { wait->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

namespace {

Q_LOGGING_CATEGORY(cardOperations, "valtora_pos.money.card_operations")

bool hasHost(const std::optional<QString>& host)
{
    return host && !host->trimmed().isEmpty();
}

// Anything the terminal answers other than approved counts as declined, so this is for a received
// answer only, never for a missing one.
CardOperationState stateOf(const CardPaymentEvidence& evidence)
{
    return evidence.approved() ? CardOperationState::approved : CardOperationState::declined;
}

// Runs the exchange to its end and hands its answer to the wait, unless the wait was stopped.
QCoro::Task<> relay(QCoro::Task<CardPaymentEvidence> exchange, std::shared_ptr<CardOperationRunner::TerminalWait> wait)
{
    std::optional<CardPaymentEvidence> evidence;
    try {
        evidence = co_await std::move(exchange);
    } catch (const CardTerminalException&) {
        // A lost answer; the caller settles it.
    } catch (const std::exception& error) {
        qCWarning(cardOperations) << "The card terminal's exchange failed:" << error.what();
    } catch (...) {
        qCWarning(cardOperations) << "The card terminal's exchange failed.";
    }
    if (wait->over) {
        if (evidence) qCInfo(cardOperations) << "The card terminal answered after the cashier stopped waiting.";
        co_return;
    }
    // Stored before finish(), which immediately resumes the coroutine that reads it.
    wait->evidence = std::move(evidence);
    wait->finish();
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
    // Checked before an id is made or anything is journalled, so a charge that cannot be sent
    // leaves no open operation behind.
    if (!hasHost(host)) throw CardOperationNotSentException();
    CardOperation operation;
    operation.terminalTransactionId = cardTerminalTransactionId(newTransactionId_());
    operation.commandKey = commandKey;
    operation.kind = kind;
    operation.amount = amount;
    operation.reverses = reverses;
    co_return co_await send(std::move(operation), *host);
}

// Like run(), but under an id the caller supplies, so an operation can be sent again under the id
// it had before.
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

// Covers a payment whose answer is lost and the status query that follows: limits of 60 s and 10 s
// would give 70 s.
std::chrono::milliseconds CardOperationRunner::longestWait() const
{
    return terminal_.paymentTimeLimit() + terminal_.statusQueryTimeLimit();
}

void CardOperationRunner::stopWaiting()
{
    // waiting_ does not keep the wait alive, so the lock fails once the exchange and its waiter
    // are both finished.
    const std::shared_ptr<TerminalWait> wait = waiting_.lock();
    if (!wait || wait->over) return;
    // Set before finish(), because answerOf() resumes inside that call and reads it.
    wait->stopped = true;
    wait->finish();
}

QCoro::Task<CardOperationRunner::TerminalAnswer> CardOperationRunner::answerOf(QCoro::Task<CardPaymentEvidence> exchange)
{
    auto wait = std::make_shared<TerminalWait>();
    waiting_ = wait;
    // Detached: once the wait is stopped, the exchange still runs to its time-out and closes its
    // connection, and what it brings is dropped.
    QCoro::Task<> running = relay(std::move(exchange), wait);
    // The shared pointer in this frame keeps the wait alive while the raw pointer is in use.
    co_await TerminalWait::Awaiter{wait.get()};
    co_return TerminalAnswer{std::move(wait->evidence), wait->stopped};
}

QCoro::Task<CardOperationResult> CardOperationRunner::send(CardOperation operation, QString host)
{
    // Durable before anything is sent: after a crash from here on, the id is there to ask about.
    co_await journal_.writeCardOperation(operation);
    // As the journal holds it, with the command's terminal and shift (and, for a second attempt,
    // the mark of the earlier decline).
    if (auto written = co_await journal_.cardOperation(operation.terminalTransactionId)) operation = *written;

    // Anything that is not a purchase is sent as a refund, with its own transaction id.
    const TerminalAnswer answer = co_await answerOf(
        operation.kind == CardOperationKind::purchase
            ? terminal_.purchase(operation.amount, host, operation.terminalTransactionId)
            : terminal_.refund(operation.amount, host, operation.terminalTransactionId));
    const std::optional<CardPaymentEvidence>& evidence = answer.evidence;
    if (evidence) {
        operation.state = stateOf(*evidence);
        operation.terminalAnswer = evidence->rawResponse;
        // Written to the journal before the result is handed back, so an approval the caller
        // learns of is already recorded.
        co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                                operation.terminalAnswer);
        co_return CardOperationResult{operation, evidence};
    }
    // Recorded before the status query, so the journal shows the open outcome even if the process
    // ends during that query.
    operation.state = CardOperationState::unknown;
    co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                            operation.terminalAnswer);
    if (answer.stopped) {
        qCWarning(cardOperations) << "The cashier stopped waiting for card operation" << operation.terminalTransactionId
                                  << "; the terminal is asked about it at the next attempt.";
        co_return CardOperationResult{operation, std::nullopt, true};
    }
    qCWarning(cardOperations) << "The answer to card operation" << operation.terminalTransactionId
                              << "was lost; the terminal is asked about it.";
    co_return co_await settle(operation, host);
}

QCoro::Task<CardOperationResult> CardOperationRunner::settle(CardOperation operation, std::optional<QString> host)
{
    // A settled operation is returned without contacting the terminal, and therefore without
    // evidence even when it was approved.
    if (isSettled(operation.state)) co_return CardOperationResult{operation, std::nullopt};
    std::optional<CardPaymentEvidence> evidence;
    // Without a host there is nobody to ask; the evidence stays empty and the operation goes to
    // the supervisor below.
    if (hasHost(host)) {
        const TerminalAnswer answer = co_await answerOf(terminal_.queryStatus(*host, operation.terminalTransactionId));
        // Stopped: nobody knows more than before, and a supervisor is not asked on a guess.
        if (answer.stopped) co_return CardOperationResult{operation, std::nullopt, true};
        evidence = answer.evidence;
        if (!evidence)
            qCWarning(cardOperations) << "The card terminal could not say what became of operation"
                                      << operation.terminalTransactionId << "; it is held for a supervisor.";
    }
    // An operation not settled carries an answer only when it was sent again after a decline: a
    // declined status answer may then be the first attempt's, and only a supervisor can tell.
    const bool sentAgain = !operation.terminalAnswer.isEmpty();
    // An approval is accepted in every case, a decline only if the operation was not sent again.
    // No answer, or a decline after a second sending, leads to the supervisor.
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

// Only asks for the terminal's record of the operation: the journal is not changed, and a failure
// of the query passes to the caller.
QCoro::Task<CardPaymentEvidence> CardOperationRunner::evidenceOf(CardOperation approved, std::optional<QString> host)
{
    if (!hasHost(host)) throw CardOperationNotSentException();
    co_return co_await terminal_.queryStatus(*host, approved.terminalTransactionId);
}

QCoro::Task<CardOperation> CardOperationRunner::settleBySupervisor(CardOperation operation, bool approved)
{
    operation.state = approved ? CardOperationState::approved : CardOperationState::declined;
    // Keeps the terminal's earlier answer as it was and changes only the state.
    co_await journal_.setCardOperationState(operation.terminalTransactionId, operation.state,
                                            operation.terminalAnswer);
    co_return operation;
}

// Refunds a charge under its command without refunding it twice: the journal is searched for a
// reversal of this charge before a new one is sent.
QCoro::Task<CardOperationResult> CardOperationRunner::reverse(CardOperation charge, std::optional<QString> host)
{
    const MoneyJournalContents contents = co_await journal_.open(charge.terminalId);
    for (const CardOperation& earlier : contents.operationsOf(charge.commandKey)) {
        if (earlier.kind != CardOperationKind::reversal || earlier.reverses != charge.terminalTransactionId) continue;
        // The refund has already gone through, so that record is the answer and the terminal is
        // not contacted.
        if (earlier.state == CardOperationState::approved) co_return CardOperationResult{earlier, std::nullopt};
        // An open reversal is asked about and its outcome returned, whatever it is. A declined one
        // is passed over, so a new refund for the full amount follows if no other reversal is
        // found.
        if (earlier.state != CardOperationState::declined) co_return co_await settle(earlier, host);
    }
    co_return co_await run(charge.commandKey, CardOperationKind::reversal, charge.amount, charge.terminalTransactionId,
                           host);
}

} // namespace valtora
