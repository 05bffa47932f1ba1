#include "features/sync/application/sync_controller.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_upload_run.h"

#include <utility>

namespace valtora {

SyncController::SyncController(SyncEngine& engine, std::chrono::milliseconds period, SyncDeviceRegistry& device,
                               SyncDashboardSource& dashboard, QObject* parent)
    : QObject(parent), engine_(engine), period_(period), device_(device), dashboard_(dashboard)
{
}

SyncController::~SyncController() = default;

void SyncController::emitState(SyncState next)
{
    if (closed_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

void SyncController::startTimer()
{
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(period_);
    connect(timer_.get(), &QTimer::timeout, this, [this] {
        // Not awaited: the outcome reaches the screens through the emitted states.
        auto run = synchronize(SyncRunMode::normal);
        Q_UNUSED(run);
    });
    timer_->start();
}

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

QCoro::Task<> SyncController::configure(std::int64_t branchId, std::int64_t terminalId)
{
    if (closed_) co_return;
    if (identity_ && identity_->branchId == branchId && identity_->terminalId == terminalId) co_return;

    QPointer<SyncController> self(this);
    bool prepared = false;
    // The failure's text, journalled and shown; none when configuring went through.
    std::optional<std::string> failure;
    try {
        identity_.reset();
        identity_ = device_.prepareIdentity(branchId, terminalId);
        prepared = true;
        SyncState next = state_;
        next.payoutHistoryResult.reset();
        next.payoutHistoryError.reset();
        next.ibtHistoryResult.reset();
        next.ibtHistoryError.reset();
        emitState(std::move(next));
        startTimer();
        co_await refresh();
        if (!self) co_return;
        // Not awaited: configure completes while the first run goes on.
        auto run = synchronize(SyncRunMode::normal);
        Q_UNUSED(run);
    } catch (...) {
        failure = currentSyncFailureText();
    }
    if (!self || !failure) co_return;
    if (!prepared) timer_.reset();
    qCWarning(logging::sync) << "Configuring synchronization failed:" << QString::fromStdString(*failure);
    SyncState next = state_;
    next.status = SyncConnectionStatus::failed;
    next.errorMessage = *failure;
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
        next.errorMessage.reset();
        if (mode == SyncRunMode::payoutHistory) {
            next.payoutHistoryResult.reset();
            next.payoutHistoryError.reset();
        } else if (mode == SyncRunMode::ibtHistory) {
            next.ibtHistoryResult.reset();
            next.ibtHistoryError.reset();
        }
        emitState(std::move(next));
    }

    std::optional<SyncRunResult> result;
    SyncDashboardSnapshot snapshot;
    std::optional<std::string> failure;
    try {
        result = co_await engine_.synchronize(*identity_, std::nullopt, mode, [self](const SyncRunProgress& progress) {
            if (self) self->onProgress(progress);
        });
        if (!self) co_return;
        snapshot = dashboard_.dashboardSnapshot();
    } catch (...) {
        failure = currentSyncFailureText();
    }
    if (!self) co_return;

    SyncState next = state_;
    next.progress.reset();
    if (!failure) {
        next.status = SyncConnectionStatus::online;
        next.snapshot = snapshot;
        next.lastResult = result;
        next.mode = mode;
        next.errorMessage.reset();
        if (mode == SyncRunMode::payoutHistory) next.payoutHistoryResult = result;
        if (mode == SyncRunMode::ibtHistory) next.ibtHistoryResult = result;
    } else {
        const std::string& text = *failure;
        qCWarning(logging::sync) << "The synchronization run failed:" << QString::fromStdString(text);
        next.status = SyncConnectionStatus::offline;
        next.snapshot = snapshotOrCurrent();
        next.errorMessage = text;
        if (mode == SyncRunMode::payoutHistory) next.payoutHistoryError = text;
        if (mode == SyncRunMode::ibtHistory) next.ibtHistoryError = text;
    }
    emitState(std::move(next));
}

QCoro::Task<> SyncController::appResumed()
{
    if (!identity_) co_return;
    co_await synchronize(SyncRunMode::normal);
}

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

void SyncController::close()
{
    timer_.reset();
    closed_ = true;
}

} // namespace valtora
