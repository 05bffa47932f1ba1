#pragma once

// Follows what the money journal holds open for one terminal: read at once, and again after every
// write to the journal, so that sign-out and the shift close always ask the journal, never a page.

#include "money/domain/money_hold.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtGlobal>

#include <functional>

namespace valtora {

class WatchedMoneyJournal;

class MoneyHoldWatch final : public QObject {
    Q_OBJECT
public:
    // `journal` must outlive the watch. Until the first read ends, the till is held (as by a journal
    // that cannot be read): nothing is let go before the journal has said so.
    MoneyHoldWatch(WatchedMoneyJournal& journal, qint64 terminalId, QObject* parent = nullptr);

    const MoneyHold& hold() const { return hold_; }

    // Reads the journal again; a call while a read is under way reads once more after it.
    void refresh();

signals:
    void changed(const valtora::MoneyHold& hold);

private:
    QCoro::Task<> read();

    WatchedMoneyJournal& journal_;
    qint64 terminalId_;
    MoneyHold hold_;
    bool reading_ = false;
    bool readAgain_ = false;
};

// Follows the hold of `terminalId` for as long as `context` lives: `report` at once and after each
// change.
void followMoneyHold(WatchedMoneyJournal& journal, qint64 terminalId, QObject* context,
                     std::function<void(MoneyHold)> report);

} // namespace valtora
