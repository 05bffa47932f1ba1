#pragma once

// What the upload-phase tests read of a run: the device erp-sim knows, the run's journal, the
// queue's statuses and what a claim changes of a sale.

#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>

namespace valtora::test {

inline void registerFixtureDevice(SyncApiWire& wire)
{
    wire.erp.sync().devices().registerDevice(
        {{QStringLiteral("deviceId"), QString::fromLatin1(SyncStoreFixture::deviceId)},
         {QStringLiteral("branchId"), static_cast<qint64>(SyncStoreFixture::branchId)},
         {QStringLiteral("terminalId"), static_cast<qint64>(SyncStoreFixture::terminalId)},
         {QStringLiteral("deviceName"), QStringLiteral("Terminal 2")},
         {QStringLiteral("platform"), QStringLiteral("linux")},
         {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
         {QStringLiteral("databaseVersion"), 1},
         {QStringLiteral("recoveryMode"), false}});
}

// The run's own OUTBOUND entries (not those of single commands): "STATUS message", in order.
inline QStringList runJournal(SyncStoreFixture& fixture, const std::string& runId)
{
    QStringList entries;
    for (const auto& row : fixture.query("SELECT status, message FROM sync_log WHERE sync_run_id = ? AND "
                                         "record_guid IS NULL AND direction = 'OUTBOUND' ORDER BY id",
                                         {runId}))
        entries.append(text(row["status"]) + QLatin1Char(' ') + text(row["message"]));
    return entries;
}

inline QStringList queueStatuses(SyncStoreFixture& fixture)
{
    QStringList statuses;
    for (const auto& row : fixture.query("SELECT status FROM sync_queue ORDER BY id"))
        statuses.append(text(row["status"]));
    return statuses;
}

// What a claim changes of a sale: its queue items and its rows' statuses, attempts and errors.
inline QStringList claimState(SyncStoreFixture& fixture, const std::string& prefix)
{
    QStringList state;
    const auto add = [&state](const sqlite::Row& row) {
        QStringList values;
        for (std::size_t i = 0; i < row.size(); ++i)
            values.append(row.at(i).isNull() ? QStringLiteral("null") : text(row.at(i)));
        state.append(values.join(QLatin1Char('|')));
    };
    for (const auto& row : fixture.query("SELECT status, last_attempt_at, attempt_count, error_message, "
                                         "next_attempt_at FROM sync_queue WHERE record_guid = ? ORDER BY id",
                                         {prefix + "-h"}))
        add(row);
    for (const auto& [table, suffix] :
         {std::pair{"invoice_header", "-h"}, std::pair{"invoice_detail", "-l1"}, std::pair{"invoice_payment", "-p1"}}) {
        add(fixture.one("SELECT sync_status, last_sync_attempt_at, sync_attempts, sync_error, sync_version FROM " +
                            std::string(table) + " WHERE " + SyncSchema::guidColumn(table) + " = ?",
                        {prefix + suffix}));
    }
    return state;
}

} // namespace valtora::test
