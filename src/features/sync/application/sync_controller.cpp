/*
 * Drives the sync engine from a timer and on request, and publishes each step as a new SyncState.
 * configure() comes first: it sets the identity, without which refresh() and synchronize() do
 * nothing, and starts the timer. The other requests all pass through synchronize(), which allows
 * one run at a time. Changes are made on a copy of the state and published by emitState(), so
 * after close() nothing more is emitted.
 */
#include "features/sync/application/sync_controller.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_upload_run.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_step_failure.h"

#include <utility>

namespace valtora {

// Must be called from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and without one the program would terminate.
SyncFailure caughtSyncFailure()
{
    using Kind = SyncFailure::Kind;
    try {
        throw;
    } catch (const SyncApiException& e) {
        // A status code means the ERP answered and refused; without one there was no usable
        // answer, which counts as unavailable.
        if (e.statusCode()) return SyncFailure::erpRefused(*e.statusCode(), e.message());
        return SyncFailure::of(Kind::erpUnavailable);
    } catch (const SyncNotReadyError&) {
        return SyncFailure::of(Kind::notReady);
    } catch (const SyncCursorStalledError& e) {
        return SyncFailure::cursorStalled(e.table(), e.history());
    } catch (...) {
        return SyncFailure::of(Kind::other);
    }
}

SyncController::SyncController(SyncEngine& engine, std::chrono::milliseconds period, SyncDeviceRegistry& device,
                               SyncDashboardSource& dashboard, QObject* parent)
    : QObject(parent), engine_(engine), period_(period), device_(device), dashboard_(dashboard)
{
}

SyncController::~SyncController() = default;

// The state is stored before the signal goes out, so slots that read it back see the new value.
void SyncController::emitState(SyncState next)
{
    if (closed_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

void SyncController::startTimer()
{
    // Replacing the pointer destroys the previous timer, so configuring again never leaves two of
    // them ticking.
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(period_);
    connect(timer_.get(), &QTimer::timeout, this, [this] {
        // Not awaited: the outcome reaches the screens through the emitted states.
        auto run = synchronize(SyncRunMode::normal);
        Q_UNUSED(run);
    });
    timer_->start();
}

// Used when a run has already failed: a dashboard that throws as well must not hide the first
// failure, so the last known snapshot stays.
SyncDashboardSnapshot SyncController::snapshotOrCurrent()
{
    try {
        return dashboard_.dashboardSnapshot();
    } catch (...) {
        return state_.snapshot;
    }
}

void SyncController::onProgress(const SyncRunProgress& progress)
{
    if (closed_) return;
    SyncState next = state_;
    next.status = SyncConnectionStatus::syncing;
    next.progress = progress;
    emitState(std::move(next));
}

// Repeating the current branch and terminal does nothing. New ones drop the old identity first, so
// if preparing fails no run can start under either.
QCoro::Task<> SyncController::configure(std::int64_t branchId, std::int64_t terminalId)
{
    if (closed_) co_return;
    if (identity_ && identity_->branchId == branchId && identity_->terminalId == terminalId) co_return;

    // The controller may be destroyed while the coroutine is suspended, so self is checked after
    // each wait before any member is touched.
    QPointer<SyncController> self(this);
    bool prepared = false;
    // None when configuring went through.
    std::optional<SyncFailure> failure;
    try {
        identity_.reset();
        identity_ = device_.prepareIdentity(branchId, terminalId);
        prepared = true;
        SyncState next = state_;
        // The history outcomes belong to the previous identity and must not be shown for the new
        // one.
        next.payoutHistoryResult.reset();
        next.payoutHistoryFailure.reset();
        next.ibtHistoryResult.reset();
        next.ibtHistoryFailure.reset();
        emitState(std::move(next));
        startTimer();
        co_await refresh();
        if (!self) co_return;
        // Not awaited: configure completes while the first run goes on.
        auto run = synchronize(SyncRunMode::normal);
        Q_UNUSED(run);
    } catch (...) {
        qCWarning(logging::sync) << "Configuring synchronization failed:"
                                 << QString::fromStdString(currentSyncFailureText());
        failure = caughtSyncFailure();
    }
    if (!self || !failure) co_return;
    // If the identity was never prepared, a timer left from an earlier configuration has nothing
    // to run for. After a later failure the timer keeps going and its ticks try again.
    if (!prepared) timer_.reset();
    SyncState next = state_;
    next.status = SyncConnectionStatus::failed;
    next.failure = *failure;
    next.progress.reset();
    emitState(std::move(next));
}

QCoro::Task<> SyncController::refresh()
{
    if (!identity_) co_return;
    SyncState next = state_;
    next.snapshot = dashboard_.dashboardSnapshot();
    emitState(std::move(next));
}

QCoro::Task<> SyncController::synchronize(SyncRunMode mode)
{
    // Dropped, not queued: the next tick or request tries again.
    if (closed_ || !identity_ || engine_.isRunning()) co_return;

    QPointer<SyncController> self(this);
    {
        SyncState next = state_;
        next.status = SyncConnectionStatus::syncing;
        next.progress = SyncRunProgress{SyncRunPhase::preparing, mode, std::nullopt, 0, 0};
        next.failure.reset();
        // Only the history being requested loses its earlier outcome; the other one stays on
        // screen.
        if (mode == SyncRunMode::payoutHistory) {
            next.payoutHistoryResult.reset();
            next.payoutHistoryFailure.reset();
        } else if (mode == SyncRunMode::ibtHistory) {
            next.ibtHistoryResult.reset();
            next.ibtHistoryFailure.reset();
        }
        emitState(std::move(next));
    }

    std::optional<SyncRunResult> result;
    SyncDashboardSnapshot snapshot;
    std::optional<SyncFailure> failure;
    try {
        result = co_await engine_.synchronize(*identity_, std::nullopt, mode, [self](const SyncRunProgress& progress) {
            if (self) self->onProgress(progress);
        });
        if (!self) co_return;
        // The snapshot is read inside the try, so a failure here is reported like a failure of the
        // run itself.
        snapshot = dashboard_.dashboardSnapshot();
    } catch (...) {
        qCWarning(logging::sync) << "The synchronization run failed:"
                                 << QString::fromStdString(currentSyncFailureText());
        failure = caughtSyncFailure();
    }
    if (!self) co_return;

    // Copied afresh, because progress reports have changed state_ while the run was awaited.
    SyncState next = state_;
    next.progress.reset();
    if (!failure) {
        next.status = SyncConnectionStatus::online;
        next.snapshot = snapshot;
        next.lastResult = result;
        next.mode = mode;
        next.failure.reset();
        if (mode == SyncRunMode::payoutHistory) next.payoutHistoryResult = result;
        if (mode == SyncRunMode::ibtHistory) next.ibtHistoryResult = result;
    } else {
        // lastResult and mode are left alone, so they still describe the last run that succeeded.
        next.status = SyncConnectionStatus::offline;
        next.snapshot = snapshotOrCurrent();
        next.failure = failure;
        if (mode == SyncRunMode::payoutHistory) next.payoutHistoryFailure = failure;
        if (mode == SyncRunMode::ibtHistory) next.ibtHistoryFailure = failure;
    }
    emitState(std::move(next));
}

QCoro::Task<> SyncController::appResumed()
{
    if (!identity_) co_return;
    co_await synchronize(SyncRunMode::normal);
}

// Completes without a run if one is already going on, as do the two history requests below; the
// emitted states are the only sign of the outcome.
QCoro::Task<> SyncController::backfillDownloads()
{
    co_await synchronize(SyncRunMode::downloadBackfill);
}

QCoro::Task<> SyncController::downloadPayoutHistory()
{
    co_await synchronize(SyncRunMode::payoutHistory);
}

QCoro::Task<> SyncController::downloadIbtHistory()
{
    co_await synchronize(SyncRunMode::ibtHistory);
}

// A run in progress is not cancelled, but its progress and result are dropped by the closed_
// checks. Nothing sets closed_ back, so configure() has no effect afterwards.
void SyncController::close()
{
    timer_.reset();
    closed_ = true;
}

} // namespace valtora
