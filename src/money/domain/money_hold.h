#pragma once

// What the till's money journal holds open, as sign-out and the shift close ask it: a command of the
// terminal that is not done or released (whatever page it came from, and whatever that page shows
// now), a row that cannot be read, or a journal that cannot be read at all. A page's own flags say
// only what the page shows; this says what holds the till.

#include "money/domain/money_journal.h"

#include <QList>

namespace valtora {

struct MoneyHold {
    // The kinds of the open commands, each once, oldest command first.
    QList<MoneyCommandKind> kinds;
    // A row of the journal, or the journal itself, cannot be read: money to check, held as such.
    bool unreadable = false;

    bool holds() const { return !kinds.isEmpty() || unreadable; }

    friend bool operator==(const MoneyHold&, const MoneyHold&) = default;
};

// The hold of what the journal holds open for a terminal. The sale screen's command holds only
// while card money of it moved or may have moved (an operation not declined): a sale whose every
// card attempt was declined holds no money, and the sale itself stays with its draft.
MoneyHold moneyHoldOf(const MoneyJournalContents& contents);

// The hold of a journal that cannot be read.
MoneyHold unreadableMoneyHold();

} // namespace valtora
