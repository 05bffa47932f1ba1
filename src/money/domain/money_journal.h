#pragma once

// The port of the money journal: the till's money commands and card operations, durable before
// anything leaves the till.

#include "money/domain/card_operation.h"
#include "money/domain/money_command.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// A journal row that could not be read back. It is kept as it is, never deleted: the money it
// records is real, so it is shown as held money to check and holds the till like an open command.
struct UnreadableJournalRow {
    enum class Table { command, cardOperation };
    Table table = Table::command;
    // The command's key, and for a card operation its terminal transaction id, as far as readable.
    QString commandKey;
    QString terminalTransactionId;
    // The column that could not be read.
    QString column;

    friend bool operator==(const UnreadableJournalRow&, const UnreadableJournalRow&) = default;
};

// What is open in the journal of one terminal: every command not yet done or released, every card
// operation of those commands and every card operation not settled whatever its command, oldest
// first, and the rows set aside as unreadable.
struct MoneyJournalContents {
    QList<MoneyCommand> commands;
    QList<CardOperation> cardOperations;
    QList<UnreadableJournalRow> unreadable;

    // Whether anything holds the till: an open command, an unsettled operation or an unreadable row.
    bool holdsMoney() const;
    QList<CardOperation> operationsOf(const QString& commandKey) const;

    friend bool operator==(const MoneyJournalContents&, const MoneyJournalContents&) = default;
};

// A card refund a release recorded as paid out, with what its slip names of its command.
struct PaidOutCardMoney {
    // An approved refund with its paidOut.
    CardOperation refund;
    MoneyCommandKind commandKind = MoneyCommandKind::normalReturn;
    // The command's reference: the invoice returned or the lay-by refunded.
    QString commandReference;
    // Why the command was released; empty until its release is written.
    QString releaseReason;

    friend bool operator==(const PaidOutCardMoney&, const PaidOutCardMoney&) = default;
};

// A write the journal refuses: the command or the operation is not known, is already there under
// that key or id, or is final. Nothing was written.
class MoneyJournalRefusedException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MoneyJournal {
public:
    virtual ~MoneyJournal() = default;

    // Writes a new command (state prepared unless given). A command of the same key that is still
    // open is answered as stored, unchanged: a retry goes on under the same key. A final one
    // refuses.
    virtual QCoro::Task<MoneyCommand> prepare(MoneyCommand command) = 0;
    // Moves an open command to a state other than releasing and released; refuses a final, releasing
    // or unknown command: once a release began, only release() ends it.
    virtual QCoro::Task<> setState(QString commandKey, MoneyCommandState state) = 0;
    // Replaces an open command's payload (a JSON object) with what it learnt since it was
    // prepared, such as the number the ERP will know it by; refuses a final or unknown command.
    virtual QCoro::Task<> setPayload(QString commandKey, QString payloadJson) = 0;
    // Writes a supervisor's release of an open command before anything of it is given back: the
    // command becomes releasing, with the release's supervisor, time and reason, and is never handed
    // in again. A command already releasing keeps the release it began with. Refuses a final or
    // unknown command.
    virtual QCoro::Task<> beginRelease(QString commandKey, MoneyCommandRelease release) = 0;
    // Releases an open command for a supervisor (a releasing one ends its release; `release.reversed`
    // says what was given back); refuses a final or unknown command.
    virtual QCoro::Task<> release(QString commandKey, MoneyCommandRelease release) = 0;

    // Writes a card operation in state pending before it is sent; refuses an id already in the
    // journal, whatever its state, and an operation of an unknown or final command. The one
    // exception is the sale screen's: an operation of an open `sale` command declined by the
    // terminal may be sent again under its id, as the same kind (and for a reversal of the same
    // purchase), with the new amount; it goes back to pending and keeps the decline's answer, the
    // mark of a second attempt, until its new answer is set. An approved, pending, unknown or held
    // operation is never taken again.
    virtual QCoro::Task<> writeCardOperation(CardOperation operation) = 0;
    // Settles or marks an operation with what the terminal answered (or the supervisor said).
    virtual QCoro::Task<> setCardOperationState(QString terminalTransactionId, CardOperationState state,
                                                QString terminalAnswer) = 0;
    // Records that an approved refund cannot be taken back; refuses one that is not an approved
    // refund.
    virtual QCoro::Task<> recordPaidOut(QString terminalTransactionId, CardMoneyPaidOut paidOut) = 0;

    // The command of that key, open or final; none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<MoneyCommand>> command(QString commandKey) = 0;
    // The operation of that id; none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<CardOperation>> cardOperation(QString terminalTransactionId) = 0;
    // What is open for the terminal.
    virtual QCoro::Task<MoneyJournalContents> open(qint64 terminalId) = 0;
    // Every refund of the terminal recorded as paid out, the latest first; a row that cannot be
    // read is left out here (open() reports it while its command is open).
    virtual QCoro::Task<QList<PaidOutCardMoney>> paidOut(qint64 terminalId) = 0;
};

} // namespace valtora
