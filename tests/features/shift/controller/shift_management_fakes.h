/*
 * Lets a test drive the shift management controller with no database, ERP or printer behind it. A
 * test sets fields on the fakes inside a ShiftManagementWorld, takes a controller from
 * makeController and awaits its tasks. The controller and the close workflow are given the same
 * repository, printer and paid-out source, so a payout written by one call shows in the totals a
 * later call loads. A scripted error is thrown inside the coroutine and reaches whoever awaits it,
 * and a closed Gate holds a coroutine at a known point until the test opens it.
 */
#pragma once

// Scripted stand-ins for what the shift management controller and page borrow: a repository whose
// answers and failures are set by the test (and whose totals can be held back), a close workflow
// over a scripted gateway, and a slip printer that records or refuses.

#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/application/shift_management_controller.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "features/shift/domain/local_shift_repository.h"
#include "features/shift/domain/slips/shift_slip_printer.h"
#include "support/doubles/scripted_till_sync.h"

#include <QCoro/QCoroSignal>
#include <QMap>
#include <QObject>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace valtora::test {

// The text must be a number Decimal::parse accepts, since the result is dereferenced without a
// check.
inline Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// Branch and terminal number agree with openShift(). Paid-out card refunds are looked up by the
// id, 20, not by the terminal number, 2.
inline TerminalRegistration shiftTerminal()
{
    return TerminalRegistration{.id = 20, .branchId = 10, .branchName = QStringLiteral("Main Street"), .terminalNo = 2};
}

inline LocalEmployee shiftCashier()
{
    return LocalEmployee{.id = 5, .loginName = QStringLiteral("thandi.n"), .displayName = QStringLiteral("Thandi Nkosi")};
}

// No end time is set, which is what makes the shift open; tests look at endTime to tell whether a
// close went through.
inline LocalShift openShift()
{
    return LocalShift{.id = 1,
                      .shiftNo = QStringLiteral("SFTJHB2Z-000041"),
                      .startTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
                      .branchId = 10,
                      .branchName = QStringLiteral("Main Street"),
                      .terminalNo = 2,
                      .employeeId = 5,
                      .cashierName = QStringLiteral("Thandi Nkosi")};
}

// Opens once; whoever awaits it before then waits.
class Gate : public QObject {
    Q_OBJECT

public:
    // Open from the start, so a fake answers at once unless the test shuts the gate before the
    // call.
    bool isOpen = true;
    QCoro::Task<> pass()
    {
        // The flag is read once, on entry. A caller that finds it false sleeps until the opened
        // signal.
        if (!isOpen) co_await qCoro(this, &Gate::opened);
    }
    void open()
    {
        // Set before the signal, so that code resumed by it already finds the gate open if it
        // passes again.
        isOpen = true;
        emit opened();
    }

signals:
    void opened();
};

class FakeShiftManagementRepository final : public LocalShiftRepository {
public:
    // createPayout adds to the payouts in here, so a reload after a payout returns the new sum.
    ShiftTotals totals;
    PayoutSummary summary;
    QList<ClosedShiftSummary> closedShifts;
    std::optional<ShiftReconciliation> reconciliation;
    // A null pointer means the call succeeds. A set one is thrown on each call of its method until
    // the test clears it.
    std::exception_ptr totalsError, summaryError, payoutError, closedShiftsError, reconcileError;
    Gate totalsGate;
    int payoutsWritten = 0;
    int totalsLoads = 0;
    // Written by createPayout and loadClosedShifts before their errors are thrown, so a refused
    // code is recorded too.
    QString lastAuthoriserCode;

    QCoro::Task<LocalShift> ensureOpenShift(LocalEmployee, TerminalRegistration) override { co_return openShift(); }

    QCoro::Task<LocalPayout> createPayout(TerminalRegistration, LocalEmployee, LocalShift, PayoutType type,
                                          Decimal amount, QString reference, QString supplier,
                                          QString authoriserCode) override
    {
        lastAuthoriserCode = authoriserCode;
        if (payoutError) std::rethrow_exception(payoutError);
        // Runs after the scripted error and before the first write, so a payout refused either way
        // leaves the counter, summary and totals as they were.
        if (amount.signum() <= 0 || reference.trimmed().isEmpty() || supplier.trimmed().isEmpty() ||
            authoriserCode.trimmed().isEmpty()) {
            throw InvalidPayoutException();
        }
        ++payoutsWritten;
        summary.payoutCount += 1;
        summary.total = summary.total + amount;
        totals.payouts = totals.payouts + amount;
        // The counter is padded to six digits: the first payout is POTJHB2Z-000001.
        co_return LocalPayout{QStringLiteral("POTJHB2Z-%1").arg(payoutsWritten, 6, 10, QLatin1Char('0')), amount, type};
    }

    QCoro::Task<PayoutSummary> loadPayoutSummary(QString) override
    {
        if (summaryError) std::rethrow_exception(summaryError);
        co_return summary;
    }

    QCoro::Task<ShiftTotals> loadShiftTotals(LocalShift) override
    {
        // Counted before the gate, so a load that is still held back is included.
        ++totalsLoads;
        co_await totalsGate.pass();
        // Read after the gate, so a test can still decide the outcome while the load is waiting.
        if (totalsError) std::rethrow_exception(totalsError);
        co_return totals;
    }

    QCoro::Task<QList<ClosedShiftSummary>> loadClosedShifts(QString code, TerminalRegistration) override
    {
        lastAuthoriserCode = code;
        if (closedShiftsError) std::rethrow_exception(closedShiftsError);
        co_return closedShifts;
    }

    QCoro::Task<ShiftReconciliation> reconcileShift(QString, TerminalRegistration) override
    {
        if (reconcileError) std::rethrow_exception(reconcileError);
        // The test must set a reconciliation or an error first, because an empty optional is
        // dereferenced here.
        co_return *reconciliation;
    }

    QCoro::Task<ShiftCloseResult> closeShift(ShiftActuals, LocalEmployee, ServerShiftClosure closure,
                                             LocalShift shift) override
    {
        // Takes the end time and totals from the ERP's closure and not from this fake's own
        // totals, so after a close the figures are the gateway's.
        co_return ShiftCloseResult{shift.copyWith(closure.closedAt), closure.totals};
    }
};

// A close has three outcomes: closeError is thrown, an unreachable ERP gives nullopt, and
// otherwise a closure comes back with fixed sales and the caller's own actuals.
class FakeOnlineShiftGateway final : public OnlineShiftGateway {
public:
    std::exception_ptr closeError;
    bool reachable = true;
    std::optional<ServerShiftSlip> slip;
    std::optional<ShiftActuals> sent;

    QCoro::Task<std::optional<ServerShiftClosure>> closeShift(ShiftActuals actuals, LocalShift) override
    {
        // Kept before the outcome is decided, so the amounts of a failed attempt can be checked as
        // well.
        sent = actuals;
        if (closeError) std::rethrow_exception(closeError);
        if (!reachable) co_return std::nullopt;
        ServerShiftClosure closure;
        closure.closedAt = QDateTime(QDate(2024, 3, 1), QTime(16, 0), Qt::UTC);
        closure.totals.sales = money("123.45");
        closure.totals.actuals = actuals;
        co_return closure;
    }

    QCoro::Task<std::optional<ServerShiftSlip>> loadCloseSlip(QString) override { co_return slip; }
};

// A failing printer throws before it appends, so the lists hold just the documents that printed.
class FakeShiftSlipPrinter final : public ShiftSlipPrinter {
public:
    bool fails = false;
    QList<PayoutSlipDocument> payouts;
    QList<ShiftCloseSlipDocument> closes;

    QCoro::Task<void> printPayout(PayoutSlipDocument document) override
    {
        if (fails) throw ShiftSlipPrintingException();
        payouts.append(document);
        co_return;
    }
    QCoro::Task<void> printShiftClose(ShiftCloseSlipDocument document) override
    {
        if (fails) throw ShiftSlipPrintingException();
        closes.append(document);
        co_return;
    }
};

class MemoryPendingShiftCloses final : public PendingShiftCloses {
public:
    QList<std::pair<PendingShiftCloseKey, ServerShiftClosure>> entries;
    std::optional<ServerShiftClosure> find(const PendingShiftCloseKey& key) const override
    {
        for (const auto& [kept, closure] : entries)
            if (kept == key) return closure;
        return std::nullopt;
    }
    void put(const PendingShiftCloseKey& key, const ServerShiftClosure& closure) override
    {
        // Dropping the old entry first keeps at most one closure per key, which find relies on as
        // it returns the first match.
        remove(key);
        entries.append({key, closure});
    }
    void remove(const PendingShiftCloseKey& key) override
    {
        entries.removeIf([&key](const auto& entry) { return entry.first == key; });
    }
};

// The card refunds paid out by releases, per terminal row and shift number.
class FakePaidOutCardRefunds final : public PaidOutCardRefundSource {
public:
    QMap<std::pair<qint64, QString>, PaidOutCardRefundTotals> paidOut;
    bool unreadable = false;

    QCoro::Task<PaidOutCardRefundTotals> paidOutCardRefunds(qint64 terminalId, QString shiftNo) override
    {
        if (unreadable) throw std::runtime_error("the recovery database cannot be read");
        // An unknown terminal and shift give default totals, meaning nothing was paid out; a
        // failed read is told apart by the exception above.
        co_return paidOut.value({terminalId, shiftNo});
    }
};

// The controller's world: the fakes, a close workflow over them, and the sign-outs counted.
struct ShiftManagementWorld {
    FakeShiftManagementRepository repository;
    FakeOnlineShiftGateway gateway;
    FakeShiftSlipPrinter printer;
    MemoryPendingShiftCloses pending;
    FakePaidOutCardRefunds paidOut;
    bool online = true;
    // Closed: the upload-first run waits (a close in progress).
    Gate onlineGate;
    std::optional<bool> batchCloses; // none: no card terminal configured
    int signOuts = 0;
    ScriptedTillSync sync;
    // Must stay declared after the fakes it is built from, since members are initialised in order
    // of declaration. The lambdas read online and batchCloses when they are called, so a test can
    // set them after the world exists.
    ShiftCloseWorkflow workflow{ShiftCloseWorkflow::Dependencies{
        .repository = repository,
        .gateway = gateway,
        .slipPrinter = printer,
        .pendingCloses = pending,
        .sync = sync,
        .isOnline = [this]() { return isOnline(online, onlineGate); },
        .canCloseOnline = {},
        .paymentTerminalHost = [this](TerminalRegistration) { return host(batchCloses.has_value()); },
        .closeBatch = [this](QString) { return settle(batchCloses.value_or(false)); },
        .paidOutCardRefunds = &paidOut}};

    // A static function and not a coroutine lambda: its parameters live in the coroutine frame,
    // while a lambda's captures would have to outlive the wait. The answer is copied at the call,
    // so changing online while the gate is shut does not alter it.
    static QCoro::Task<bool> isOnline(bool online, Gate& gate)
    {
        co_await gate.pass();
        co_return online;
    }
    static QCoro::Task<std::optional<QString>> host(bool configured)
    {
        co_return configured ? std::optional<QString>(QStringLiteral("10.0.0.9")) : std::nullopt;
    }
    static QCoro::Task<bool> settle(bool closes) { co_return closes; }

    // The controller uses the world's members and counts sign-outs through this, so the world must
    // outlive it. Tests declare the world first for that reason.
    std::unique_ptr<ShiftManagementController> makeController()
    {
        return std::make_unique<ShiftManagementController>(repository, shiftTerminal(), shiftCashier(), workflow,
                                                           [this] { ++signOuts; }, openShift(), ShiftSlipLabels{},
                                                           printer, &paidOut);
    }
};

} // namespace valtora::test
