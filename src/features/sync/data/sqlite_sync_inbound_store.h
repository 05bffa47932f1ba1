#pragma once

// Downloads: the ERP's change pages applied table by table, each page in one transaction with its
// checkpoint, so that a page is either applied together with its cursor or not at all and the next
// run resumes after the last applied page. A row the terminal still has work on is never
// overwritten; it is marked CONFLICT instead.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_statement_cache.h"
#include "features/sync/data/sync_table_columns.h"
#include "features/sync/domain/sync_inbound_store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace valtora {

class SqliteSyncInboundStore final : public SyncInboundStore {
public:
    SqliteSyncInboundStore(sqlite::Connection& connection, const SqliteSyncDevice& device, SqliteSyncJournal& journal,
                           const Clock& clock);
    ~SqliteSyncInboundStore() override;

    std::string checkpointFor(const std::string& table) override;
    void markCheckpointStarted(const std::string& table) override;
    void markCheckpointFailed(const std::string& table, const std::string& errorText) override;
    void resetDownloadCheckpoints() override;
    void applyChangePage(const std::string& table, const SyncChangePage& page, const SyncDeviceIdentity& identity,
                         const std::string& runId) override
    {
        applyInboundPage(table, page, identity, false, runId);
    }

    // Applies one page of the ERP's changes for the table in one transaction, advancing the
    // table's checkpoint with it (not for customer snapshots). A row with work in hand is marked
    // CONFLICT instead of overwritten, unless it is a customer in settledCustomerIds.
    void applyInboundPage(const std::string& table, const SyncChangePage& page, const SyncDeviceIdentity& identity,
                          bool customerSnapshot = false, const std::optional<std::string>& runId = std::nullopt,
                          const std::set<std::int64_t>& settledCustomerIds = {});
    // Writes one downloaded row as SYNCED with the ERP's version: an insert without a local id, an
    // update of that row (its id kept) with one. The values are column names and bindable values
    // in the order they are written; synchronisation columns are set here, never taken from them.
    void writeSyncedInboundPayload(const std::string& table, SyncColumnValues values, const ServerChange& change,
                                   std::optional<std::int64_t> localId);
    // Tests only: called inside a page's transaction once its rows are written, before its
    // checkpoint moves, so that a test can fail a page between the two.
    void setAfterPageRows(std::function<void()> hook) { afterPageRows_ = std::move(hook); }

    // The row write of a downloaded row, as writeSyncedInboundPayload and the terminal setup do it.
    static void writeSyncedRow(SyncStatementCache& statements, const std::string& table, SyncColumnValues values,
                               std::optional<std::int64_t> localId);
    // One JSON value of a downloaded payload as a bindable value: "\x" and an even number of
    // hexadecimal digits becomes bytes in a BLOB column only (any other column keeps the text, so a
    // description that happens to start so is stored as sent); an object or array becomes its JSON
    // text in a JSON text column and is refused (SyncFormatError) elsewhere; a boolean becomes 1 or
    // 0; numbers, texts and null are bound as they are.
    static sqlite::Value sqliteValue(const nlohmann::ordered_json& value, bool jsonTextColumn, bool blobColumn);
    // Audit columns are not business values of a download (the synchronisation and JSON text
    // columns are in sync_table_columns.h, shared with the upload).
    static bool isAuditColumn(std::string_view column);

private:
    // One page being applied: its statements, column facts, times and counters.
    struct InboundPage;
    // What the pages of one table are written with: its columns and the payload shapes worked out
    // so far, with their statements. Kept from page to page while the schema version stays the
    // one they were read under (a download is thousands of pages of the same few tables).
    struct KeptTable;
    KeptTable& keptTable(const std::string& table);
    void applyInboundChange(InboundPage& page, const ServerChange& change);
    void advanceCheckpoint(const std::string& table, const SyncChangePage& page, const SyncDeviceIdentity& identity,
                           std::int64_t applied, std::int64_t skipped);
    std::string inboundRunId(const SyncDeviceIdentity& identity) const;

    sqlite::Connection& connection_;
    const SqliteSyncDevice& device_;
    SqliteSyncJournal& journal_;
    SyncClockText clockText_;
    // The lookups, row writes, journal and checkpoint statements of the pages, prepared on a
    // table's first page and kept for the pages after it (a hundred pages of one table all use
    // the same few). A statement's text names its columns, so a table whose columns change gets
    // statements of its own.
    SyncStatementCache statements_;
    std::function<void()> afterPageRows_;
    std::optional<sqlite::Statement> schemaVersion_;
    std::map<std::string, std::unique_ptr<KeptTable>, std::less<>> kept_;
};

} // namespace valtora
