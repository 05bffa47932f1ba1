#pragma once

// The state holder through which the screens see and drive synchronisation. It runs the engine
// from a periodic timer, when the application returns to the foreground, on demand (the status
// strip and the synchronisation page) and for the backfill and the payout and transfer history
// downloads, and emits one immutable SyncState for every step of a run.
//
// Requests arriving while the engine holds its run slot (a run of the controller or an
// upload-first action of another subsystem) are dropped, not queued: the next tick tries again.
// Failures never escape: a failed run becomes the offline state with the failure, a failed
// configuration the failed state; the failure's technical text goes to the log.

#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/sync_dashboard_source.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_device_registry.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_failure.h"
#include "features/sync/domain/sync_state.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace valtora {

// The failure being handled, as the screens show it; only inside a catch block.
SyncFailure caughtSyncFailure();

class SyncController : public QObject {
    Q_OBJECT

public:
    // The engine and the store must outlive the controller. The first state: idle, an all-zero
    // snapshot, mode normal, nothing else.
    SyncController(SyncEngine& engine, std::chrono::milliseconds period, SyncDeviceRegistry& device,
                   SyncDashboardSource& dashboard, QObject* parent = nullptr);
    ~SyncController() override;

    const SyncState& state() const { return state_; }
    // The identity prepared by the last successful configure.
    const std::optional<SyncDeviceIdentity>& identity() const { return identity_; }
    // Whether the periodic timer runs.
    bool timerActive() const { return timer_ != nullptr && timer_->isActive(); }
    bool isClosed() const { return closed_; }

    // For the registered terminal (branch id, branch_terminal row id): prepares the identity,
    // (re)starts the periodic timer, reads the dashboard snapshot and starts a normal run without
    // waiting for it. The same branch and terminal again changes nothing. Never fails.
    QCoro::Task<> configure(std::int64_t branchId, std::int64_t terminalId);
    // Reads the dashboard snapshot into the state; nothing when unconfigured. A failed read
    // passes to the caller.
    QCoro::Task<> refresh();
    // Starts a run of the mode and completes once its outcome has been emitted; dropped when
    // unconfigured or while the engine runs. Never fails.
    QCoro::Task<> synchronize(SyncRunMode mode = SyncRunMode::normal);
    // A normal run when configured.
    QCoro::Task<> appResumed();
    QCoro::Task<> backfillDownloads();
    QCoro::Task<> downloadPayoutHistory();
    QCoro::Task<> downloadIbtHistory();
    // Stops the timer and ends the lifecycle: no state is emitted afterwards.
    void close();

signals:
    void stateChanged(const valtora::SyncState& state);

private:
    void emitState(SyncState next);
    void startTimer();
    // The snapshot as the store reads it now, or the one in the state when that read fails too.
    SyncDashboardSnapshot snapshotOrCurrent();
    void onProgress(const SyncRunProgress& progress);

    SyncEngine& engine_;
    std::chrono::milliseconds period_;
    SyncDeviceRegistry& device_;
    SyncDashboardSource& dashboard_;
    SyncState state_;
    std::optional<SyncDeviceIdentity> identity_;
    std::unique_ptr<QTimer> timer_;
    bool closed_ = false;
};

} // namespace valtora
