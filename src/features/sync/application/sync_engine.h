#pragma once

// The one gateway through which the terminal synchronises with the ERP. A run reconciles and
// uploads the durable queue batch by batch, downloads the ERP's changes table by table from the
// per-table cursors, refreshes the customers of acknowledged debtor sales and journals every step
// in sync_log. Besides the periodic run it offers an upload-first guard around online actions,
// the refreshes after debtor payments and returns, customer refresh and search, the RFID tag
// refresh, the employee download of a newly selected terminal and the terminal-setup download.
//
// The engine holds the active-run slot and the run itself (upload, then the download of tables);
// the customer snapshots and search, the RFID tag refresh, the terminal setup and the history
// downloads (with the refresh after debtor payments) are units of their own beside it, to which
// its operations of those names forward. Each unit is given the stores and the gateway it works
// with and, where it needs them, the slot and a run inside it (SyncRunSlot), which the engine
// alone implements. The rest of the till reaches the engine through TillSync
// (SyncEngineTillSync).
//
// One run at a time: the active-run slot is the only lock of synchronisation. synchronize and
// synchronizeSelectedTerminal refuse while it is taken ("A synchronization run is already
// active."); every other operation but bootstrapTerminalSetup waits for it, checks again after
// every wake-up and then holds it for its whole body, the action of afterSynchronized included.
// The slot is released on success and on failure alike. Everything runs on the application's one
// event loop, and nothing is awaited between the last check of the slot and taking it, so two
// waiters never both take it.
//
// The engine borrows its stores and the API client, which must outlive it. When the engine itself
// goes away while an operation is suspended, the operation fails with SyncStateError "The
// synchronization engine has shut down." at its next step instead of touching it.

#include "features/sync/application/sync_customer_download.h"
#include "features/sync/application/sync_history_download.h"
#include "features/sync/application/sync_rfid_tag_refresh.h"
#include "features/sync/application/sync_run_slot.h"
#include "features/sync/application/sync_terminal_setup_download.h"
#include "features/sync/application/sync_upload_run.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_customer_snapshots.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_device_registry.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_history_store.h"
#include "features/sync/domain/sync_inbound_store.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_readiness.h"
#include "features/sync/domain/sync_run.h"
#include "features/sync/domain/sync_terminal_setup.h"
#include "features/sync/domain/sync_upload_queue.h"
#include "features/sync/domain/sync_upload_transport.h"

#include <QObject>
#include <QPointer>
#include <QScopeGuard>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace valtora {

namespace detail {
template <typename Task> struct SyncTaskResult;
template <typename T> struct SyncTaskResult<QCoro::Task<T>> {
    using type = T;
};
} // namespace detail

// The completion of one run held in the active-run slot; waiters are resumed from the event loop
// once it completes, and then look at the slot again.
class SyncRunCompletion {
public:
    bool completed() const { return completed_; }
    void complete();

    struct Awaiter {
        std::shared_ptr<SyncRunCompletion> completion;
        bool await_ready() const noexcept { return completion->completed_; }
        void await_suspend(std::coroutine_handle<> waiter) { completion->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

private:
    bool completed_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// What the engine keeps its books in; the wiring passes the implementations, which must outlive
// the engine.
struct SyncEngineStores {
    SyncDeviceRegistry& device;
    SyncJournal& journal;
    SyncUploadQueue& uploadQueue;
    SyncInboundStore& inbound;
    SyncCustomerSnapshots& customers;
    SyncTerminalSetup& terminalSetup;
    SyncHistoryStore& history;
};

class SyncEngine : public QObject, private SyncRunSlot {
    Q_OBJECT

public:
    enum class SlotPolicy {
        // Fail at once with "A synchronization run is already active." while a run holds the slot.
        refuse,
        // Await the active run's end (however long), look again, then take the slot.
        wait,
    };

    // The gateway and the transport are usually the one API client.
    SyncEngine(SyncEngineStores stores, const SyncGateway& gateway, const SyncUploadTransport& transport,
               int batchSize = syncUploadBatchSize, QObject* parent = nullptr);

    // Whether an operation holds the active-run slot (the controller drops its runs meanwhile).
    bool isRunning() const { return active_ != nullptr; }

    // ---- Operations ----

    // A run of the mode. Refuses while a run is active. invoiceHistory fails with "Invoices can
    // only be fetched by invoice number."; payoutHistory and ibtHistory are history downloads;
    // normal and downloadBackfill upload, then download the tables of downloadTables (every
    // download table when none; none at all when the set is empty).
    QCoro::Task<SyncRunResult> synchronize(SyncDeviceIdentity identity,
                                           std::optional<std::set<std::string>> downloadTables = std::nullopt,
                                           SyncRunMode mode = SyncRunMode::normal,
                                           SyncProgressCallback onProgress = {});

    // Waits for the slot, runs an upload-only run and then the action, both while holding the
    // slot; answers the action's result. When the run fails the action is not run and the run's
    // failure reaches the caller unchanged. The action is called once and may capture what it
    // needs: it is kept alive until its task has finished.
    template <typename Action>
    auto afterSynchronized(SyncDeviceIdentity identity, Action action)
        -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type>;

    // After a debtor payment or return: waits, then inside the slot a full upload with a download
    // of branch_terminal only (from "BOOTSTRAP" with the invoice counter check when
    // refreshTerminalSnapshot), the snapshot of each customer in the given order, the ERP's
    // history of the invoices (trimmed, de-duplicated, 50 at a time), then afterRefresh. Before
    // waiting it refuses an empty set of numbers, a blank number or a customer id below 1 with
    // SyncArgumentError naming invoiceNumbers.
    QCoro::Task<> refreshAfterDebtorPayment(SyncDeviceIdentity identity, std::vector<std::string> invoiceNumbers,
                                            std::vector<std::int64_t> customerIds = {},
                                            std::function<QCoro::Task<>()> afterRefresh = {},
                                            bool refreshTerminalSnapshot = false);

    // Waits, uploads, then replaces the customer's row by the ERP's snapshot. A customer the ERP
    // no longer offers is applied as deleted and the call fails with "The customer is no longer
    // available in the ERP.". An id below 1: SyncArgumentError "A positive customer identity is
    // required." before waiting.
    QCoro::Task<> refreshCustomer(SyncDeviceIdentity identity, std::int64_t customerId);

    // Waits, then reads the validated customers matching the text (at most 50, nothing stored).
    // A text that trimmed holds not 1 to 250 characters: SyncArgumentError "A customer search
    // query is required." before waiting.
    QCoro::Task<std::vector<ServerChange>> searchCustomers(SyncDeviceIdentity identity, std::string query);

    // Waits, then a full upload followed by a download of rfid_tag only.
    QCoro::Task<> refreshRfidTags(SyncDeviceIdentity identity);

    // The access flow's choice of terminal: prepares the identity of that branch terminal and
    // downloads the employees (synchronize with {employee}). Refuses while a run is active, before
    // the identity is touched.
    QCoro::Task<> synchronizeSelectedTerminal(std::int64_t branchId, std::int64_t terminalId);

    // The terminal-setup catalogue for the device id (trimmed), applied in one transaction. Takes
    // no slot: the access flow calls it before any terminal is registered. A blank id:
    // SyncArgumentError "deviceId: A device identity is required.".
    QCoro::Task<> bootstrapTerminalSetup(std::string deviceId);

    // Takes the slot by the policy, awaits the body, and releases the slot on success and failure
    // alike; answers the body's result or passes its failure on. The body is called once, when the
    // slot is held, and must answer a QCoro::Task.
    template <typename Body>
    auto runExclusive(SlotPolicy policy, Body body)
        -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Body&>>::type>;

    // ---- History (runs inside the caller's slot) ----

    // The payout, transfer and invoice history downloads: every table of the mode from cursor "0"
    // (histories keep no checkpoint). Payout and transfer pages are applied page by page; the
    // invoice history (which needs invoice numbers, at most 50) is kept and applied at the end in
    // one transaction. Answers uploaded 0, the rows received, conflicts 0. Its journal entries
    // never count as a successful synchronisation.
    QCoro::Task<SyncRunResult> downloadHistory(SyncDeviceIdentity identity, SyncRunMode mode,
                                               std::vector<std::string> invoiceNumbers = {},
                                               SyncProgressCallback onProgress = {});

private:
    // ---- The slot and the run, for the engine's units ----

    QCoro::Task<> holdSlot(std::function<QCoro::Task<>()> body) override;
    // One run: preparation, upload, lay-by renames, backfill reset, summary, tables, customers.
    QCoro::Task<SyncRunResult> run(SyncDeviceIdentity identity, SyncRunOptions options) override;

    // Throws SyncStateError "The synchronization engine has shut down." when the engine is gone.
    static void ensureAlive(const QPointer<SyncEngine>& engine);

    // One table's change pages from its cursor; answers the rows downloaded.
    QCoro::Task<std::int64_t> downloadTable(SyncDeviceIdentity identity, std::string table, std::string cursor,
                                            bool terminalSnapshot, std::string runId, SyncRunOptions options,
                                            std::int64_t downloadedBefore);

    QCoro::Task<SyncRunResult> synchronizeBody(SyncDeviceIdentity identity,
                                               std::optional<std::set<std::string>> downloadTables, SyncRunMode mode,
                                               SyncProgressCallback onProgress);

    template <typename Action>
    static auto afterUploadThen(SyncEngine* engine, SyncDeviceIdentity identity, Action* action)
        -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type>;

    // ERP invoice numbers of lay-bys whose local number differs, in order.
    std::vector<std::string> pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity);

    SyncEngineStores stores_;
    // Everything but the upload goes through the gateway; the upload loop sends through the
    // transport (the wiring passes the one API client for both).
    const SyncGateway& gateway_;
    const SyncUploadTransport& transport_;
    int batchSize_;
    std::shared_ptr<SyncRunCompletion> active_;

    // The units, each with the stores and the gateway it works with and the engine's slot.
    SyncCustomerDownload customers_{gateway_, stores_.customers, *this, SyncEngineLife(this)};
    SyncRfidTagRefresh rfidTags_{*this};
    SyncTerminalSetupDownload terminalSetup_{gateway_, stores_.terminalSetup, SyncEngineLife(this)};
    SyncHistoryDownload history_{gateway_, SyncHistoryStores{stores_.journal, stores_.history}, customers_, *this,
                                 SyncEngineLife(this)};
};

// ---- Templates ----

template <typename Body>
auto SyncEngine::runExclusive(SlotPolicy policy, Body body)
    -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Body&>>::type>
{
    using Result = typename detail::SyncTaskResult<std::invoke_result_t<Body&>>::type;
    QPointer<SyncEngine> self(this);
    while (self->active_) {
        if (policy == SlotPolicy::refuse) throw SyncStateError("A synchronization run is already active.");
        co_await SyncRunCompletion::Awaiter{self->active_};
        ensureAlive(self);
    }
    // Nothing has been awaited since the slot was seen free.
    auto handle = std::make_shared<SyncRunCompletion>();
    active_ = handle;

    // The slot is freed however the body ends, before the caller sees its outcome; waiters resume
    // from the event loop.
    const auto release = qScopeGuard([self, handle] {
        if (self && self->active_ == handle) self->active_.reset();
        handle->complete();
    });
    if constexpr (std::is_void_v<Result>) {
        co_await body();
    } else {
        co_return co_await body();
    }
}

template <typename Action>
auto SyncEngine::afterUploadThen(SyncEngine* engine, SyncDeviceIdentity identity, Action* action)
    -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type>
{
    using Result = typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type;
    QPointer<SyncEngine> self(engine);
    co_await engine->run(identity, SyncRunOptions::uploadOnly());
    ensureAlive(self);
    if constexpr (std::is_void_v<Result>) {
        co_await (*action)();
    } else {
        co_return co_await (*action)();
    }
}

template <typename Action>
auto SyncEngine::afterSynchronized(SyncDeviceIdentity identity, Action action)
    -> QCoro::Task<typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type>
{
    using Result = typename detail::SyncTaskResult<std::invoke_result_t<Action&>>::type;
    // The body only calls coroutines whose state lives in their own frames; the action itself
    // lives in this frame until its task has finished.
    Action* held = &action;
    if constexpr (std::is_void_v<Result>) {
        co_await runExclusive(SlotPolicy::wait, [this, identity, held]() -> QCoro::Task<> {
            return afterUploadThen(this, identity, held);
        });
    } else {
        co_return co_await runExclusive(SlotPolicy::wait, [this, identity, held]() -> QCoro::Task<Result> {
            return afterUploadThen(this, identity, held);
        });
    }
}

} // namespace valtora
