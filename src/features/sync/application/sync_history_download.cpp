/*
 * Downloads payout, transfer and invoice history page by page, and refreshes the till's data after
 * a debtor payment. A download registers the device, checks readiness, then follows each table's
 * cursor until the server reports no more pages. Payout and transfer pages go to the store one at
 * a time, whereas invoice pages are gathered and stored as one snapshot. The debtor refresh
 * strings a terminal run, customer downloads and chunked invoice downloads together inside the
 * engine's slot. Every wait on the gateway or the event loop is followed by a check that the
 * engine still lives.
 */
#include "features/sync/application/sync_history_download.h"

#include "features/sync/application/sync_customer_download.h"
#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_history_store.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_readiness.h"
#include "features/sync/domain/sync_step_failure.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace valtora {

namespace {

const std::string branchTerminalTable = "branch_terminal";

// The payout and transfer history path of the synchronisation API.
const QString branchHistoryPath = QStringLiteral("/api/v1/sync/branch-history");

// Any mode other than payouts or transfers falls through to the invoice name, as it does in
// historyTables, so download rejects modes that are not history modes before calling either.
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
    // Static, because download keeps a reference to the list across its suspensions.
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
    // The whole text must be one number: "12a" stops before the end and a value beyond 64 bits
    // sets an error, so both give none. A leading minus sign is accepted.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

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

QCoro::Task<SyncRunResult> SyncHistoryDownload::download(SyncDeviceIdentity identity, SyncRunMode mode,
                                                         std::vector<std::string> invoiceNumbers,
                                                         SyncProgressCallback onProgress)
{
    // Both argument checks come before the first journal entry, so a refused call leaves no
    // started run behind.
    if (mode == SyncRunMode::invoiceHistory && invoiceNumbers.empty())
        throw SyncArgumentError("At least one invoice number is required.");
    if (!isHistoryDownload(mode)) throw SyncArgumentError("mode: A history mode is required.");

    // The code after each wait and the failure handler work from these locals, so the handler can
    // ask whether the engine lives before it uses the journal.
    const SyncEngineLife life = life_;
    const SyncGateway& gateway = gateway_;
    const SyncHistoryStores stores = stores_;
    const std::string runId = newSyncRunId();
    const std::string name = historyModeName(mode);
    const std::vector<std::string>& tables = historyTables(mode);
    reportSyncProgress(onProgress, SyncRunPhase::preparing, mode, std::nullopt, 0, 0);
    // No entry of a history download moves the last successful synchronisation.
    stores.journal.recordRun(SyncDirection::inbound,
                             "Downloading " + name + " for branch " + std::to_string(identity.branchId) + ".", runId,
                             SyncLogStatus::started, std::nullopt, false);

    std::int64_t rows = 0;
    // Names the table being downloaded for the failure entry; it is empty while registering, while
    // checking readiness and during the final snapshot write.
    std::optional<std::string> current;
    try {
        co_await gateway.registerDevice(identity);
        life.ensure();
        const SyncReadiness readiness = co_await gateway.readiness();
        life.ensure();
        if (!readiness.ready) throw SyncNotReadyError("The synchronization API is not ready for this terminal.");

        SyncInvoiceHistory kept;
        for (const auto& table : tables) {
            current = table;
            // Each table starts again from zero; no cursor is kept between downloads.
            std::string cursor = "0";
            for (;;) {
                reportSyncProgress(onProgress, SyncRunPhase::downloading, mode, table, rows, syncChangePageSize);
                SyncChangePage page = mode == SyncRunMode::invoiceHistory
                                          ? co_await gateway.invoiceHistory(identity, table, cursor, invoiceNumbers)
                                          : co_await gateway.historyPage(identity, branchHistoryPath, table, cursor);
                life.ensure();
                const auto next = integerCursor(page.nextCursor);
                const auto sent = integerCursor(cursor);
                // A last page may repeat the cursor that was sent, but a page announcing more must
                // move it forward and carry changes, or the loop could go on forever. After
                // sending "120", a reply of "120" passes only without more pages, "90" always
                // fails, and "150" with more to come fails if it is empty. A cursor that is not an
                // integer fails too.
                const bool advanced =
                    next && sent && *next >= *sent && (!page.hasMore || (*next > *sent && !page.changes.empty()));
                if (!advanced) throw SyncCursorStalledError(table, true);
                const auto count = static_cast<std::int64_t>(page.changes.size());
                // Invoice pages are only held in memory here, so a failure in a later table leaves
                // the store untouched by this download. Payout and transfer pages already applied
                // are not taken back by this code when a later page fails.
                if (mode == SyncRunMode::invoiceHistory) {
                    auto& held = kept[table];
                    for (auto& change : page.changes)
                        held.push_back(std::move(change));
                } else {
                    // Each page is written on a turn of its own, after what the till has waiting.
                    co_await nextEventLoopTurn();
                    life.ensure();
                    stores.history.applyBranchHistoryPage(table, page, identity, runId);
                }
                rows += count;
                reportSyncProgress(onProgress, SyncRunPhase::downloading, mode, table, rows, count);
                if (!page.hasMore) break;
                cursor = page.nextCursor;
            }
            // A table of the invoice history that brought nothing is still part of the snapshot.
            if (mode == SyncRunMode::invoiceHistory) kept.try_emplace(table);
        }
        // The snapshot spans all tables, so a failure while writing it must not be blamed on the
        // last one downloaded.
        current.reset();
        if (mode == SyncRunMode::invoiceHistory) {
            co_await nextEventLoopTurn();
            life.ensure();
            // The requested numbers go along with the rows, so the store also learns of invoices
            // for which nothing came back.
            const std::set<std::string> numbers(invoiceNumbers.begin(), invoiceNumbers.end());
            stores.history.applyInvoiceHistorySnapshot(kept, numbers, identity, runId);
        }
        stores.journal.recordRun(SyncDirection::inbound,
                                 name + " download completed: " + std::to_string(rows) + " records downloaded.", runId,
                                 SyncLogStatus::success, std::nullopt, false);
    } catch (...) {
        // The journal is written only while the engine lives; the exception reaches the caller
        // either way.
        if (life.alive())
            journalSyncFailure(stores.journal, SyncDirection::inbound, currentSyncFailureText(), runId, current, false);
        throw;
    }
    // The count is of changes received from the server, summed over all tables.
    co_return SyncRunResult{0, rows, 0};
}

// Cleans and checks the request before asking for the slot, so a bad request fails without waiting
// for it. An empty customer list is allowed, an empty invoice list is not.
QCoro::Task<> SyncHistoryDownload::refreshAfterDebtorPayment(SyncDeviceIdentity identity,
                                                             std::vector<std::string> invoiceNumbers,
                                                             std::vector<std::int64_t> customerIds,
                                                             std::function<QCoro::Task<>()> afterRefresh,
                                                             bool refreshTerminalSnapshot)
{
    std::vector<std::string> numbers;
    std::set<std::string> seen;
    for (const auto& number : invoiceNumbers) {
        const std::string value = trimmedSyncText(number);
        // Compared after trimming and kept in order of first appearance: " A1", "A1" and "B2"
        // become "A1" and "B2".
        if (seen.insert(value).second) numbers.push_back(value);
    }
    // A blank number trims to the empty string, so finding that in the set rejects the whole
    // request rather than dropping the entry.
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
    // The values are captured by copy and passed by value, so the coroutine owns its arguments and
    // does not depend on the lambda staying alive.
    co_await slot_.holdSlot([this, identity, numbers, customers, afterRefresh, refreshTerminalSnapshot]() {
        return refreshInSlot(identity, numbers, customers, afterRefresh, refreshTerminalSnapshot);
    });
}

// Expects the slot to be held already and calls run directly. The steps go strictly in order, and
// the first failure skips everything after it, including the caller's follow-up.
QCoro::Task<> SyncHistoryDownload::refreshInSlot(SyncDeviceIdentity identity, std::vector<std::string> invoiceNumbers,
                                                 std::vector<std::int64_t> customerIds,
                                                 std::function<QCoro::Task<>()> afterRefresh,
                                                 bool refreshTerminalSnapshot)
{
    const SyncEngineLife life = life_;
    SyncRunOptions options = SyncRunOptions::downloadOnly(branchTerminalTable);
    if (refreshTerminalSnapshot) options.snapshotTables = {branchTerminalTable};
    co_await slot_.run(identity, std::move(options));
    life.ensure();

    for (const auto customerId : customerIds) {
        co_await customers_.download(identity, customerId);
        life.ensure();
    }
    // The last chunk takes what is left: if the chunk size were 50, 120 numbers would go as 50, 50
    // and 20. The loop condition keeps every chunk non-empty, as download requires.
    for (std::size_t start = 0; start < invoiceNumbers.size(); start += syncInvoiceChunkSize) {
        const auto end = std::min(invoiceNumbers.size(), start + syncInvoiceChunkSize);
        // Each chunk is a complete download with its own run id, journal entries and snapshot, so
        // chunks stored earlier remain when a later one fails.
        co_await download(identity, SyncRunMode::invoiceHistory,
                          std::vector<std::string>(invoiceNumbers.begin() + static_cast<std::ptrdiff_t>(start),
                                                   invoiceNumbers.begin() + static_cast<std::ptrdiff_t>(end)));
        life.ensure();
    }
    // Runs within the task given to holdSlot, after all downloads have succeeded; an empty
    // function is skipped.
    if (afterRefresh) co_await afterRefresh();
}

} // namespace valtora
