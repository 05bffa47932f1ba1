/*
 * Lists the journal losses nobody has acknowledged yet and records who acknowledged them and when.
 * Both methods rest on the same mark: a row is open while its acknowledgement time is NULL, so a
 * successful acknowledge removes it from the next unacknowledged list.
 */
#include "money/data/sqlite_lost_journal_record.h"

#include "core/database/recovery/app_database.h"

#include <QStringList>

#include <stdexcept>

namespace valtora {

QCoro::Task<QList<LostJournal>> SqliteLostJournalRecord::unacknowledged()
{
    const auto rows =
        co_await database_.query("SELECT loss_id, detected_at_utc_ms, cause, set_aside_file FROM journal_loss_entries "
                                 "WHERE acknowledged_at_utc_ms IS NULL ORDER BY loss_id");
    QList<LostJournal> lost;
    for (const auto& row : rows) {
        LostJournal journal;
        journal.id = row["loss_id"].toInt64().value_or(0);
        // A time that cannot be read still holds the till: the row itself is what counts.
        if (const auto ms = row["detected_at_utc_ms"].toInt64()) {
            journal.detectedAt = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
        }
        // A cause or file name without readable text becomes an empty string; the row is still
        // listed.
        journal.cause = QString::fromStdString(row["cause"].toText().value_or(std::string()));
        journal.setAsideFile = QString::fromStdString(row["set_aside_file"].toText().value_or(std::string()));
        lost.append(journal);
    }
    co_return lost;
}

QCoro::Task<> SqliteLostJournalRecord::acknowledge(QList<qint64> ids, LostJournalAcknowledgement acknowledgement)
{
    // Both checks come before the update, so a rejected acknowledgement changes no row.
    if (acknowledgement.supervisor.trimmed().isEmpty())
        throw std::invalid_argument("An acknowledgement needs its supervisor.");
    if (!acknowledgement.at.isValid()) throw std::invalid_argument("An acknowledgement needs its time.");
    // The ids travel as one JSON array in a single bound parameter, however many there are: 3 and
    // 7 become "[3,7]", which json_each splits into rows again. An empty list gives "[]" and
    // updates nothing, and a repeated id has no further effect. Rows already acknowledged fail the
    // NULL condition and keep their first supervisor and time.
    QStringList list;
    for (const qint64 id : ids)
        list << QString::number(id);
    // One statement: every lost journal the supervisor saw is acknowledged, or none is.
    co_await database_.query("UPDATE journal_loss_entries SET acknowledged_by = ?, acknowledged_at_utc_ms = ? "
                             "WHERE loss_id IN (SELECT value FROM json_each(?)) AND acknowledged_at_utc_ms IS NULL",
                             {acknowledgement.supervisor.toStdString(),
                              static_cast<long long>(acknowledgement.at.toMSecsSinceEpoch()),
                              (QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']')).toStdString()});
}

} // namespace valtora
