#pragma once

// The synchronisation bookkeeping of the operational database: the identity of the registered
// terminal, the run journal, the durable upload queue of procedure commands with its payloads
// and idempotency keys, the selection and claiming of due commands, transport failures and the
// ERP's acknowledgements.
//
// The store is synchronous and borrows the one operational connection. Every multi-row change is
// one BEGIN IMMEDIATE transaction with nothing awaited inside; every step is a separate call that
// leaves the database consistent, so a run that stops between two calls (a crash, a lost answer)
// is picked up by the next run: the reconcile recovers stale claims and retires what changed,
// and a command is resent under the same idempotency key for as long as its rows keep their
// versions.

#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/sync/data/http_sync_models.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_payload_builder.h"
#include "features/sync/data/sync_runtime_config.h"
#include "features/sync/data/sync_statement_cache.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/data/sync_table_columns.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_customer_invoice_acknowledgement.h"
#include "features/sync/domain/sync_dashboard_snapshot.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_procedure_config.h"
#include "features/sync/domain/sync_queue_hold.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_upload_queue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora {

class SqliteSyncStore final : public SyncJournal, public SyncUploadQueue {
public:
    // Answers a new version 4 UUID in its 36-character lower-case form.
    using UuidSource = std::function<std::string()>;

    SqliteSyncStore(sqlite::Connection& connection, SyncRuntimeConfig config);
    // The clock gives "now" for every time the store writes (database clock texts and ISO journal
    // times); the UUID source makes the keys of tag commands.
    SqliteSyncStore(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock, UuidSource newUuid);

    SqliteSyncStore(const SqliteSyncStore&) = delete;
    SqliteSyncStore& operator=(const SqliteSyncStore&) = delete;

    // ---- Synchronised tables ----

    // The table's GUID column; an unknown table throws SyncStateError
    // "Unsupported synchronization table: <table>".
    static std::string guidColumn(std::string_view table);
    static bool allowsDownload(const SyncEntityConfig& entity) { return syncEntityAllowsDownload(entity); }
    static bool allowsUpload(const SyncEntityConfig& entity) { return syncEntityAllowsUpload(entity); }
    // The download-allowed tables by processing order.
    static std::vector<std::string> entityNames();

    // ---- Identity ----

    // Derives the identity from the config row and the branch_terminal row (branch id, row id),
    // records the device in device_info and seeds the download checkpoints, all in one
    // transaction; the identity and terminal number are kept only when it commits. A config row
    // that does not match, or a blank device id, throws SyncStateError before anything is written.
    SyncDeviceIdentity prepareIdentity(std::int64_t branchId, std::int64_t terminalId);
    // SyncStateError "The sync device is not prepared." until an identity is kept.
    const SyncDeviceIdentity& requiredIdentity() const;
    // SyncStateError "The sync terminal is not prepared." until prepareIdentity has succeeded.
    std::int64_t requiredTerminalNo() const;

    // ---- Journal ----

    // One run entry; a SUCCESS entry that updates freshness also moves the device's last
    // successful synchronisation time.
    void recordRun(SyncDirection direction, const std::string& message, const std::string& runId, SyncLogStatus status,
                   const std::optional<std::string>& tableName = std::nullopt,
                   bool updatesSyncFreshness = true) override;
    // One OUTBOUND entry for a command: the upload item as request, the acknowledgement as
    // response. Credentials in both are blanked; the queue keeps them for the ERP.
    void recordOutboundItem(const SyncQueueItem& item, const std::string& message, const std::string& runId,
                            SyncLogStatus status, const std::optional<nlohmann::ordered_json>& response = std::nullopt);

    // ---- Upload queue ----

    // Keeps the identity as the current one (even when the transaction then fails) and builds and
    // repairs the queue in one transaction: referential integrity, stale claims, the
    // table-direction policy, retirement of items that are no longer current, and one command
    // per pending aggregate.
    void reconcilePendingRows(const SyncDeviceIdentity& identity) override;

    // The due items of the smallest open priority class, at most batchSize, by id.
    std::vector<SyncQueueItem> dueQueueItems(int batchSize) override;
    // Claims the items that are still current together with the rows that need upload; answers
    // the claimed items in the given order. A row that changed under the claim throws
    // SyncStateError "The aggregate changed while it was being claimed." and claims nothing.
    std::vector<SyncQueueItem> markQueueSyncing(std::vector<SyncQueueItem> items) override;
    // What the upload steps learned of the database (queue rows that read well, the hash tables of
    // unindexed lookup columns, the items the last selection found current) holds for the next
    // step as long as nothing but those steps changed the database since: no change of this
    // connection outside them (total_changes), no commit of another connection (data_version), no
    // schema change (schema_version). Those steps change statuses, times, versions, counters, the
    // queue and the journal; they never add or remove a source row or change a GUID or link column.
    struct ReadMark {
        std::int64_t changes = 0;
        std::int64_t dataVersion = 0;
        std::int64_t schemaVersion = 0;
        bool operator==(const ReadMark&) const = default;
    };
    // A batch claimed ahead, while the batch before it is still on its way: what its items' queue
    // rows and claimed source rows held before, so that it can be put back.
    struct AdvanceClaim {
        struct PriorRow {
            std::string table;
            std::int64_t rowid = 0;
            sqlite::Value version;
            // Status, last attempt, attempt count and error, in the table's own columns.
            sqlite::Value status, lastAttempt, attempts, error;
        };
        std::vector<PriorRow> queueRows;
        std::vector<PriorRow> sourceRows;
        // The database as the claim left it.
        ReadMark mark;
    };
    // Claims the items the last selection just answered, all of them, as markQueueSyncing would,
    // when nothing has changed the database since and no two items share a source row; otherwise
    // claims nothing and answers nothing (the batch is claimed with markQueueSyncing when it goes).
    std::optional<AdvanceClaim> claimAhead(const std::vector<SyncQueueItem>& items);
    // Whether nothing has changed the database since the claim was made.
    bool isUntouched(const AdvanceClaim& claim);
    // Puts a batch claimed ahead back as it was before the claim: every item and row it still
    // holds claimed at the claimed version. A row the till changed meanwhile is left as it is.
    void releaseAdvanceClaim(const AdvanceClaim& claim);
    // The three above as the upload queue's claim ahead (sqlite_sync_store_upload_queue.cpp).
    std::unique_ptr<ClaimedAhead> claimBatchAhead(const std::vector<SyncQueueItem>& items) override;
    bool isClaimedAheadUntouched(const ClaimedAhead& claim) override;
    void releaseClaimedAhead(const ClaimedAhead& claim) override;
    // The batch's exchange failed: every item FAILED with its back-off, its claimed rows FAILED,
    // one FAILED journal entry per item.
    void markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                             const std::string& runId) override;
    // Settles every acknowledged command of a batch in one transaction: SYNCED closes the item and
    // its claimed rows (the root takes the ERP's version, terminal counters are raised, never
    // lowered, a confirmed return settles its stock and tag rows); CONFLICT is final; FAILED, and a
    // return the ERP did not post under the terminal's numbers, is retried after 60 seconds. Keys
    // without a queue row are ignored. Any error rolls the whole batch back. `sentTexts`, when
    // given, are the batch's upload items as they were sent (SyncQueueItem::toUploadText) by
    // idempotency key: the journal records them as they stand when they hold no credential.
    void applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements, const std::string& runId,
                               const std::unordered_map<std::string, std::string>* sentTexts = nullptr) override;

    // The open items (FAILED, SYNCING, CONFLICT) of the current identity that keep larger
    // priority classes from being sent, with the classes they hold back.
    std::vector<SyncQueueHold> queueHolds();

    // ---- Downloads ----
    // The download cursor of the table for the prepared device: "0" for a NULL cursor,
    // "BOOTSTRAP" when the device has no checkpoint row for the table.
    std::string checkpointFor(const std::string& table);
    void markCheckpointStarted(const std::string& table);
    void markCheckpointFailed(const std::string& table, const std::string& errorText);
    // Every checkpoint of the prepared device back to "BOOTSTRAP", counters and times cleared.
    void resetDownloadCheckpoints();
    // Applies one page of the ERP's changes for the table in one transaction, advancing the
    // table's checkpoint with it (not for customer snapshots). A row with work in hand is marked
    // CONFLICT instead of overwritten, unless it is a customer in settledCustomerIds.
    void applyInboundPage(const std::string& table, const SyncChangePage& page, const SyncDeviceIdentity& identity,
                          bool customerSnapshot = false, const std::optional<std::string>& runId = std::nullopt,
                          const std::set<std::int64_t>& settledCustomerIds = {});
    // One INBOUND journal entry for a downloaded change (its payload with credentials blanked).
    void recordInboundChange(const ServerChange& change, const SyncDeviceIdentity& identity, const std::string& message,
                             const std::string& runId, SyncLogStatus status,
                             std::optional<std::int64_t> recordId = std::nullopt,
                             const std::optional<nlohmann::ordered_json>& response = std::nullopt);
    // Writes one downloaded row as SYNCED with the ERP's version: an insert without a local id, an
    // update of that row (its id kept) with one. The values are column names and bindable values
    // in the order they are written; synchronisation columns are set here, never taken from them.
    void writeSyncedInboundPayload(const std::string& table, SyncColumnValues values, const ServerChange& change,
                                   std::optional<std::int64_t> localId);
    // ---- Customer snapshots ----
    // Replaces the local customer rows by the ERP's rows, unless a local row holds work the ERP
    // has not confirmed; SyncStateError otherwise, and nothing is written.
    void applyCustomerSnapshot(const std::vector<ServerChange>& rows, const SyncDeviceIdentity& identity);
    // Customers of debtor sales the ERP acknowledged since their last snapshot, first-seen order.
    std::vector<std::int64_t> pendingCustomerRefreshes(const SyncDeviceIdentity& identity);
    // A debtor invoice of the customer whose header, a line or a tender is not SYNCED.
    bool hasUnsettledDebtorInvoices(std::int64_t customerId);
    // Whether a local customer row (all columns) that holds the reservation of a debtor sale may be
    // replaced by the ERP's snapshot: the sale and every other debtor invoice of the customer are
    // confirmed, and the ERP confirmed the sale after the row was last synchronised.
    bool canReplaceSettledDebtorReservation(const sqlite::Row& localCustomer, const SyncDeviceIdentity& identity);
    // The POST_INVOICE commands of customer sales this terminal had acknowledged SYNCED, by journal
    // order; pendingOnly keeps those whose customer has had no snapshot since.
    std::vector<SyncCustomerInvoiceAcknowledgement> customerInvoiceAcknowledgements(const SyncDeviceIdentity& identity,
                                                                                    bool pendingOnly = false);
    // A journal or row time as a UTC instant: ISO-8601 with or without zone, or the database clock
    // text; a text without zone is UTC. None for null or unreadable text.
    static std::optional<QDateTime> utcSyncTimestamp(const sqlite::Value& value);
    // ---- Terminal setup ----
    // The catalogue a terminal registers from (company, branch, curr_code, branch_terminal), all
    // in one transaction or nothing.
    void applyTerminalBootstrap(const std::string& deviceId, const std::vector<ServerChange>& changes);
    // One catalogue row, inside the transaction of applyTerminalBootstrap: found by GUID or by id,
    // updated or inserted with the ERP's id, SYNCED whatever local work it held.
    void applyTerminalBootstrapChange(const ServerChange& change);
    // ---- Dashboard ----
    SyncDashboardSnapshot dashboardSnapshot();

    // ---- Building blocks (used by the steps above, open for tests and diagnostics) ----

    bool itemIsCurrent(const SyncQueueItem& item);
    bool memberIsCurrent(const SyncSourceMember& member);
    // Reads one sync_queue row (all columns); malformed payloads, commands and operations throw
    // SyncFormatError.
    SyncQueueItem queueItem(const sqlite::Row& row);
    std::vector<SyncSourceMember> procedureMembers(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    std::vector<SyncInventoryRow> returnInventoryRows(const sqlite::Row& root);
    nlohmann::ordered_json procedurePayload(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    // The key of an APPLY_RFID_TAG command: the key of the newest open item of the same tag
    // version, unless the ERP refused that key; otherwise a new key with a fresh UUID.
    std::string rfidOperationKey(std::int64_t serverVersion, const SyncDeviceIdentity& identity,
                                 std::int64_t localVersion, SyncOperation operation, const std::string& tagGuid);
    // device:COMMAND:rootGuid:table:guid:version|table:guid:version|...
    static std::string procedureKey(const std::string& deviceId, SyncProcedureCommand command,
                                    const std::string& rootGuid, const std::vector<SyncSourceMember>& members);
    // Sets a member row that is still claimed at the member's version; answers whether it did.
    bool setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                         const std::optional<std::string>& error = std::nullopt,
                         std::optional<std::int64_t> serverVersion = std::nullopt);
    // Conditions that keep a table's rows to this terminal (alias.column = literal), joined by AND
    // by the caller; empty when the table has none of the scope columns.
    std::vector<std::string> scopePredicates(std::string_view alias, std::string_view table,
                                             const SyncDeviceIdentity& identity);
    // The scope of claim recovery and dashboard counts on alias "row": a child table through its
    // root's scope, every other table through its own.
    std::string dashboardScopePredicate(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity);

    static std::string identifier(std::string_view name);
    // The columns of a local table (PRAGMA table_info): all of them, and those declared BLOB.
    SyncTableColumns tableColumns(const std::string& table);
    // The names of every column of the local table, identity, GUID, audit and synchronisation
    // columns included; empty for a table that does not exist.
    std::set<std::string, std::less<>> businessColumns(const std::string& table);
    bool tableExists(const std::string& table);
    // One JSON value of a downloaded payload as a bindable value: "\x" and an even number of
    // hexadecimal digits becomes bytes in a BLOB column only (any other column keeps the text, so a
    // description that happens to start so is stored as sent); an object or array becomes its JSON
    // text in a JSON text column and is refused (SyncFormatError) elsewhere; a boolean becomes 1 or
    // 0; numbers, texts and null are bound as they are.
    static sqlite::Value sqliteValue(const nlohmann::ordered_json& value, bool jsonTextColumn, bool blobColumn);
    // Audit columns are not business values of a download (the synchronisation and JSON text
    // columns are in sync_table_columns.h, shared with the upload).
    static bool isAuditColumn(std::string_view column);
    static nlohmann::ordered_json jsonValue(const sqlite::Value& value, bool jsonColumn)
    {
        return SyncPayloadBuilder::jsonValue(value, jsonColumn);
    }
    static double fraction(const sqlite::Value& value) { return SyncPayloadBuilder::fraction(value); }

    // BEGIN IMMEDIATE, the body, COMMIT; ROLLBACK and rethrow on any failure.
    template <typename F> auto transaction(F&& body) -> decltype(body())
    {
        return connection_.immediateTransaction(std::forward<F>(body));
    }

    // "YYYY-MM-DD HH:MM:SS" in UTC, the form of the database's CURRENT_TIMESTAMP.
    std::string databaseClockText() const;
    // ISO-8601 UTC with milliseconds and "Z".
    std::string isoClockText() const;

private:
    void reconcile(const SyncDeviceIdentity& identity);
    void checkReferentialIntegrity();
    void reconcileProcedure(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                            const std::string& now);
    // The members of the root's aggregate when a command is to be queued for it: none when it is
    // held back for a return, has nothing to upload, or fails validation (then it is marked so).
    std::optional<std::vector<SyncSourceMember>> membersToQueue(const SyncProcedureConfig& procedure,
                                                                const sqlite::Row& root);
    // A pending aggregate of a sale procedure whose command is made on a worker thread.
    struct PendingSale;
    void queueSales(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                    const std::vector<sqlite::Row>& roots, const std::string& now);
    void queueCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                      const std::vector<SyncSourceMember>& members, nlohmann::ordered_json payload,
                      const sqlite::Row& root, const std::string& now);
    // The queued command's text: the envelope (command, local id, members) around the payload.
    static std::string commandDocument(const SyncProcedureConfig& procedure,
                                       const std::vector<SyncSourceMember>& members, nlohmann::ordered_json payload,
                                       const sqlite::Row& root);
    void writeCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                      const std::vector<SyncSourceMember>& members, const std::string& document,
                      const sqlite::Row& root, const std::string& now);
    std::vector<std::string> tableScope(std::string_view alias, std::string_view table,
                                        const SyncDeviceIdentity& identity);
    std::string scopeCondition(std::string_view alias, std::string_view table, const SyncDeviceIdentity& identity);
    std::string claimScope(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity);
    SyncQueueItem readQueueItem(const sqlite::Row& row);
    // A source row to move: its rowid (none to find it by its GUID alone), GUID and version, and
    // the values the assignments read as "listed"."column4" onwards.
    struct ListedRow {
        std::optional<std::int64_t> rowid;
        std::string guid;
        std::int64_t version = 0;
        sqlite::Params extra;
    };
    // Whether the items the last selection found current may be claimed as checked: nothing has
    // changed the database since and no two of them share a source row.
    bool lastSelectionHolds(const std::vector<SyncQueueItem>& items);
    bool wasLastSelected(const SyncQueueItem& item) const;
    // The listed rows of a member's table and GUID at its version.
    std::vector<ListedRow> listedRows(const SyncSourceMember& member, sqlite::Params extra);
    // Moves listed rows of one table many at a time: a row moves only while it still has the
    // listed rowid (when listed by rowid), GUID and version and its status meets `guard`. The
    // assignments read `shared` as ?1 onwards. Statements take a fixed number of rows (padded with
    // rows that match nothing): one statement per table, well within SQLite's limit on
    // parameters. Answers the GUID of every row moved.
    std::vector<std::string> updateListedRows(const std::string& table, const std::string& assignments,
                                              const std::string& guard, const std::vector<ListedRow>& rows,
                                              const sqlite::Params& shared = {});
    static constexpr std::size_t listedRowsPerStatement = 64;
    // A statement over listed rows (at least one) takes the VALUES list `values` as "listed" and
    // matches a row of the table to a listed one with `match`.
    struct ListedRowsSql {
        std::string values;
        std::string match;
    };
    static ListedRowsSql listedRowsSql(const std::string& table, const std::vector<ListedRow>& rows,
                                       const std::string& guard);
    // Runs a statement made with listedRowsSql over the rows, a statement's worth at a time, with
    // `shared` as ?1 onwards; answers the rows of every run.
    std::vector<sqlite::Row> queryListedRows(const std::string& sql, const std::vector<ListedRow>& rows,
                                             const sqlite::Params& shared);
    // Rows of SYNCED items waiting to be moved together, and the members they belong to.
    struct SyncedRows {
        std::map<std::string, std::vector<ListedRow>> tables;
        std::set<std::pair<std::string, std::string>> members;
    };
    void markSynced(SyncedRows& synced);
    void applyAcknowledgement(const SyncAcknowledgement& acknowledgement, const std::string& runId,
                              std::vector<SyncQueueItem>& returns,
                              const std::unordered_map<std::string, std::string>& requestTexts, SyncedRows& synced);
    // The journal's request text of an item: its upload item, credentials blanked, as compact JSON.
    static std::string outboundRequestText(const SyncQueueItem& item);
    std::unordered_map<std::string, std::string>
    selectedRequestTexts(const std::vector<SyncAcknowledgement>& acknowledgements,
                         const std::unordered_map<std::string, std::string>* sentTexts) const;
    void raiseTerminalCounters(const SyncQueueItem& item, const nlohmann::ordered_json& result);
    void settleReturnInventory(const SyncQueueItem& item);
    // `requestText`, when given, is the item's outboundRequestText worked out beforehand.
    void writeOutboundEntry(const SyncQueueItem& item, const std::string& message, const std::string& runId,
                            SyncLogStatus status, const std::optional<nlohmann::ordered_json>& response,
                            const std::string* requestText = nullptr);

    struct KnownQueueRow {
        SyncProcedureCommand command;
        int priorityClass = 0;
    };
    // What currency depends on of an item the selection found current.
    struct CurrentItem {
        std::int64_t id = 0;
        SyncProcedureCommand command;
        std::string tableName;
        std::string recordGuid;
        std::vector<SyncSourceMember> members;
        bool operator==(const CurrentItem&) const = default;
    };
    ReadMark currentReadMark();
    // Starts a step: forgets what was learned when the mark no longer holds; answers the mark the
    // step ends with.
    ReadMark beginReads();
    // Ends a step that completed: what is known holds as of its start plus its own changes.
    void endReads(const ReadMark& start);
    // Whether two of the items carry the same source row (table and GUID).
    static bool shareSourceRows(const std::vector<SyncQueueItem>& items);
    void claimCheckedItems(const std::vector<SyncQueueItem>& items, const std::string& now,
                           AdvanceClaim* prior = nullptr);
    std::map<std::int64_t, sqlite::Row> queueRowsById(const std::vector<std::int64_t>& ids);
    // The due rows' ids, unordered (the selection sorts them itself).
    std::vector<std::int64_t> dueQueueIds(const SyncDeviceIdentity& identity);
    std::vector<std::int64_t> dueQueueIdsBySql(const SyncDeviceIdentity& identity);
    // Downloads (sqlite_sync_store_inbound.cpp and neighbours).
    // One page being applied: its statements, column facts, times and counters.
    struct InboundPage;
    void applyInboundChange(InboundPage& page, const ServerChange& change);
    void writeInboundJournal(SyncStatementCache& statements, const ServerChange& change,
                             const SyncDeviceIdentity& identity, const std::string& message, const std::string& runId,
                             SyncLogStatus status, std::optional<std::int64_t> recordId,
                             const std::optional<nlohmann::ordered_json>& response, const std::string& completedAt);
    void writeSyncedRow(SyncStatementCache& statements, const std::string& table, SyncColumnValues values,
                        std::optional<std::int64_t> localId);
    void advanceCheckpoint(const std::string& table, const SyncChangePage& page, const SyncDeviceIdentity& identity,
                           std::int64_t applied, std::int64_t skipped);
    void applyTerminalBootstrapChange(SyncStatementCache& statements, const SyncTableColumns& columns,
                                      const ServerChange& change);
    std::string inboundRunId(const SyncDeviceIdentity& identity) const;

    sqlite::Connection& connection_;
    SyncRuntimeConfig config_;
    const Clock& clock_;
    mutable qint64 clockTextSecond_ = std::numeric_limits<qint64>::min();
    mutable std::string clockText_;
    UuidSource newUuid_;
    SyncTableCatalog catalog_;
    SyncAggregateReader aggregates_;
    // The listed-rows updates of claims and acknowledgements: a few large statements per table,
    // prepared once for the store's life instead of once per step (SQLite prepares them again
    // itself should the schema change).
    std::map<std::string, sqlite::Statement, std::less<>> listedRowStatements_;
    SyncPayloadBuilder payloads_;
    std::optional<SyncDeviceIdentity> identity_;
    std::optional<std::int64_t> terminalNo_;
    std::optional<ReadMark> readMark_;
    std::unordered_map<std::int64_t, KnownQueueRow> knownQueueRows_;
    // Whether a queue row belongs to the device and branch below; kept and forgotten with
    // knownQueueRows_.
    std::unordered_map<std::int64_t, bool> queueRowInScope_;
    std::optional<std::pair<std::string, std::int64_t>> queueScopeOf_;
    std::vector<CurrentItem> lastDue_;
    std::optional<ReadMark> lastDueMark_;
    // The items of the last two selections as read, by id: their acknowledgements find them here
    // (a batch is acknowledged after the selection of the batch that follows it).
    std::unordered_map<std::int64_t, SyncQueueItem> selectedQueueItems_;
    std::unordered_map<std::int64_t, SyncQueueItem> earlierSelectedQueueItems_;
};

} // namespace valtora
