/*
 * Reads and writes the single money_journal row. Both directions demand a non-blank id and a valid
 * time, so an identity refused on writing would also be refused on reading. A missing row is an
 * ordinary answer, while an unreadable one is an error.
 */
#include "core/database/operational/money_journal_record.h"

#include "core/database/operational/operational_database.h"
#include "core/database/schema_fingerprint.h"

#include <stdexcept>

namespace valtora {

std::optional<MoneyJournalIdentity> recordedMoneyJournal(OperationalDatabase& database)
{
    const auto rows =
        database.connection().query("SELECT journal_id, made_at_utc_ms FROM money_journal WHERE id = 1");
    if (rows.empty()) return std::nullopt;
    const auto id = rows.front()["journal_id"].toText();
    const auto madeAt = rows.front()["made_at_utc_ms"].toInt64();
    MoneyJournalIdentity journal;
    // A column that yields no value leaves the default, an empty id or an invalid time, and so
    // fails the same check as a blank one.
    if (id) journal.id = QString::fromStdString(*id).trimmed();
    if (madeAt) journal.madeAt = QDateTime::fromMSecsSinceEpoch(*madeAt, Qt::UTC);
    if (journal.id.isEmpty() || !journal.madeAt.isValid()) {
        throw StateError("The money journal recorded in the operational database cannot be read.");
    }
    return journal;
}

void recordMoneyJournal(OperationalDatabase& database, const MoneyJournalIdentity& journal)
{
    if (journal.id.trimmed().isEmpty() || !journal.madeAt.isValid()) {
        throw std::invalid_argument("A money journal is recorded with its id and the time it was made.");
    }
    // The fixed id 1 makes a second insert conflict and turn into an update, so recording again
    // replaces the row instead of adding one.
    database.connection().execute(
        "INSERT INTO money_journal (id, journal_id, made_at_utc_ms) VALUES (1, ?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET journal_id = excluded.journal_id, made_at_utc_ms = excluded.made_at_utc_ms",
        {journal.id.toStdString(), static_cast<long long>(journal.madeAt.toMSecsSinceEpoch())});
}

} // namespace valtora
