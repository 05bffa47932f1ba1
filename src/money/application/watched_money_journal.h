#pragma once

// The money journal as the till's screens share it: every call goes to the journal it wraps, and
// each write, done or failed, is announced afterwards, so that what holds the till (sign-out, the
// shift close) is read again from the journal itself rather than from a page's flags.

#include "money/domain/money_journal.h"

#include <QObject>

namespace valtora {

class WatchedMoneyJournal final : public QObject, public MoneyJournal {
    Q_OBJECT
public:
    // `journal` is borrowed and must outlive this.
    explicit WatchedMoneyJournal(MoneyJournal& journal, QObject* parent = nullptr);

    QCoro::Task<MoneyCommand> prepare(MoneyCommand command) override;
    QCoro::Task<> setState(QString commandKey, MoneyCommandState state) override;
    QCoro::Task<> setPayload(QString commandKey, QString payloadJson) override;
    QCoro::Task<> beginRelease(QString commandKey, MoneyCommandRelease release) override;
    QCoro::Task<> release(QString commandKey, MoneyCommandRelease release) override;
    QCoro::Task<> writeCardOperation(CardOperation operation) override;
    QCoro::Task<> setCardOperationState(QString terminalTransactionId, CardOperationState state,
                                        QString terminalAnswer) override;
    QCoro::Task<> recordPaidOut(QString terminalTransactionId, CardMoneyPaidOut paidOut) override;
    QCoro::Task<std::optional<MoneyCommand>> command(QString commandKey) override;
    QCoro::Task<std::optional<CardOperation>> cardOperation(QString terminalTransactionId) override;
    QCoro::Task<MoneyJournalContents> open(qint64 terminalId) override;
    QCoro::Task<QList<PaidOutCardMoney>> paidOut(qint64 terminalId) override;

signals:
    // After a write ended, whether it was done or failed.
    void written();

private:
    // Announces the write when it ends, however it ends.
    struct Announce;

    MoneyJournal& journal_;
};

} // namespace valtora
