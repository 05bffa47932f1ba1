#pragma once

// The operational database's memory of the terminal's money journal (the "money_journal" row, id
// 1): which journal the recovery database held when the terminal last started. The start-up gate
// reads it before it opens the recovery database and writes the journal it opened afterwards.

#include "core/database/money_journal_identity.h"

#include <optional>

namespace valtora {

class OperationalDatabase;

// The journal recorded, or none on a terminal that never made one. A row that cannot be read as a
// journal (an empty id, a time out of range) throws StateError: it is never taken for no journal.
std::optional<MoneyJournalIdentity> recordedMoneyJournal(OperationalDatabase& database);

// Records the journal in place of any recorded before. An identity without an id or a valid time
// throws std::invalid_argument.
void recordMoneyJournal(OperationalDatabase& database, const MoneyJournalIdentity& journal);

} // namespace valtora
