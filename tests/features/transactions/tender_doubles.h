#pragma once

// What the tender dialog works with in tests: the money journal on a real recovery database, and the
// ERP's credit notes as a table. The tests and the tender captures share them.

#include "core/database/recovery/app_database.h"
#include "features/sales/domain/local_sales_exception.h"
#include "money/application/card_operation_runner.h"
#include "money/application/held_card_charge.h"
#include "money/data/sqlite_money_journal.h"
#include "money/domain/credit_note_service.h"
#include "money/domain/pending_card_evidence.h"
#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace valtora::test {

// The money journal on a real encrypted recovery database in a folder of its own, with the card
// money it holds as the money pages read it. It stands for the journal itself, so that what was
// given it stays valid across reopen(), as the till's journal does across a restart.
class JournalOnDisk final : public MoneyJournal {
public:
    explicit JournalOnDisk(SqliteMoneyJournal::Clock now = {}) : now_(std::move(now))
    {
        if (!folder_.isValid()) throw std::runtime_error("no temporary folder for the recovery database");
        reopen();
    }
    ~JournalOnDisk() override { close(); }

    MoneyJournal& journal() { return *this; }
    AppDatabase& database() { return *database_; }

    // Closes the file and opens it again, as a restart of the till does.
    void reopen()
    {
        close();
        database_ = AppDatabase::openEncrypted(folder_.filePath(QStringLiteral("recovery.sqlite")),
                                               QStringLiteral("00112233445566778899aabbccddeeff"
                                                              "00112233445566778899aabbccddeeff"));
        journal_ = std::make_unique<SqliteMoneyJournal>(*database_, now_);
    }

    // Every card operation the money pages would hold for the terminal, of every section.
    QList<PendingCardEvidence> held(qint64 terminalId)
    {
        return heldCardMoney(test::await(journal_->open(terminalId)),
                             {PendingCardCommandKind::normalReturn, PendingCardCommandKind::debtorPayment,
                              PendingCardCommandKind::laybyInstalment, PendingCardCommandKind::laybyRefund});
    }

    // The command of that key as the journal holds it now.
    std::optional<MoneyCommand> stored(const QString& key) { return test::await(journal_->command(key)); }

    // Writes the command of `held` (if new) and its card operation approved, then brings the
    // command to `state`: what a money page leaves in the journal. A refund for returns and lay-by
    // refunds, a charge for the others.
    void leave(const PendingCardEvidence& held, MoneyCommandState state)
    {
        MoneyCommand command;
        command.kind = moneyCommandKindOf(held.kind);
        command.key = held.commandUuid;
        command.terminalId = held.terminalId;
        command.shiftNo = held.shiftNo;
        command.reference = held.reference;
        command.state = MoneyCommandState::cardOperations;
        test::await(journal_->prepare(command));
        CardOperation operation;
        operation.terminalTransactionId = held.terminalTransactionId;
        operation.commandKey = held.commandUuid;
        operation.kind = held.kind == PendingCardCommandKind::normalReturn || held.kind == PendingCardCommandKind::laybyRefund
            ? CardOperationKind::refund
            : CardOperationKind::purchase;
        operation.amount = held.amount;
        test::await(journal_->writeCardOperation(operation));
        test::await(
            journal_->setCardOperationState(held.terminalTransactionId, CardOperationState::approved, held.terminalAnswer));
        if (state != MoneyCommandState::cardOperations) test::await(journal_->setState(held.commandUuid, state));
    }

    QCoro::Task<MoneyCommand> prepare(MoneyCommand command) override { return journal_->prepare(std::move(command)); }
    // While set, moving a command to another state fails as a recovery database that went does.
    bool failStateWrites = false;

    QCoro::Task<> setState(QString key, MoneyCommandState state) override
    {
        if (failStateWrites) throw std::runtime_error("the recovery database cannot be written");
        co_await journal_->setState(key, state);
    }
    QCoro::Task<> setPayload(QString key, QString payload) override { return journal_->setPayload(key, payload); }
    // While set, the last write of a release (the command released) fails as a recovery database
    // that went does; what the release gave back before it stays given back.
    bool failReleaseEnds = false;

    QCoro::Task<> beginRelease(QString key, MoneyCommandRelease release) override
    {
        return journal_->beginRelease(key, std::move(release));
    }
    QCoro::Task<> release(QString key, MoneyCommandRelease release) override
    {
        if (failReleaseEnds) throw std::runtime_error("the recovery database cannot be written");
        co_await journal_->release(key, std::move(release));
    }
    QCoro::Task<> writeCardOperation(CardOperation operation) override
    {
        return journal_->writeCardOperation(std::move(operation));
    }
    QCoro::Task<> setCardOperationState(QString id, CardOperationState state, QString answer) override
    {
        return journal_->setCardOperationState(id, state, answer);
    }
    QCoro::Task<> recordPaidOut(QString id, CardMoneyPaidOut paidOut) override
    {
        return journal_->recordPaidOut(id, std::move(paidOut));
    }
    QCoro::Task<std::optional<MoneyCommand>> command(QString key) override { return journal_->command(key); }
    QCoro::Task<std::optional<CardOperation>> cardOperation(QString id) override
    {
        return journal_->cardOperation(id);
    }
    QCoro::Task<MoneyJournalContents> open(qint64 terminalId) override { return journal_->open(terminalId); }
    QCoro::Task<QList<PaidOutCardMoney>> paidOut(qint64 terminalId) override { return journal_->paidOut(terminalId); }

private:
    void close()
    {
        journal_.reset();
        if (database_) test::await(database_->close());
        database_.reset();
    }

    SqliteMoneyJournal::Clock now_;
    QTemporaryDir folder_;
    std::unique_ptr<AppDatabase> database_;
    std::unique_ptr<SqliteMoneyJournal> journal_;
};

// A card charge as the tender dialog takes it for a money page's tender request: the request's
// command is in the journal (with its card operations) before the charge is sent under its own id.
template <typename TenderRequest>
QCoro::Task<CardOperationResult> chargeForRequest(MoneyJournal& journal, CardOperationRunner& runner,
                                                  MoneyCommandKind kind, TenderRequest request, Decimal amount)
{
    MoneyCommand command;
    command.kind = kind;
    command.key = request.commandUuid;
    command.terminalId = request.terminalId;
    command.shiftNo = request.shiftNo;
    command.reference = request.reference;
    command.state = MoneyCommandState::cardOperations;
    co_await journal.prepare(command);
    co_return co_await runner.run(command.key, CardOperationKind::purchase, amount, std::nullopt,
                                  request.configuration.paymentTerminalHost);
}

// The ERP's credit notes, found by their number trimmed and in upper case; any other number is
// refused as the ERP refuses an unknown note.
class TableCreditNotes final : public CreditNoteService {
public:
    QMap<QString, ValidatedCreditNote> notes;

    QCoro::Task<ValidatedCreditNote> lookup(QString number) override
    {
        const QString key = number.trimmed().toUpper();
        if (!notes.contains(key)) throw InvalidCreditNoteException();
        co_return notes.value(key);
    }
};

} // namespace valtora::test
