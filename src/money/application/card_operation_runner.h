#pragma once

// Every card operation of a money command goes through here: it is written to the journal under
// its own terminal transaction id before it is sent, and an answer lost on the way (a time-out, a
// dropped connection) is settled by asking the terminal about that same id, never by sending
// again under a new one. Where the terminal cannot say, the operation is held for a supervisor,
// who checks the terminal's own journal and says which it was.

#include "money/domain/card_operation.h"
#include "money/domain/card_payment_evidence.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace valtora {

class CardPaymentTerminal;
class MoneyJournal;

// The operation was not sent: the terminal has no address. Nothing was written.
class CardOperationNotSentException final : public std::runtime_error {
public:
    CardOperationNotSentException() : std::runtime_error("The card operation was not sent: no card terminal.") {}
};

// An operation as the journal now holds it, with the terminal's evidence when it answered.
struct CardOperationResult {
    CardOperation operation;
    std::optional<CardPaymentEvidence> evidence;
    // The cashier stopped waiting for the terminal (stopWaiting): the operation stays unsettled in
    // the journal, to be asked about again.
    bool waitStopped = false;

    bool approved() const { return operation.state == CardOperationState::approved; }
};

class CardOperationRunner {
public:
    using TransactionIdSource = std::function<QString()>;

    // The journal and the terminal are borrowed and must outlive the runner; `newTransactionId`
    // gives a fresh id for each operation (kept in the form the terminal knows it by).
    CardOperationRunner(MoneyJournal& journal, const CardPaymentTerminal& terminal, TransactionIdSource newTransactionId);

    // Writes a new operation of the open command, sends it to the terminal at `host` and answers
    // it settled (approved or declined) or heldForSupervisor. A journal failure before the send
    // passes on with nothing sent.
    QCoro::Task<CardOperationResult> run(QString commandKey, CardOperationKind kind, Decimal amount,
                                         std::optional<QString> reverses, std::optional<QString> host);

    // run() under an id the caller chose rather than a fresh one: the sale screen's ids, made from
    // the sale's UUID. The journal refuses an id it already holds, except a declined operation of a
    // sale sent again (MoneyJournal::writeCardOperation).
    QCoro::Task<CardOperationResult> runUnder(QString terminalTransactionId, QString commandKey,
                                              CardOperationKind kind, Decimal amount,
                                              std::optional<QString> reverses, std::optional<QString> host);

    // Asks the terminal about an operation whose answer was lost (pending, unknown or held); a
    // settled one is answered as it is, with nothing asked. An operation sent again after a decline
    // (it still carries the decline's answer) is held for a supervisor when the terminal answers
    // declined: the terminal's journal may hold the first attempt under that id, not the second.
    QCoro::Task<CardOperationResult> settle(CardOperation operation, std::optional<QString> host);

    // The terminal's evidence of an operation the journal holds approved, asked again through the
    // status query: nothing that moves money is sent. Throws CardOperationNotSentException without
    // a host, and CardTerminalException when the terminal cannot answer.
    QCoro::Task<CardPaymentEvidence> evidenceOf(CardOperation approved, std::optional<QString> host);

    // A supervisor's word on a held operation, after checking the terminal's own journal.
    QCoro::Task<CardOperation> settleBySupervisor(CardOperation operation, bool approved);

    // Gives an approved purchase back on the terminal, once: a reversal of it that the journal
    // already holds is answered (approved) or settled by the status query (lost answer) instead
    // of sending another; only after a declined one is a new reversal sent, under a new id.
    QCoro::Task<CardOperationResult> reverse(CardOperation charge, std::optional<QString> host);

    // The longest run() waits on a silent terminal before it holds the operation for a supervisor:
    // the purchase or refund with its status query on the same connection, then one more status
    // query.
    std::chrono::milliseconds longestWait() const;

    // Stops waiting for the terminal's answer to the exchange under way (the latest, when several
    // run): its run(), runUnder() or settle() answers at once with waitStopped, the operation left
    // unknown in the journal, never held for a supervisor on a guess. The exchange itself ends on
    // its own time-out and its answer is dropped: the next attempt asks the terminal about the
    // same id. Nothing happens when no exchange waits.
    void stopWaiting();

    struct TerminalWait; // one exchange with the terminal that may be stopped

private:
    struct TerminalAnswer {
        std::optional<CardPaymentEvidence> evidence;
        bool stopped = false;
    };

    // Writes the operation, sends it and settles a lost answer.
    QCoro::Task<CardOperationResult> send(CardOperation operation, QString host);
    // Waits for the exchange's answer, until it ends or the wait is stopped.
    QCoro::Task<TerminalAnswer> answerOf(QCoro::Task<CardPaymentEvidence> exchange);

    MoneyJournal& journal_;
    const CardPaymentTerminal& terminal_;
    TransactionIdSource newTransactionId_;
    std::weak_ptr<TerminalWait> waiting_;
};

} // namespace valtora
