#pragma once

// Which money journal a terminal keeps: the encrypted recovery database holds it and says which it
// is, and the operational database remembers it. The recovery database and its key can be lost
// together; only the plain file then still knows that a journal was made, and which.

#include <QDateTime>
#include <QString>

namespace valtora {

struct MoneyJournalIdentity {
    // A version 4 UUID text, made with the journal.
    QString id;
    // When the journal was made, to the millisecond, in UTC.
    QDateTime madeAt;

    friend bool operator==(const MoneyJournalIdentity&, const MoneyJournalIdentity&) = default;
};

} // namespace valtora
