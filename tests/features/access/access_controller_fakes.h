#pragma once

// Scripted stand-ins for everything the access controller borrows, so that each transition can be
// driven and observed: what the repositories answer, which downloads run, whether the device token
// was refreshed and whether the run time was stamped. The session service is the real one over a
// scripted session endpoint.

#include "core/api/native_app_auth_api.h"
#include "core/api/native_app_auth_service.h"
#include "core/api/native_app_session.h"
#include "core/config/config_repository.h"
#include "core/support/clock.h"
#include "features/access/application/local_access_controller.h"
#include "features/access/domain/local_access_repository.h"
#include "features/access/domain/local_access_sync.h"
#include "features/shift/domain/local_shift_repository.h"
#include "support/doubles/fixed_clock.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace valtora::test {

// Holds a scripted call until released, so that a test can act while an operation is in flight.
class Latch : public QObject {
    Q_OBJECT

public:
    void release() { emit released(); }

signals:
    void released();
};

// What the fakes were asked, in order: "refresh", "bootstrap:<device>", "selected:<branch>:<id>",
// "register:<branch>:<no>", "authenticate:<name>:<password>", "shift:<employee>:<terminal>",
// "lastRun".
using CallLog = QStringList;

class FakeConfigRepository final : public ConfigRepository {
public:
    explicit FakeConfigRepository(CallLog& calls) : calls_(calls) {}

    std::optional<AppConfig> config;
    std::exception_ptr loadError;
    std::exception_ptr markError;
    std::vector<QDateTime> lastRuns;

    QCoro::Task<std::optional<AppConfig>> load() override;
    QCoro::Task<void> updateAfterRefresh(QDateTime) override { co_return; }
    QCoro::Task<void> markLastRunAt(QDateTime ranAt) override;

private:
    CallLog& calls_;
};

class FakeAccessRepository final : public LocalAccessRepository {
public:
    explicit FakeAccessRepository(CallLog& calls) : calls_(calls) {}

    std::optional<TerminalRegistration> registration;
    std::exception_ptr loadError;
    bool hasEmployees = true;
    // registerTerminal answers this registration (and records it) unless registerError is set.
    std::optional<TerminalRegistration> registered;
    std::exception_ptr registerError;
    std::optional<LocalEmployee> employee;
    std::exception_ptr authenticateError;

    QCoro::Task<std::optional<TerminalRegistration>> loadTerminalRegistration() override;
    QCoro::Task<TerminalRegistration> registerTerminal(qint64 branchId, qint64 terminalNo) override;
    QCoro::Task<LocalEmployee> authenticateEmployee(QString loginName, QString password) override;
    QCoro::Task<bool> hasLocalLoginData(qint64 branchId) override;

private:
    CallLog& calls_;
};

class FakeShiftRepository final : public LocalShiftRepository {
public:
    explicit FakeShiftRepository(CallLog& calls) : calls_(calls) {}

    std::optional<LocalShift> shift;
    std::exception_ptr error;

    QCoro::Task<LocalShift> ensureOpenShift(LocalEmployee employee, TerminalRegistration terminal) override;

    // The sign-in only opens shifts; the rest of the shift work is never asked for here.
    QCoro::Task<LocalPayout> createPayout(TerminalRegistration, LocalEmployee, LocalShift, PayoutType, Decimal,
                                          QString, QString, QString) override
    {
        throw std::logic_error("Payouts are not part of the access tests.");
    }
    QCoro::Task<PayoutSummary> loadPayoutSummary(QString) override
    {
        throw std::logic_error("Payouts are not part of the access tests.");
    }
    QCoro::Task<ShiftTotals> loadShiftTotals(LocalShift) override
    {
        throw std::logic_error("Shift totals are not part of the access tests.");
    }
    QCoro::Task<QList<ClosedShiftSummary>> loadClosedShifts(QString, TerminalRegistration) override
    {
        throw std::logic_error("Shift totals are not part of the access tests.");
    }
    QCoro::Task<ShiftReconciliation> reconcileShift(QString, TerminalRegistration) override
    {
        throw std::logic_error("Shift totals are not part of the access tests.");
    }
    QCoro::Task<ShiftCloseResult> closeShift(ShiftActuals, LocalEmployee, ServerShiftClosure, LocalShift) override
    {
        throw std::logic_error("The shift close is not part of the access tests.");
    }

private:
    CallLog& calls_;
};

class FakeAccessSync final : public LocalAccessSync {
public:
    explicit FakeAccessSync(CallLog& calls) : calls_(calls) {}

    std::exception_ptr bootstrapError;
    std::exception_ptr selectedError;
    std::function<void()> afterBootstrap;
    // When set, each download waits for it before it answers.
    Latch* hold = nullptr;

    QCoro::Task<void> bootstrapTerminalSetup(QString deviceId) override;
    QCoro::Task<void> synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId) override;

private:
    CallLog& calls_;
};

// The ERP's session endpoint: a token valid for an hour, or a scripted failure.
class FakeNativeAppAuthApi final : public NativeAppAuthApi {
public:
    FakeNativeAppAuthApi(CallLog& calls, const Clock& clock) : calls_(calls), clock_(clock) {}

    std::exception_ptr error;

    QCoro::Task<NativeAppRefreshResponse> refresh(NativeAppRefreshRequest request) override;

private:
    CallLog& calls_;
    const Clock& clock_;
};

// A registered terminal: branch 3 "Harbour Mall", terminal row 31, number 2.
TerminalRegistration harbourTerminal();
// The configuration row of a provisioned device, registered or not.
AppConfig deviceConfig(bool registered);
LocalEmployee cashier();
LocalShift openShift();

// The controller with all its fakes, wired together.
struct AccessControllerRig {
    AccessControllerRig();

    CallLog calls;
    FixedClock clock;
    FakeConfigRepository config;
    FakeAccessRepository access;
    FakeShiftRepository shifts;
    FakeAccessSync sync;
    FakeNativeAppAuthApi authApi;
    NativeAppSession session;
    NativeAppAuthService sessionService;
    std::unique_ptr<LocalAccessController> controller;
    // Every state the controller emitted, in order.
    std::vector<LocalAccessState> states;
};

} // namespace valtora::test
