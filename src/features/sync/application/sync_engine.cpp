#include "features/sync/application/sync_engine.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_step_failure.h"

#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <map>

namespace valtora {

namespace {

const std::string bootstrapCursor = "BOOTSTRAP";
const std::string branchTerminalTable = "branch_terminal";
const std::string customerTable = "customer";
// These tables never come through change pages: customers come as snapshots, invoices through
// their history.
const std::set<std::string> tablesWithoutChangePages{"customer", "invoice_header", "invoice_detail", "invoice_payment"};

// A cursor or summary value as a number for comparison; a text that is not an integer counts as 0.
std::int64_t cursorValue(const std::string& text)
{
    const std::string value = trimmedSyncText(text);
    std::int64_t number = 0;
    const auto* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end) return 0;
    return number;
}

bool startsWithBootstrap(const std::string& cursor)
{
    return cursor.rfind(bootstrapCursor, 0) == 0;
}

// The terminal's invoice counter as the ERP sends it: an integer or a decimal number, finite,
// whole and at least 1 ("12" and 12.0 pass; 0, 2.5, "" and "abc" do not).
bool validInvoiceCounter(const nlohmann::ordered_json& value)
{
    if (value.is_null() || value.is_boolean() || value.is_object() || value.is_array()) return false;
    const QString text = QString::fromStdString(jsonText(value)).trimmed();
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch()) return false;
    bool ok = false;
    const double counter = text.toDouble(&ok);
    return ok && std::isfinite(counter) && counter >= 1 && std::floor(counter) == counter;
}

// Checks the registered terminal's rows in a branch_terminal snapshot page before it is applied;
// answers whether the page held the terminal.
bool checkTerminalCounter(const SyncChangePage& page, const SyncDeviceIdentity& identity)
{
    bool seen = false;
    for (const auto& change : page.changes) {
        const auto id = jsonNullableInt(jsonMember(change.payload, "id"));
        const auto branch = jsonNullableInt(jsonMember(change.payload, "branch_id"));
        if (id != identity.terminalId || branch != identity.branchId) continue;
        if (change.operation == SyncOperation::remove ||
            !validInvoiceCounter(jsonMember(change.payload, "next_invoice")))
            throw SyncStateError("The server returned an invalid invoice counter.");
        seen = true;
    }
    return seen;
}

} // namespace

void SyncRunCompletion::complete()
{
    if (completed_) return;
    completed_ = true;
    // Waiters resume from the event loop, after the finished operation has delivered its outcome;
    // each then looks at the slot again.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto waiter : waiters)
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

SyncEngine::SyncEngine(SyncEngineStores stores, const SyncGateway& gateway, const SyncUploadTransport& transport,
                       int batchSize, QObject* parent)
    : QObject(parent), stores_(stores), gateway_(gateway), transport_(transport), batchSize_(batchSize)
{
}

void SyncEngine::ensureAlive(const QPointer<SyncEngine>& engine)
{
    SyncEngineLife(engine.data()).ensure();
}

// ---- Operations ----

QCoro::Task<SyncRunResult> SyncEngine::synchronize(SyncDeviceIdentity identity,
                                                   std::optional<std::set<std::string>> downloadTables,
                                                   SyncRunMode mode, SyncProgressCallback onProgress)
{
    co_return co_await runExclusive(SlotPolicy::refuse, [this, identity, downloadTables, mode, onProgress]() {
        return synchronizeBody(identity, downloadTables, mode, onProgress);
    });
}

QCoro::Task<SyncRunResult> SyncEngine::synchronizeBody(SyncDeviceIdentity identity,
                                                       std::optional<std::set<std::string>> downloadTables,
                                                       SyncRunMode mode, SyncProgressCallback onProgress)
{
    if (mode == SyncRunMode::invoiceHistory) throw SyncStateError("Invoices can only be fetched by invoice number.");
    if (isHistoryDownload(mode)) co_return co_await downloadHistory(identity, mode, {}, std::move(onProgress));
    SyncRunOptions options;
    options.downloadTables = std::move(downloadTables);
    options.mode = mode;
    options.onProgress = std::move(onProgress);
    co_return co_await run(std::move(identity), std::move(options));
}

// ---- Operations of the engine's units ----

QCoro::Task<> SyncEngine::refreshAfterDebtorPayment(SyncDeviceIdentity identity,
                                                    std::vector<std::string> invoiceNumbers,
                                                    std::vector<std::int64_t> customerIds,
                                                    std::function<QCoro::Task<>()> afterRefresh,
                                                    bool refreshTerminalSnapshot)
{
    return history_.refreshAfterDebtorPayment(std::move(identity), std::move(invoiceNumbers), std::move(customerIds),
                                              std::move(afterRefresh), refreshTerminalSnapshot);
}

QCoro::Task<> SyncEngine::refreshCustomer(SyncDeviceIdentity identity, std::int64_t customerId)
{
    return customers_.refresh(std::move(identity), customerId);
}

QCoro::Task<std::vector<ServerChange>> SyncEngine::searchCustomers(SyncDeviceIdentity identity, std::string query)
{
    return customers_.search(std::move(identity), std::move(query));
}

QCoro::Task<> SyncEngine::refreshRfidTags(SyncDeviceIdentity identity)
{
    return rfidTags_.refresh(std::move(identity));
}

QCoro::Task<> SyncEngine::bootstrapTerminalSetup(std::string deviceId)
{
    return terminalSetup_.download(std::move(deviceId));
}

QCoro::Task<SyncRunResult> SyncEngine::downloadHistory(SyncDeviceIdentity identity, SyncRunMode mode,
                                                       std::vector<std::string> invoiceNumbers,
                                                       SyncProgressCallback onProgress)
{
    return history_.download(std::move(identity), mode, std::move(invoiceNumbers), std::move(onProgress));
}

// ---- The run ----

QCoro::Task<> SyncEngine::synchronizeSelectedTerminal(std::int64_t branchId, std::int64_t terminalId)
{
    // Refused before the identity is prepared: preparing swaps the store's identity, which a
    // run in flight still journals under.
    if (isRunning()) throw SyncStateError("A synchronization run is already active.");
    const SyncDeviceIdentity identity = stores_.device.prepareIdentity(branchId, terminalId);
    co_await synchronize(identity, std::set<std::string>{"employee"});
}

QCoro::Task<> SyncEngine::holdSlot(std::function<QCoro::Task<>()> body)
{
    return runExclusive(SlotPolicy::wait, std::move(body));
}

QCoro::Task<SyncRunResult> SyncEngine::run(SyncDeviceIdentity identity, SyncRunOptions options)
{
    QPointer<SyncEngine> self(this);
    SyncRunResult result;
    const std::string runId = newSyncRunId();
    reportSyncProgress(options.onProgress, SyncRunPhase::preparing, options.mode, std::nullopt, 0, 0);
    stores_.journal.recordRun(SyncDirection::outbound, "Preparing the durable SQLite synchronization queue.", runId,
                              SyncLogStatus::started);

    // Preparation: one guarded step.
    try {
        // The reconcile is one transaction over the whole queue: it starts once what the till has
        // waiting has run.
        co_await nextEventLoopTurn();
        ensureAlive(self);
        stores_.uploadQueue.reconcilePendingRows(identity);
        co_await gateway_.registerDevice(identity);
        ensureAlive(self);
        const SyncReadiness readiness = co_await gateway_.readiness();
        ensureAlive(self);
        if (!readiness.ready)
            throw SyncNotReadyError("The synchronization API is not ready for this tenant and terminal.");
    } catch (...) {
        // Journalled on the spot (nothing to await), then passed on as it was thrown.
        if (self) journalSyncFailure(stores_.journal, SyncDirection::outbound, currentSyncFailureText(), runId);
        throw;
    }

    // Upload: due batches until none is due or one comes back with anything but SYNCED.
    {
        const SyncProgressCallback onProgress = options.onProgress;
        const SyncRunMode mode = options.mode;
        const auto uploaded = co_await uploadDueBatches(
            stores_.uploadQueue, stores_.journal, transport_, identity, runId, batchSize_,
            [onProgress, mode](int acknowledged, int batch) {
                reportSyncProgress(onProgress, SyncRunPhase::uploading, mode, std::nullopt, acknowledged, batch);
            });
        ensureAlive(self);
        result.uploaded += uploaded.uploaded;
        result.conflicts += uploaded.conflicts;
    }

    // Lay-bys that the ERP numbered anew, in every run (also upload-only ones).
    const auto renames = pendingLaybyInvoiceRenames(identity);
    for (std::size_t start = 0; start < renames.size(); start += syncInvoiceChunkSize) {
        const auto end = std::min(renames.size(), start + syncInvoiceChunkSize);
        const auto chunk =
            co_await downloadHistory(identity, SyncRunMode::invoiceHistory,
                                     std::vector<std::string>(renames.begin() + static_cast<std::ptrdiff_t>(start),
                                                              renames.begin() + static_cast<std::ptrdiff_t>(end)),
                                     options.onProgress);
        ensureAlive(self);
        result.downloaded += chunk.downloaded;
    }

    if (options.mode == SyncRunMode::downloadBackfill) stores_.inbound.resetDownloadCheckpoints();

    std::map<std::string, std::string> summary;
    if (!options.downloadTables || !options.downloadTables->empty()) {
        summary = co_await gateway_.changeSummary(identity);
        ensureAlive(self);
    }

    for (const auto tableName : syncDownloadTableNames()) {
        const std::string table(tableName);
        if (tablesWithoutChangePages.contains(table)) continue;
        if (options.downloadTables && !options.downloadTables->contains(table)) continue;
        const bool snapshot = options.snapshotTables.contains(table);
        const std::string cursor = snapshot ? bootstrapCursor : stores_.inbound.checkpointFor(table);
        if (!startsWithBootstrap(cursor)) {
            const auto known = summary.find(table);
            if (known == summary.end() || cursorValue(cursor) >= cursorValue(known->second)) continue;
        }
        stores_.inbound.markCheckpointStarted(table);
        stores_.journal.recordRun(SyncDirection::inbound,
                                  options.mode == SyncRunMode::downloadBackfill
                                      ? "Backfilling " + table + " from PostgreSQL."
                                      : "Downloading changes for " + table + ".",
                                  runId, SyncLogStatus::started, table);
        result.downloaded += co_await downloadTable(identity, table, cursor, snapshot && table == branchTerminalTable,
                                                    runId, options, result.downloaded);
        ensureAlive(self);
        // The next table's bookkeeping on a turn of its own, not behind the last page of this one.
        co_await nextEventLoopTurn();
        ensureAlive(self);
    }

    if (options.refreshInvoiceCustomers) {
        try {
            for (const auto customerId : stores_.customers.pendingCustomerRefreshes(identity)) {
                co_await customers_.download(identity, customerId);
                ensureAlive(self);
                result.downloaded += 1;
            }
        } catch (...) {
            // A failed refresh is no successful synchronisation.
            if (self)
                journalSyncFailure(stores_.journal, SyncDirection::inbound, currentSyncFailureText(), runId,
                                   customerTable, false);
            throw;
        }
    }

    stores_.journal.recordRun(SyncDirection::inbound,
                              "Synchronization completed: " + std::to_string(result.uploaded) + " uploaded, " +
                                  std::to_string(result.downloaded) + " downloaded, " +
                                  std::to_string(result.conflicts) + " conflicts.",
                              runId, SyncLogStatus::success);
    co_return result;
}

QCoro::Task<std::int64_t> SyncEngine::downloadTable(SyncDeviceIdentity identity, std::string table, std::string cursor,
                                                    bool terminalSnapshot, std::string runId, SyncRunOptions options,
                                                    std::int64_t downloadedBefore)
{
    QPointer<SyncEngine> self(this);
    std::int64_t downloaded = 0;
    std::optional<SyncStepFailure> failure;
    // The next page, asked for before the current one is applied: the ERP and the network work on
    // it while this thread writes. Only a page the cursor rules allow is asked for ahead.
    std::optional<QCoro::Task<SyncChangePage>> ahead;
    try {
        // Every cursor sent for this table in this run: a page that says more follow must move to
        // one not asked for yet, so a stuck or circling cursor ends the run instead of looping.
        std::set<std::string> sent{cursor};
        bool terminalSeen = false;
        for (;;) {
            reportSyncProgress(options.onProgress, SyncRunPhase::downloading, options.mode, table,
                               downloadedBefore + downloaded, syncChangePageSize);
            std::optional<QCoro::Task<SyncChangePage>> asked = std::move(ahead);
            ahead.reset();
            const SyncChangePage page =
                asked ? co_await std::move(*asked) : co_await gateway_.changes(identity, table, cursor);
            ensureAlive(self);
            if (terminalSnapshot && checkTerminalCounter(page, identity)) terminalSeen = true;
            const bool stuck = page.hasMore && !sent.insert(page.nextCursor).second;
            if (page.hasMore && !stuck) ahead.emplace(gateway_.changes(identity, table, page.nextCursor));
            // The page is applied on a turn of its own, after what the till has waiting.
            co_await nextEventLoopTurn();
            ensureAlive(self);
            stores_.inbound.applyChangePage(table, page, identity, runId);
            if (stuck) throw SyncCursorStalledError(table, false);
            cursor = page.nextCursor;
            downloaded += static_cast<std::int64_t>(page.changes.size());
            if (!page.hasMore) break;
        }
        if (terminalSnapshot && !terminalSeen)
            throw SyncStateError("The server did not refresh the selected terminal.");
        stores_.journal.recordRun(SyncDirection::inbound, "Checkpoint advanced to " + cursor + ".", runId,
                                  SyncLogStatus::success, table);
    } catch (...) {
        failure = SyncStepFailure::current();
    }
    if (ahead) {
        // A page asked for ahead is waited for, so no request outlives the run that made it; what
        // it brings is not applied, and its own failure is not the run's.
        try {
            co_await std::move(*ahead);
        } catch (...) {
        }
        ahead.reset();
    }
    if (failure) {
        if (self) {
            const std::string& text = failure->text;
            try {
                stores_.inbound.markCheckpointFailed(table, text);
            } catch (const std::exception& bookkeeping) {
                qCWarning(logging::sync) << "Marking the download of" << QString::fromStdString(table)
                                         << "failed did not succeed:" << bookkeeping.what();
            }
            journalSyncFailure(stores_.journal, SyncDirection::inbound, text, runId, table);
        }
        failure->raise();
    }
    co_return downloaded;
}

std::vector<std::string> SyncEngine::pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity)
{
    const auto numbers = stores_.history.pendingLaybyInvoiceRenames(identity);
    return {numbers.begin(), numbers.end()};
}

} // namespace valtora
