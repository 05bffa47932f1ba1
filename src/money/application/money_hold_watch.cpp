/*
 * Keeps the latest hold of one terminal by rereading the journal whenever it announces a write,
 * and emits changed only when the result differs. Writes that arrive during a read set a flag
 * instead of starting a second read, so a burst of them costs one more pass.
 */
#include "money/application/money_hold_watch.h"

#include "money/application/watched_money_journal.h"

#include <QLoggingCategory>
#include <QPointer>

namespace valtora {

namespace {

Q_LOGGING_CATEGORY(moneyHold, "valtora_pos.money.hold")

} // namespace

MoneyHoldWatch::MoneyHoldWatch(WatchedMoneyJournal& journal, qint64 terminalId, QObject* parent)
    : QObject(parent), journal_(journal), terminalId_(terminalId), hold_(unreadableMoneyHold())
{
    connect(&journal_, &WatchedMoneyJournal::written, this, &MoneyHoldWatch::refresh);
    refresh();
}

void MoneyHoldWatch::refresh()
{
    if (reading_) {
        readAgain_ = true;
        return;
    }
    QCoro::connect(read(), this, [] {});
}

QCoro::Task<> MoneyHoldWatch::read()
{
    QPointer<MoneyHoldWatch> self(this);
    reading_ = true;
    do {
        readAgain_ = false;
        MoneyHold next;
        try {
            next = moneyHoldOf(co_await journal_.open(terminalId_));
        } catch (...) {
            qCCritical(moneyHold) << "The money journal could not be read; the till stays held.";
            next = unreadableMoneyHold();
        }
        // The watch may have been destroyed during the await, so no member may be touched before
        // this check.
        if (!self) co_return;
        if (next != hold_) {
            hold_ = next;
            emit changed(hold_);
        }
    } while (readAgain_);
    reading_ = false;
}

void followMoneyHold(WatchedMoneyJournal& journal, qint64 terminalId, QObject* context,
                     std::function<void(MoneyHold)> report)
{
    auto* watch = new MoneyHoldWatch(journal, terminalId, context);
    QObject::connect(watch, &MoneyHoldWatch::changed, context, [report](const MoneyHold& hold) { report(hold); });
    // The first read may already have ended inside the constructor, before the connection above
    // existed, so the current hold is reported directly.
    report(watch->hold());
}

} // namespace valtora
