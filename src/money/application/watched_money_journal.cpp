/*
 * Wraps another money journal and emits written after each changing call, so listeners know when
 * to read again. Each write is a coroutine that holds an Announce while it awaits the wrapped
 * journal; the reads hand back the wrapped journal's task directly and announce nothing.
 */
#include "money/application/watched_money_journal.h"

#include <QPointer>

namespace valtora {

// The signal is sent from the destructor, which runs when the write's coroutine body is left, by
// return or by exception. It must therefore be a named local, since a temporary would announce
// before the write. A destructor is noexcept, so a directly connected slot must not throw.
struct WatchedMoneyJournal::Announce {
    // Becomes null if the wrapper is destroyed while a write is suspended, and nothing is emitted
    // then.
    QPointer<WatchedMoneyJournal> journal;
    ~Announce()
    {
        if (journal) emit journal->written();
    }
};

WatchedMoneyJournal::WatchedMoneyJournal(MoneyJournal& journal, QObject* parent) : QObject(parent), journal_(journal)
{
}

QCoro::Task<MoneyCommand> WatchedMoneyJournal::prepare(MoneyCommand command)
{
    const Announce announce{this};
    co_return co_await journal_.prepare(std::move(command));
}

QCoro::Task<> WatchedMoneyJournal::setState(QString commandKey, MoneyCommandState state)
{
    const Announce announce{this};
    co_await journal_.setState(std::move(commandKey), state);
}

QCoro::Task<> WatchedMoneyJournal::setPayload(QString commandKey, QString payloadJson)
{
    const Announce announce{this};
    co_await journal_.setPayload(std::move(commandKey), std::move(payloadJson));
}

QCoro::Task<> WatchedMoneyJournal::beginRelease(QString commandKey, MoneyCommandRelease release)
{
    const Announce announce{this};
    co_await journal_.beginRelease(std::move(commandKey), std::move(release));
}

QCoro::Task<> WatchedMoneyJournal::release(QString commandKey, MoneyCommandRelease release)
{
    const Announce announce{this};
    co_await journal_.release(std::move(commandKey), std::move(release));
}

QCoro::Task<> WatchedMoneyJournal::writeCardOperation(CardOperation operation)
{
    const Announce announce{this};
    co_await journal_.writeCardOperation(std::move(operation));
}

QCoro::Task<> WatchedMoneyJournal::setCardOperationState(QString terminalTransactionId, CardOperationState state,
                                                         QString terminalAnswer)
{
    const Announce announce{this};
    co_await journal_.setCardOperationState(std::move(terminalTransactionId), state, std::move(terminalAnswer));
}

QCoro::Task<> WatchedMoneyJournal::recordPaidOut(QString terminalTransactionId, CardMoneyPaidOut paidOut)
{
    const Announce announce{this};
    co_await journal_.recordPaidOut(std::move(terminalTransactionId), std::move(paidOut));
}

QCoro::Task<std::optional<MoneyCommand>> WatchedMoneyJournal::command(QString commandKey)
{
    return journal_.command(std::move(commandKey));
}

QCoro::Task<std::optional<CardOperation>> WatchedMoneyJournal::cardOperation(QString terminalTransactionId)
{
    return journal_.cardOperation(std::move(terminalTransactionId));
}

// Must stay unannounced: MoneyHoldWatch calls this in answer to written, so a signal from here
// would make each of its reads ask for another one without end.
QCoro::Task<MoneyJournalContents> WatchedMoneyJournal::open(qint64 terminalId)
{
    return journal_.open(terminalId);
}

QCoro::Task<QList<PaidOutCardMoney>> WatchedMoneyJournal::paidOut(qint64 terminalId)
{
    return journal_.paidOut(terminalId);
}

} // namespace valtora
