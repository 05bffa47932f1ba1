/*
 * Drives the terminal's access flow from device setup through terminal registration and employee
 * login to the dashboard, publishing each step as a whole LocalAccessState through stateChanged.
 * Each flow coroutine works with a QPointer to the controller and the epoch read at its start, and
 * checks both through isCurrent() once an await has finished. Closing the controller or losing the
 * session raises the epoch, so late results are dropped instead of shown. login() needs a terminal
 * in the state, which initialize(), registerTerminal() or retryTerminalSetupBootstrap() must have
 * put there.
 */
#include "features/access/application/local_access_controller.h"

#include "core/api/native_app_auth_service.h"
#include "core/api/native_app_session.h"
#include "core/config/config_repository.h"
#include "core/support/caught_error.h"
#include "core/support/clock.h"
#include "core/support/logging.h"
#include "core/support/stack_trace.h"
#include "features/access/domain/local_access_exceptions.h"
#include "features/access/domain/local_access_repository.h"
#include "features/access/domain/local_access_sync.h"
#include "till/shift_opener.h"

#include <QPointer>

#include <utility>

namespace valtora {

namespace {

// Both numbers are needed: a config that holds only one of them still counts as unregistered.
bool hasRegistrationNumbers(const AppConfig& config)
{
    return config.branchId.has_value() && config.terminalNo.has_value();
}

} // namespace

LocalAccessController::LocalAccessController(LocalAccessRepository& access, ShiftOpener& shifts,
                                             ConfigRepository& config, NativeAppAuthService& sessionService,
                                             NativeAppSession& deviceSession, LocalAccessSync& sync, const Clock& clock,
                                             QObject* parent)
    : QObject(parent), access_(access), shifts_(shifts), config_(config), sessionService_(sessionService),
      deviceSession_(deviceSession), sync_(sync), clock_(clock)
{
    // The connection handle is kept so that close() can cut exactly this connection.
    invalidation_ = connect(&deviceSession_, &NativeAppSession::invalidated, this,
                            &LocalAccessController::onSessionInvalidated);
}

LocalAccessController::~LocalAccessController()
{
    close();
}

// May be called more than once: after an explicit close the destructor's call returns at the first
// check. Raising the epoch stops suspended flows at their next isCurrent(), and closed_ silences
// emitState() for good.
void LocalAccessController::close()
{
    if (closed_) return;
    closed_ = true;
    ++epoch_;
    disconnect(invalidation_);
}

// Takes the controller as a QPointer because it may be destroyed while a coroutine is suspended;
// the null test must come before its members are read. A flow that started at epoch 3 is out of
// date as soon as an invalidated session makes it 4.
bool LocalAccessController::isCurrent(const QPointer<LocalAccessController>& self, quint64 epoch)
{
    return self && !self->closed_ && self->epoch_ == epoch;
}

// The state is replaced as a whole, so a field the caller leaves out, such as terminal, falls back
// to its default; callers must pass on what is to survive. state_ is set before the signal, so a
// slot that reads the controller already finds the new state.
void LocalAccessController::emitState(LocalAccessState state)
{
    if (closed_) return;
    state_ = std::move(state);
    emit stateChanged(state_);
}

// Puts the flow back on the registration page with the failure. A terminal passed in wins;
// std::nullopt keeps the one in state_, which decides what a later retryTerminalSetupBootstrap()
// repeats. Without an error nothing is logged and failureDetail stays unset.
void LocalAccessController::emitDownloadFailure(LocalAccessFailure failure,
                                                std::optional<TerminalRegistration> terminal,
                                                const std::optional<CaughtError>& error)
{
    LocalAccessState next;
    next.stage = LocalAccessStage::terminalRegistration;
    next.terminal = terminal ? std::move(terminal) : state_.terminal;
    next.failure = failure;
    if (error) {
        // Sync and session errors carry fixed texts without credentials, so the text is safe to
        // log and to show.
        qCCritical(logging::localAccess).noquote()
            << "Initial setup synchronization failed." << error->type + QStringLiteral(":") << error->text
            << QStringLiteral("\n") + captureStackTrace();
        next.failureDetail = error->text;
    }
    emitState(std::move(next));
}

void LocalAccessController::onSessionInvalidated()
{
    // Whatever runs now belongs to the refused session: its outcome is dropped, and the flow stops
    // at its first check, leaving any page (the dashboard included).
    ++epoch_;
    // The new state carries no terminal, employee or shift, so login() answers "unavailable" until
    // a setup flow has put a terminal back.
    LocalAccessState next;
    next.stage = LocalAccessStage::checking;
    next.failure = LocalAccessFailure::sessionInvalid;
    emitState(std::move(next));
}

// Answers true only when the download succeeded and the flow is still current. On false the caller
// just returns: either the failure state has been emitted here or the flow is out of date and must
// stay silent.
QCoro::Task<bool> LocalAccessController::synchronizeTerminal(QPointer<LocalAccessController> self, quint64 epoch,
                                                             TerminalRegistration terminal)
{
    std::optional<CaughtError> downloadError;
    try {
        co_await sessionService_.ensureAccessToken();
        if (!isCurrent(self, epoch)) co_return false;
        co_await sync_.synchronizeSelectedTerminal(terminal.branchId, terminal.id);
    } catch (...) {
        downloadError = CaughtError::current();
    }
    // Checked before the error is reported: if the session was invalidated during the awaits, a
    // failure that came with it must not replace the sessionInvalid state.
    if (!isCurrent(self, epoch)) co_return false;
    if (downloadError) {
        // The registration stays recorded: the next start goes straight to the employee download.
        emitDownloadFailure(LocalAccessFailure::terminalSetupUnavailable, terminal, downloadError);
        co_return false;
    }
    co_return true;
}

// Finds the first page from what is stored: missing registration numbers lead to the setup
// download, numbers without a stored registration to invalidTerminal, a registration without login
// data to the employee download, and a complete setup straight to login.
QCoro::Task<> LocalAccessController::initialize()
{
    const QPointer<LocalAccessController> self(this);
    const quint64 epoch = epoch_;
    if (closed_) co_return;

    std::optional<CaughtError> unexpected;
    try {
        const std::optional<AppConfig> config = co_await config_.load();
        if (!isCurrent(self, epoch)) co_return;
        if (!config) {
            // Without the device's identity the flow goes no further than this first check.
            emitState(LocalAccessState{});
            co_return;
        }

        if (!hasRegistrationNumbers(*config)) {
            // Download errors are caught apart from the outer handler: they lead to the
            // registration page, where a retry is possible, while errors from the config or the
            // local store end at "unavailable".
            std::optional<CaughtError> downloadError;
            try {
                co_await sessionService_.ensureAccessToken();
                if (!isCurrent(self, epoch)) co_return;
                co_await sync_.bootstrapTerminalSetup(config->deviceId);
            } catch (...) {
                downloadError = CaughtError::current();
            }
            if (!isCurrent(self, epoch)) co_return;
            if (downloadError) {
                emitDownloadFailure(LocalAccessFailure::terminalSetupUnavailable, std::nullopt, downloadError);
            } else {
                emitState(LocalAccessState{.stage = LocalAccessStage::terminalRegistration});
            }
            co_return;
        }

        const std::optional<TerminalRegistration> registration = co_await access_.loadTerminalRegistration();
        if (!isCurrent(self, epoch)) co_return;
        if (!registration) {
            emitState(LocalAccessState{.stage = LocalAccessStage::terminalRegistration,
                                       .failure = LocalAccessFailure::invalidTerminal});
            co_return;
        }

        // When login data for the branch is already stored, the flow reaches the login page
        // without asking for a token or a download.
        const bool hasEmployees = co_await access_.hasLocalLoginData(registration->branchId);
        if (!isCurrent(self, epoch)) co_return;
        if (!hasEmployees) {
            const bool synchronized = co_await synchronizeTerminal(self, epoch, *registration);
            if (!synchronized) co_return;
        }

        // Still inside the outer try, so a failure to record the run time also ends at
        // "unavailable" instead of the login page.
        co_await config_.markLastRunAt(clock_.nowUtc());
        if (!isCurrent(self, epoch)) co_return;
        emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = registration});
    } catch (...) {
        unexpected = CaughtError::current();
    }
    if (unexpected && isCurrent(self, epoch)) {
        qCCritical(logging::localAccess).noquote()
            << "The access check failed." << unexpected->type + QStringLiteral(":") << unexpected->text;
        emitState(LocalAccessState{.stage = LocalAccessStage::unavailable, .failure = LocalAccessFailure::database});
    }
}

// Works in two steps with different failures. A refused registration leaves the previously held
// terminal in the state; once the new one is recorded, a failed download reports that terminal, so
// a retry repeats only its download.
QCoro::Task<> LocalAccessController::registerTerminal(qint64 branchId, qint64 terminalNo)
{
    const QPointer<LocalAccessController> self(this);
    const quint64 epoch = epoch_;
    if (closed_) co_return;
    // The held terminal is carried through the busy state because emitDownloadFailure() falls back
    // on state_.terminal if the numbers are refused.
    emitState(LocalAccessState{
        .stage = LocalAccessStage::terminalRegistration, .isBusy = true, .terminal = state_.terminal});

    std::optional<TerminalRegistration> registration;
    std::optional<LocalAccessFailure> refused;
    try {
        registration = co_await access_.registerTerminal(branchId, terminalNo);
    } catch (const InvalidTerminalRegistrationException&) {
        refused = LocalAccessFailure::invalidTerminal;
    } catch (const BranchNotAvailableException&) {
        refused = LocalAccessFailure::branchNotAvailable;
    } catch (...) {
        refused = LocalAccessFailure::database;
    }
    if (!isCurrent(self, epoch)) co_return;
    if (refused) {
        // The numbers were refused or nothing could be written: the user corrects them and tries
        // again; there is nothing for the developer log.
        emitDownloadFailure(*refused, std::nullopt, std::nullopt);
        co_return;
    }

    const bool synchronized = co_await synchronizeTerminal(self, epoch, *registration);
    if (!synchronized) co_return;
    emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = registration});
}

// Resumes at the step that is still outstanding: the employee download when a terminal is held,
// otherwise the setup download or the stored registration, depending on the config.
QCoro::Task<> LocalAccessController::retryTerminalSetupBootstrap()
{
    const QPointer<LocalAccessController> self(this);
    const quint64 epoch = epoch_;
    if (closed_) co_return;
    // Copied first, since state_ is replaced just below and may change again during the awaits.
    const std::optional<TerminalRegistration> heldTerminal = state_.terminal;
    emitState(LocalAccessState{
        .stage = LocalAccessStage::terminalRegistration, .isBusy = true, .terminal = heldTerminal});

    std::optional<CaughtError> downloadError;
    try {
        const std::optional<AppConfig> config = co_await config_.load();
        if (!isCurrent(self, epoch)) co_return;
        if (!config) {
            emitState(LocalAccessState{});
            co_return;
        }
        co_await sessionService_.ensureAccessToken();
        if (!isCurrent(self, epoch)) co_return;

        if (heldTerminal) {
            // The employee download of this terminal is what failed.
            co_await sync_.synchronizeSelectedTerminal(heldTerminal->branchId, heldTerminal->id);
            if (!isCurrent(self, epoch)) co_return;
            emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = heldTerminal});
            co_return;
        }
        if (!hasRegistrationNumbers(*config)) {
            co_await sync_.bootstrapTerminalSetup(config->deviceId);
            if (!isCurrent(self, epoch)) co_return;
            emitState(LocalAccessState{.stage = LocalAccessStage::terminalRegistration});
            co_return;
        }

        std::optional<TerminalRegistration> registration = co_await access_.loadTerminalRegistration();
        if (!isCurrent(self, epoch)) co_return;
        if (!registration) {
            // The recorded terminal may only be missing because its setup never arrived.
            co_await sync_.bootstrapTerminalSetup(config->deviceId);
            if (!isCurrent(self, epoch)) co_return;
            // Loaded a second time because the setup download may have brought the missing
            // terminal. This is tried once; if it is still missing, the user is sent back to
            // registration.
            registration = co_await access_.loadTerminalRegistration();
            if (!isCurrent(self, epoch)) co_return;
        }
        if (!registration) {
            emitDownloadFailure(LocalAccessFailure::invalidTerminal, std::nullopt, std::nullopt);
            co_return;
        }
        co_await sync_.synchronizeSelectedTerminal(registration->branchId, registration->id);
        if (!isCurrent(self, epoch)) co_return;
        emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = registration});
    } catch (...) {
        // Config and local store errors arrive here too, so this flow reports them as
        // terminalSetupUnavailable, unlike initialize().
        downloadError = CaughtError::current();
    }
    if (downloadError && isCurrent(self, epoch)) {
        // std::nullopt keeps the terminal that the busy state carried, so the next retry takes the
        // same branch as this one.
        emitDownloadFailure(LocalAccessFailure::terminalSetupUnavailable, std::nullopt, downloadError);
    }
}

// Authenticates the employee, makes sure of an open shift and records the run time, in that order,
// because the shift needs the authenticated employee. The dashboard is emitted only after all
// three succeed; any failure returns to the login page with the terminal kept.
QCoro::Task<> LocalAccessController::login(QString loginName, QString password)
{
    const QPointer<LocalAccessController> self(this);
    const quint64 epoch = epoch_;
    if (closed_) co_return;
    if (!state_.terminal) {
        emitState(LocalAccessState{.stage = LocalAccessStage::unavailable, .failure = LocalAccessFailure::database});
        co_return;
    }
    // A copy, because an invalidated session can clear state_.terminal while the awaits run.
    const TerminalRegistration terminal = *state_.terminal;
    emitState(LocalAccessState{.stage = LocalAccessStage::login, .isBusy = true, .terminal = terminal});

    std::optional<LocalEmployee> employee;
    std::optional<LocalShift> shift;
    std::optional<LocalAccessFailure> refused;
    try {
        employee = co_await access_.authenticateEmployee(std::move(loginName), std::move(password));
        if (!isCurrent(self, epoch)) co_return;
        shift = co_await shifts_.ensureOpenShift(*employee, terminal);
        if (!isCurrent(self, epoch)) co_return;
        // By now the shift step has finished, so if this write fails the next login goes through
        // ensureOpenShift() again.
        co_await config_.markLastRunAt(clock_.nowUtc());
    } catch (const InvalidLocalCredentialsException&) {
        refused = LocalAccessFailure::invalidCredentials;
    } catch (...) {
        refused = LocalAccessFailure::database;
    }
    if (!isCurrent(self, epoch)) co_return;
    if (refused) {
        emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = terminal, .failure = refused});
        co_return;
    }
    emitState(LocalAccessState{
        .stage = LocalAccessStage::dashboard, .terminal = terminal, .employee = employee, .shift = shift});
}

// Drops the employee and the shift from the state but keeps the terminal, so the next login needs
// no new setup. The shift itself is not closed here.
void LocalAccessController::logout()
{
    if (closed_) return;
    emitState(LocalAccessState{.stage = LocalAccessStage::login, .terminal = state_.terminal});
}

} // namespace valtora
