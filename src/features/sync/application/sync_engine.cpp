#include "features/sync/application/sync_engine.h"

#include "core/support/logging.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_json.h"

#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <algorithm>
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

constexpr int customerRowLimit = 50;
constexpr int customerQueryLimit = 250;

std::string newRunId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

// A cursor or summary value as a number for comparison; a text that is not an integer counts as 0.
std::int64_t cursorValue(const std::string& text)
{
    const std::string value = trimmed(text);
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

void report(const SyncProgressCallback& onProgress, SyncRunPhase phase, SyncRunMode mode,
            std::optional<std::string> table, std::int64_t processed, std::int64_t batchSize)
{
    if (onProgress) onProgress(SyncRunProgress{phase, mode, std::move(table), processed, batchSize});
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

bool isDeletedCustomer(const ServerChange& row)
{
    return row.operation == SyncOperation::remove || !jsonMember(row.payload, "deleted_at").is_null();
}

const std::string& historyModeName(SyncRunMode mode)
{
    static const std::string payouts = "payoutHistory";
    static const std::string transfers = "ibtHistory";
    static const std::string invoices = "invoiceHistory";
    if (mode == SyncRunMode::payoutHistory) return payouts;
    if (mode == SyncRunMode::ibtHistory) return transfers;
    return invoices;
}

// The tables of a history mode, in download order.
const std::vector<std::string>& historyTables(SyncRunMode mode)
{
    static const std::vector<std::string> payouts{"pay_out"};
    static const std::vector<std::string> transfers{"ibt_header", "ibt_detail"};
    static const std::vector<std::string> invoices{"invoice_header", "invoice_detail", "invoice_payment"};
    if (mode == SyncRunMode::payoutHistory) return payouts;
    if (mode == SyncRunMode::ibtHistory) return transfers;
    return invoices;
}

// A history cursor as an integer; none for any other text.
std::optional<std::int64_t> integerCursor(const std::string& text)
{
    std::int64_t number = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// The payout and transfer history path of the synchronisation API.
const QString branchHistoryPath = QStringLiteral("/api/v1/sync/branch-history");

std::string describeNumbers(const std::vector<std::string>& numbers)
{
    std::string text = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + numbers[i] + "\"";
    }
    return text + "]";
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
    if (!engine) throw SyncStateError("The synchronization engine has shut down.");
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
    RunOptions options;
    options.downloadTables = std::move(downloadTables);
    options.mode = mode;
    options.onProgress = std::move(onProgress);
    co_return co_await run(std::move(identity), std::move(options));
}

QCoro::Task<> SyncEngine::refreshAfterDebtorPayment(SyncDeviceIdentity identity,
                                                    std::vector<std::string> invoiceNumbers,
                                                    std::vector<std::int64_t> customerIds,
                                                    std::function<QCoro::Task<>()> afterRefresh,
                                                    bool refreshTerminalSnapshot)
{
    std::vector<std::string> numbers;
    std::set<std::string> seen;
    for (const auto& number : invoiceNumbers) {
        const std::string value = trimmed(number);
        if (seen.insert(value).second) numbers.push_back(value);
    }
    bool valid = !numbers.empty() && !seen.contains(std::string());
    std::vector<std::int64_t> customers;
    for (const auto id : customerIds) {
        if (id < 1) valid = false;
        if (std::find(customers.begin(), customers.end(), id) == customers.end()) customers.push_back(id);
    }
    if (!valid) {
        throw SyncArgumentError("invoiceNumbers: " + describeNumbers(invoiceNumbers) +
                                ": Select at least one invoice number, none blank, and positive customer identities.");
    }
    co_await runExclusive(
        SlotPolicy::wait, [this, identity, numbers, customers, afterRefresh, refreshTerminalSnapshot]() {
            return refreshAfterDebtorPaymentBody(identity, numbers, customers, afterRefresh, refreshTerminalSnapshot);
        });
}

QCoro::Task<> SyncEngine::refreshAfterDebtorPaymentBody(SyncDeviceIdentity identity,
                                                        std::vector<std::string> invoiceNumbers,
                                                        std::vector<std::int64_t> customerIds,
                                                        std::function<QCoro::Task<>()> afterRefresh,
                                                        bool refreshTerminalSnapshot)
{
    QPointer<SyncEngine> self(this);
    RunOptions options;
    options.downloadTables = std::set<std::string>{branchTerminalTable};
    options.refreshInvoiceCustomers = false;
    if (refreshTerminalSnapshot) options.snapshotTables = {branchTerminalTable};
    co_await run(identity, std::move(options));
    ensureAlive(self);

    for (const auto customerId : customerIds) {
        co_await downloadCustomers(identity, customerId);
        ensureAlive(self);
    }
    for (std::size_t start = 0; start < invoiceNumbers.size(); start += invoiceChunkSize) {
        const auto end = std::min(invoiceNumbers.size(), start + invoiceChunkSize);
        co_await downloadHistory(identity, SyncRunMode::invoiceHistory,
                                 std::vector<std::string>(invoiceNumbers.begin() + static_cast<std::ptrdiff_t>(start),
                                                          invoiceNumbers.begin() + static_cast<std::ptrdiff_t>(end)));
        ensureAlive(self);
    }
    if (afterRefresh) co_await afterRefresh();
}

QCoro::Task<> SyncEngine::refreshCustomer(SyncDeviceIdentity identity, std::int64_t customerId)
{
    if (customerId < 1) throw SyncArgumentError("A positive customer identity is required.");
    co_await runExclusive(SlotPolicy::wait,
                          [this, identity, customerId]() { return refreshCustomerBody(identity, customerId); });
}

QCoro::Task<> SyncEngine::refreshCustomerBody(SyncDeviceIdentity identity, std::int64_t customerId)
{
    QPointer<SyncEngine> self(this);
    co_await uploadOnly(identity);
    ensureAlive(self);
    co_await downloadCustomers(identity, customerId);
}

QCoro::Task<std::vector<ServerChange>> SyncEngine::searchCustomers(SyncDeviceIdentity identity, std::string query)
{
    const QString text = QString::fromStdString(query).trimmed();
    const auto characters = text.toUcs4().size();
    if (characters < 1 || characters > customerQueryLimit)
        throw SyncArgumentError("A customer search query is required.");
    co_return co_await runExclusive(SlotPolicy::wait, [this, identity, text]() {
        return readCustomers(identity, std::nullopt, text.toStdString());
    });
}

QCoro::Task<> SyncEngine::refreshRfidTags(SyncDeviceIdentity identity)
{
    co_await runExclusive(SlotPolicy::wait, [this, identity]() -> QCoro::Task<SyncRunResult> {
        RunOptions options;
        options.downloadTables = std::set<std::string>{"rfid_tag"};
        options.refreshInvoiceCustomers = false;
        return run(identity, std::move(options));
    });
}

QCoro::Task<> SyncEngine::synchronizeSelectedTerminal(std::int64_t branchId, std::int64_t terminalId)
{
    // Refused before the identity is prepared: preparing swaps the store's identity, which a
    // run in flight still journals under.
    if (isRunning()) throw SyncStateError("A synchronization run is already active.");
    const SyncDeviceIdentity identity = stores_.device.prepareIdentity(branchId, terminalId);
    co_await synchronize(identity, std::set<std::string>{"employee"});
}

QCoro::Task<> SyncEngine::bootstrapTerminalSetup(std::string deviceId)
{
    const std::string device = trimmed(deviceId);
    if (device.empty()) throw SyncArgumentError("deviceId: A device identity is required.");
    QPointer<SyncEngine> self(this);
    const auto rows = co_await gateway_.terminalBootstrap(device);
    ensureAlive(self);
    stores_.terminalSetup.applyTerminalBootstrap(device, rows);
}

QCoro::Task<> SyncEngine::uploadOnly(SyncDeviceIdentity identity)
{
    RunOptions options;
    options.downloadTables = std::set<std::string>{};
    options.refreshInvoiceCustomers = false;
    co_await run(std::move(identity), std::move(options));
}

// ---- A run ----

QCoro::Task<SyncRunResult> SyncEngine::run(SyncDeviceIdentity identity, RunOptions options)
{
    QPointer<SyncEngine> self(this);
    SyncRunResult result;
    const std::string runId = newRunId();
    report(options.onProgress, SyncRunPhase::preparing, options.mode, std::nullopt, 0, 0);
    stores_.journal.recordRun(SyncDirection::outbound, "Preparing the durable SQLite synchronization queue.", runId,
                              SyncLogStatus::started);

    // Preparation: one guarded step.
    try {
        stores_.uploadQueue.reconcilePendingRows(identity);
        co_await gateway_.registerDevice(identity);
        ensureAlive(self);
        const SyncReadiness readiness = co_await gateway_.readiness();
        ensureAlive(self);
        if (!readiness.ready)
            throw SyncStateError("The synchronization API is not ready for this tenant and terminal.");
    } catch (...) {
        // Journalled on the spot (nothing to await), then passed on as it was thrown.
        if (self) journalFailure(SyncDirection::outbound, currentSyncFailureText(), runId);
        throw;
    }

    // Upload: due batches until none is due or one comes back with anything but SYNCED.
    {
        const SyncProgressCallback onProgress = options.onProgress;
        const SyncRunMode mode = options.mode;
        const auto uploaded = co_await uploadDueBatches(stores_.uploadQueue, stores_.journal, transport_, identity, runId,
                                                        batchSize_, [onProgress, mode](int acknowledged, int batch) {
                                                            report(onProgress, SyncRunPhase::uploading, mode,
                                                                   std::nullopt, acknowledged, batch);
                                                        });
        ensureAlive(self);
        result.uploaded += uploaded.uploaded;
        result.conflicts += uploaded.conflicts;
    }

    // Lay-bys that the ERP numbered anew, in every run (also upload-only ones).
    const auto renames = pendingLaybyInvoiceRenames(identity);
    for (std::size_t start = 0; start < renames.size(); start += invoiceChunkSize) {
        const auto end = std::min(renames.size(), start + invoiceChunkSize);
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
    }

    if (options.refreshInvoiceCustomers) {
        try {
            for (const auto customerId : stores_.customers.pendingCustomerRefreshes(identity)) {
                co_await downloadCustomers(identity, customerId);
                ensureAlive(self);
                result.downloaded += 1;
            }
        } catch (...) {
            // A failed refresh is no successful synchronisation.
            if (self) journalFailure(SyncDirection::inbound, currentSyncFailureText(), runId, customerTable, false);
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
                                                    bool terminalSnapshot, std::string runId, RunOptions options,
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
            report(options.onProgress, SyncRunPhase::downloading, options.mode, table, downloadedBefore + downloaded,
                   pageSize);
            std::optional<QCoro::Task<SyncChangePage>> asked = std::move(ahead);
            ahead.reset();
            const SyncChangePage page =
                asked ? co_await std::move(*asked) : co_await gateway_.changes(identity, table, cursor);
            ensureAlive(self);
            if (terminalSnapshot && checkTerminalCounter(page, identity)) terminalSeen = true;
            const bool stuck = page.hasMore && !sent.insert(page.nextCursor).second;
            if (page.hasMore && !stuck) ahead.emplace(gateway_.changes(identity, table, page.nextCursor));
            stores_.inbound.applyChangePage(table, page, identity, runId);
            if (stuck) throw SyncStateError("The synchronization API did not advance the " + table + " cursor.");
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
            journalFailure(SyncDirection::inbound, text, runId, table);
        }
        failure->raise();
    }
    co_return downloaded;
}

void SyncEngine::journalFailure(SyncDirection direction, const std::string& text, const std::string& runId,
                                const std::optional<std::string>& table, bool updatesSyncFreshness)
{
    try {
        stores_.journal.recordRun(direction, text, runId, SyncLogStatus::failed, table, updatesSyncFreshness);
    } catch (const std::exception& bookkeeping) {
        qCWarning(logging::sync) << "Journalling a failed synchronization step did not succeed:" << bookkeeping.what();
    }
}

// ---- Customers ----

QCoro::Task<std::vector<ServerChange>> SyncEngine::readCustomers(SyncDeviceIdentity identity,
                                                                 std::optional<std::int64_t> customerId,
                                                                 std::optional<std::string> query)
{
    QPointer<SyncEngine> self(this);
    co_await gateway_.registerDevice(identity);
    ensureAlive(self);
    const SyncReadiness readiness = co_await gateway_.readiness();
    ensureAlive(self);
    if (!readiness.ready) throw SyncStateError("The synchronization API is not ready for this terminal.");
    auto rows = co_await gateway_.customers(identity, customerId, query);
    ensureAlive(self);

    if (rows.size() > customerRowLimit ||
        (customerId && (rows.size() != 1 || jsonNullableInt(jsonMember(rows.front().payload, "id")) != *customerId)))
        throw SyncStateError("The ERP did not return the requested customer.");

    std::set<std::int64_t> ids;
    std::set<std::string> guids;
    for (const auto& row : rows) {
        const auto& id = jsonMember(row.payload, "id");
        const auto& guid = jsonMember(row.payload, "guid_customer");
        const auto& number = jsonMember(row.payload, "customer_no");
        const bool valid = row.tableName == customerTable && id.is_number_integer() && id.get<std::int64_t>() > 0 &&
                           !trimmed(row.recordGuid).empty() && guid.is_string() &&
                           guid.get<std::string>() == row.recordGuid && !number.is_null() &&
                           !trimmed(jsonText(number)).empty() && (customerId || !isDeletedCustomer(row)) &&
                           ids.insert(id.get<std::int64_t>()).second && guids.insert(row.recordGuid).second;
        if (!valid) throw SyncStateError("The ERP returned an invalid customer snapshot.");
    }
    co_return rows;
}

QCoro::Task<> SyncEngine::downloadCustomers(SyncDeviceIdentity identity, std::int64_t customerId)
{
    QPointer<SyncEngine> self(this);
    const auto rows = co_await readCustomers(identity, customerId, std::nullopt);
    ensureAlive(self);
    stores_.customers.applyCustomerSnapshot(rows, identity);
    // The deletion is applied first, so the local customer is gone too when this fails.
    if (isDeletedCustomer(rows.front())) throw SyncStateError("The customer is no longer available in the ERP.");
}

// ---- History ----

QCoro::Task<SyncRunResult> SyncEngine::downloadHistory(SyncDeviceIdentity identity, SyncRunMode mode,
                                                       std::vector<std::string> invoiceNumbers,
                                                       SyncProgressCallback onProgress)
{
    if (mode == SyncRunMode::invoiceHistory && invoiceNumbers.empty())
        throw SyncArgumentError("At least one invoice number is required.");
    if (!isHistoryDownload(mode)) throw SyncArgumentError("mode: A history mode is required.");

    QPointer<SyncEngine> self(this);
    const std::string runId = newRunId();
    const std::string name = historyModeName(mode);
    const std::vector<std::string>& tables = historyTables(mode);
    report(onProgress, SyncRunPhase::preparing, mode, std::nullopt, 0, 0);
    // No entry of a history download moves the last successful synchronisation.
    stores_.journal.recordRun(SyncDirection::inbound,
                              "Downloading " + name + " for branch " + std::to_string(identity.branchId) + ".", runId,
                              SyncLogStatus::started, std::nullopt, false);

    std::int64_t rows = 0;
    std::optional<std::string> current;
    try {
        co_await gateway_.registerDevice(identity);
        ensureAlive(self);
        const SyncReadiness readiness = co_await gateway_.readiness();
        ensureAlive(self);
        if (!readiness.ready) throw SyncStateError("The synchronization API is not ready for this terminal.");

        SyncInvoiceHistory kept;
        for (const auto& table : tables) {
            current = table;
            std::string cursor = "0";
            for (;;) {
                report(onProgress, SyncRunPhase::downloading, mode, table, rows, pageSize);
                SyncChangePage page =
                    mode == SyncRunMode::invoiceHistory
                        ? co_await gateway_.invoiceHistory(identity, table, cursor, invoiceNumbers)
                        : co_await gateway_.historyPage(identity, branchHistoryPath, table, cursor);
                ensureAlive(self);
                const auto next = integerCursor(page.nextCursor);
                const auto sent = integerCursor(cursor);
                const bool advanced = next && sent && *next >= *sent &&
                                      (!page.hasMore || (*next > *sent && !page.changes.empty()));
                if (!advanced) throw SyncStateError("The history API did not advance the " + table + " cursor.");
                const auto count = static_cast<std::int64_t>(page.changes.size());
                if (mode == SyncRunMode::invoiceHistory) {
                    auto& held = kept[table];
                    for (auto& change : page.changes)
                        held.push_back(std::move(change));
                } else {
                    stores_.history.applyBranchHistoryPage(table, page, identity, runId);
                }
                rows += count;
                report(onProgress, SyncRunPhase::downloading, mode, table, rows, count);
                if (!page.hasMore) break;
                cursor = page.nextCursor;
            }
            // A table of the invoice history that brought nothing is still part of the snapshot.
            if (mode == SyncRunMode::invoiceHistory) kept.try_emplace(table);
        }
        current.reset();
        if (mode == SyncRunMode::invoiceHistory) {
            const std::set<std::string> numbers(invoiceNumbers.begin(), invoiceNumbers.end());
            stores_.history.applyInvoiceHistorySnapshot(kept, numbers, identity, runId);
        }
        stores_.journal.recordRun(SyncDirection::inbound,
                                  name + " download completed: " + std::to_string(rows) + " records downloaded.",
                                  runId, SyncLogStatus::success, std::nullopt, false);
    } catch (...) {
        if (self) journalFailure(SyncDirection::inbound, currentSyncFailureText(), runId, current, false);
        throw;
    }
    co_return SyncRunResult{0, rows, 0};
}

std::vector<std::string> SyncEngine::pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity)
{
    const auto numbers = stores_.history.pendingLaybyInvoiceRenames(identity);
    return {numbers.begin(), numbers.end()};
}

} // namespace valtora
