#pragma once

#include "core/support/caught_error.h"
#include "features/access/domain/local_access_state.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

class Clock;
class ConfigRepository;
class LocalAccessRepository;
class LocalAccessSync;
class ShiftOpener;
class NativeAppAuthService;
class NativeAppSession;

// The state holder of the access flow: decides whether the terminal is still checking, needs
// registering, waits for a sign-in, shows the dashboard or is unavailable, and drives the two ERP
// downloads the flow needs. Every step replaces the whole state and emits it once.
//
// The operations never throw: every failure becomes a failure value in the state. They are tasks so
// that a caller (a test) can wait for the end; a screen starts them and lets them run. The busy flag
// is the only guard against overlapping operations: the pages disable their controls while it is set.
class LocalAccessController : public QObject {
    Q_OBJECT

public:
    // Borrows everything; the owners (the start-up gate's resources) outlive the controller.
    // Subscribes to the device session's invalidation channel.
    LocalAccessController(LocalAccessRepository& access, ShiftOpener& shifts, ConfigRepository& config,
                          NativeAppAuthService& sessionService, NativeAppSession& deviceSession, LocalAccessSync& sync,
                          const Clock& clock, QObject* parent = nullptr);
    ~LocalAccessController() override;

    const LocalAccessState& state() const { return state_; }

    // The start-up decision; run once by the wiring and again by the unavailable page's Retry.
    QCoro::Task<> initialize();
    // Registers this installation as terminal `terminalNo` of branch `branchId`, then downloads the
    // branch's employees.
    QCoro::Task<> registerTerminal(qint64 branchId, qint64 terminalNo);
    // Repeats the download that failed (terminal setup or the branch's employees).
    QCoro::Task<> retryTerminalSetupBootstrap();
    // Signs the employee in (name and password as typed) and opens or reuses the terminal's shift.
    QCoro::Task<> login(QString loginName, QString password);
    // Back to the sign-in page with the terminal kept; the shift stays open, nothing is written.
    void logout();
    // Cancels the invalidation subscription; the controller emits nothing after this.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void stateChanged(const valtora::LocalAccessState& state);

private:
    void emitState(LocalAccessState state);
    void emitDownloadFailure(LocalAccessFailure failure, std::optional<TerminalRegistration> terminal,
                             const std::optional<CaughtError>& error);
    void onSessionInvalidated();
    // Downloads the selected terminal's records (its employees among them) after making sure the
    // device holds an access token. True when they arrived and the run is still current; on a
    // failure the state says the terminal setup is unavailable, and a stale run changes nothing.
    QCoro::Task<bool> synchronizeTerminal(QPointer<LocalAccessController> self, quint64 epoch,
                                          TerminalRegistration terminal);
    // Whether an operation started at `epoch` may still change the state: the controller exists, is
    // open, and the device session has not been refused since.
    static bool isCurrent(const QPointer<LocalAccessController>& self, quint64 epoch);

    LocalAccessRepository& access_;
    ShiftOpener& shifts_;
    ConfigRepository& config_;
    NativeAppAuthService& sessionService_;
    NativeAppSession& deviceSession_;
    LocalAccessSync& sync_;
    const Clock& clock_;
    QMetaObject::Connection invalidation_;
    LocalAccessState state_;
    // Moves on at every session invalidation and at close; an operation that started in an earlier
    // epoch drops its outcome.
    quint64 epoch_ = 0;
    bool closed_ = false;
};

} // namespace valtora
