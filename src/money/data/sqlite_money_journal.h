#pragma once

#include "money/domain/money_journal.h"

#include <QDateTime>

#include <functional>

namespace valtora {

class AppDatabase;

// The money journal on the encrypted recovery database: money_command_entries, one row per
// command key, and card_operation_entries, one row per terminal transaction id. Each write is one
// statement, so what it completes is committed. A row that cannot be read is reported in
// open()'s unreadable rows and left as it is. The database is borrowed from the start-up gate and
// must outlive the journal.
class SqliteMoneyJournal final : public MoneyJournal {
public:
    using Clock = std::function<QDateTime()>;

    // `now` stamps every change; by default the system's time.
    explicit SqliteMoneyJournal(AppDatabase& database, Clock now = {});

    // Throws std::invalid_argument, writing nothing, for a command without a key or a terminal row
    // id, or whose payload is not a JSON object.
    QCoro::Task<MoneyCommand> prepare(MoneyCommand command) override;
    QCoro::Task<> setState(QString commandKey, MoneyCommandState state) override;
    // Throws std::invalid_argument, writing nothing, for a payload that is not a JSON object.
    QCoro::Task<> setPayload(QString commandKey, QString payloadJson) override;
    QCoro::Task<> beginRelease(QString commandKey, MoneyCommandRelease release) override;
    QCoro::Task<> release(QString commandKey, MoneyCommandRelease release) override;
    // Throws std::invalid_argument for an operation without an id, with an amount not above zero,
    // or a reversal without the id it reverses.
    QCoro::Task<> writeCardOperation(CardOperation operation) override;
    QCoro::Task<> setCardOperationState(QString terminalTransactionId, CardOperationState state,
                                        QString terminalAnswer) override;
    QCoro::Task<> recordPaidOut(QString terminalTransactionId, CardMoneyPaidOut paidOut) override;
    QCoro::Task<std::optional<MoneyCommand>> command(QString commandKey) override;
    QCoro::Task<std::optional<CardOperation>> cardOperation(QString terminalTransactionId) override;
    QCoro::Task<MoneyJournalContents> open(qint64 terminalId) override;
    QCoro::Task<QList<PaidOutCardMoney>> paidOut(qint64 terminalId) override;

private:
    qint64 nowMs() const;

    AppDatabase& database_;
    Clock now_;
};

} // namespace valtora
