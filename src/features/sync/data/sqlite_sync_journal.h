#pragma once

// The synchronisation journal (sync_log) of the operational database: run entries, one OUTBOUND
// entry per command sent or acknowledged, one INBOUND entry per downloaded change. Credentials in
// the documents are blanked; the queue and the rows keep them.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_statement_cache.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_queue_item.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SqliteSyncJournal final : public SyncJournal {
public:
    SqliteSyncJournal(sqlite::Connection& connection, const SqliteSyncDevice& device, const Clock& clock);

    // One run entry; a SUCCESS entry that updates freshness also moves the device's last
    // successful synchronisation time.
    void recordRun(SyncDirection direction, const std::string& message, const std::string& runId, SyncLogStatus status,
                   const std::optional<std::string>& tableName = std::nullopt,
                   bool updatesSyncFreshness = true) override;
    // One OUTBOUND entry for a command: the upload item as request, the acknowledgement as
    // response. `requestText`, when given, is the item's outboundRequestText worked out beforehand.
    void recordOutboundItem(const SyncQueueItem& item, const std::string& message, const std::string& runId,
                            SyncLogStatus status, const std::optional<nlohmann::ordered_json>& response = std::nullopt,
                            const std::string* requestText = nullptr);
    // The journal's request text of an item: its upload item, credentials blanked, as compact JSON.
    static std::string outboundRequestText(const SyncQueueItem& item);

    // One INBOUND entry for a downloaded change (its payload with credentials blanked).
    void recordInboundChange(const ServerChange& change, const SyncDeviceIdentity& identity, const std::string& message,
                             const std::string& runId, SyncLogStatus status,
                             std::optional<std::int64_t> recordId = std::nullopt,
                             const std::optional<nlohmann::ordered_json>& response = std::nullopt);
    // The INBOUND entry's statement text, and the entry written with such a statement: a change page
    // prepares it once for all its rows.
    static const char* const inboundEntrySql;
    static void writeInboundEntry(sqlite::Statement& insert, const ServerChange& change,
                                  const SyncDeviceIdentity& identity, const std::string& message,
                                  const std::string& runId, SyncLogStatus status, std::optional<std::int64_t> recordId,
                                  sqlite::Value responseText, const std::string& completedAt);
    // A document as the journal keeps it: compact JSON, credentials blanked.
    static std::string journalText(const nlohmann::ordered_json& document);

    // The INBOUND entries of one change page: gathered change by change, then written in page
    // order, a hundred to a statement, as the last writes of the page's transaction. Each entry is
    // the row writeInboundEntry writes; the run, the device and the time are the page's.
    class InboundEntries {
    public:
        InboundEntries(const std::string& runId, const SyncDeviceIdentity& identity, const std::string& completedAt);

        void add(const ServerChange& change, const std::string& message, SyncLogStatus status,
                 std::optional<std::int64_t> recordId, sqlite::Value responseText);
        // Writes the entries gathered so far and forgets them. When the write fails, failedEntry()
        // names the entry it failed at (counted from the first added), as if each were written alone.
        void write(SyncStatementCache& statements);
        std::optional<std::size_t> failedEntry() const { return failedEntry_; }

    private:
        static constexpr std::size_t perEntry = 8;
        sqlite::Params page_;
        // The entries' own values, perEntry of them for each entry.
        std::vector<sqlite::Value> entries_;
        std::optional<std::size_t> failedEntry_;

        void insert(SyncStatementCache& statements, std::size_t first, std::size_t rows);
    };

    // How many rows the journal has written on the connection (entries and the device row): the
    // upload queue counts them out of the connection's changes, since it reads none of them.
    std::int64_t rowsWritten() const { return rowsWritten_; }

private:
    sqlite::Connection& connection_;
    const SqliteSyncDevice& device_;
    SyncClockText clockText_;
    // The OUTBOUND insert, written once per acknowledged command: prepared once.
    std::optional<sqlite::Statement> outboundInsert_;
    std::int64_t rowsWritten_ = 0;
};

} // namespace valtora
