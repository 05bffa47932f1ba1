/*
 * Runs the operations of shift management as coroutines and publishes their progress as successive
 * states. Each one copies what it needs from the controller, publishes a busy state, awaits the
 * repository or the close workflow, and turns a caught exception into a failure value. After the
 * wait it touches the controller only if isLive() still holds, since the controller may have been
 * closed or destroyed meanwhile. State changes after construction go through emitChanges(), which
 * replaces the state and then signals it. createPayout() and closeShift() also refuse to start
 * while the state is busy.
 */
#include "features/shift/application/shift_management_controller.h"

#include "core/support/logging.h"
#include "features/shift/domain/local_shift_exceptions.h"

#include <QDateTime>

#include <exception>

namespace valtora {

namespace {

// Rethrows the stored exception to get at its message; both handlers end here, so nothing escapes
// to the caller, which is itself inside a catch block.
void logFailure(const char* operation, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "Shift management:" << operation << "failed:" << error.what();
    } catch (...) {
        qCWarning(logging::app) << "Shift management:" << operation << "failed.";
    }
}

// Sorts a failed payout by exception type. Whatever is not one of the three domain exceptions
// counts as a database failure, so a new exception type needs its own handler here to be told
// apart.
ShiftManagementFailure payoutFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const InvalidPayoutException&) {
        return ShiftManagementFailure::invalidPayout;
    } catch (const InvalidShiftAuthoriserException&) {
        return ShiftManagementFailure::invalidAuthoriser;
    } catch (const ShiftNotOpenException&) {
        return ShiftManagementFailure::shiftNotOpen;
    } catch (...) {
        return ShiftManagementFailure::database;
    }
}

// Singles out a rejected authoriser when the closed shifts are listed; other failures count as the
// database's.
ShiftManagementFailure authoriserFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const InvalidShiftAuthoriserException&) {
        return ShiftManagementFailure::invalidAuthoriser;
    } catch (...) {
        return ShiftManagementFailure::database;
    }
}

// Separates a close that could not be tried online from one the ERP refused. A local close that
// fails after the ERP's close has no handler of its own and normally ends as database; repeating
// the close then finishes it from the pending entry.
ShiftManagementFailure closeFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ShiftNotOpenException&) {
        return ShiftManagementFailure::shiftNotOpen;
    } catch (const ShiftCloseOnlineRequiredException&) {
        return ShiftManagementFailure::onlineRequired;
    } catch (const OnlineShiftCloseException&) {
        return ShiftManagementFailure::onlineClose;
    } catch (...) {
        return ShiftManagementFailure::database;
    }
}

} // namespace

ShiftManagementController::ShiftManagementController(LocalShiftRepository& repository, TerminalRegistration terminal,
                                                     LocalEmployee employee, ShiftCloseWorkflow& closeWorkflow,
                                                     std::function<void()> signOut, LocalShift shift,
                                                     ShiftSlipLabels labels, ShiftSlipPrinter& slipPrinter,
                                                     PaidOutCardRefundSource* paidOutCardRefunds, QObject* parent)
    : QObject(parent), repository_(repository), terminal_(std::move(terminal)), employee_(std::move(employee)),
      closeWorkflow_(closeWorkflow), signOut_(std::move(signOut)), labels_(std::move(labels)),
      slipPrinter_(slipPrinter), paidOutCardRefunds_(paidOutCardRefunds)
{
    // Totals and payout summary stay empty until an operation such as refresh() loads them.
    state_.shift = std::move(shift);
}

ShiftManagementController::~ShiftManagementController()
{
    // The QPointers held by suspended operations are cleared by QObject's destructor, which runs
    // after this body; the flag already stops publishing from here on.
    close();
}

// Cancels nothing: an operation under way runs on, and only its result is not published. A payout
// is still saved, and a successful shift close still signs the employee out.
void ShiftManagementController::close()
{
    closed_ = true;
}

void ShiftManagementController::emitChanges(const ShiftManagementState::Changes& changes)
{
    if (closed_) return;
    // Replaced before the signal, so a slot that reads state() sees the state it was sent.
    state_ = state_.copyWith(changes);
    emit stateChanged(state_);
}

// Static and given everything as arguments, so that it needs no controller while it waits. Without
// a source the totals come back unchanged.
QCoro::Task<ShiftTotals> ShiftManagementController::withPaidOutCardRefunds(PaidOutCardRefundSource* source,
                                                                          qint64 terminalId, QString shiftNo,
                                                                          ShiftTotals totals)
{
    if (source) totals.cardRefundsPaidOut = co_await source->paidOutCardRefunds(terminalId, std::move(shiftNo));
    co_return totals;
}

// Ends the busy state together with the failure, so the next payout or close can start. Clearing
// the notice also clears the bank-batch flag; loaded figures stay as they were.
void ShiftManagementController::publishFailure(ShiftManagementFailure failure)
{
    emitChanges({.isBusy = false, .failure = failure, .clearNotice = true});
}

QCoro::Task<> ShiftManagementController::refresh()
{
    // The members are copied to locals before the first wait, because the controller may be
    // destroyed while the coroutine is suspended. The references stay usable since the borrowed
    // objects outlive it.
    QPointer<ShiftManagementController> self(this);
    LocalShiftRepository& repository = repository_;
    PaidOutCardRefundSource* paidOut = paidOutCardRefunds_;
    const qint64 terminalId = terminal_.id;
    const LocalShift shift = state_.shift;
    emitChanges({.isBusy = true, .clearFailure = true, .clearNotice = true});
    std::optional<ShiftTotals> totals;
    std::optional<PayoutSummary> summary;
    std::optional<ShiftManagementFailure> failure;
    try {
        // The inner wait comes first: the repository's totals are loaded, then the paid-out card
        // refunds are added to them.
        totals = co_await withPaidOutCardRefunds(paidOut, terminalId, shift.shiftNo,
                                                 co_await repository.loadShiftTotals(shift));
        summary = co_await repository.loadPayoutSummary(shift.shiftNo);
    } catch (...) {
        logFailure("refresh", std::current_exception());
        failure = ShiftManagementFailure::database;
    }
    // Must come before any member is used again, including the call to publishFailure().
    if (!isLive(self)) co_return;
    if (failure) {
        publishFailure(*failure);
        co_return;
    }
    // Reached only when both reads succeeded. If the summary fails after the totals were read,
    // neither is published and the earlier figures remain.
    emitChanges({.totals = totals, .payoutSummary = summary, .isBusy = false});
}

QCoro::Task<bool> ShiftManagementController::createPayout(QString authoriserCode, QString reference,
                                                          QString supplier, PayoutType type, Decimal amount)
{
    // A second press while the first payout is being saved returns false without saving another;
    // the busy state is published below before the first wait.
    if (state_.isBusy) co_return false;
    QPointer<ShiftManagementController> self(this);
    LocalShiftRepository& repository = repository_;
    PaidOutCardRefundSource* paidOut = paidOutCardRefunds_;
    ShiftSlipPrinter& printer = slipPrinter_;
    const LocalShift shift = state_.shift;
    const TerminalRegistration terminal = terminal_;
    const LocalEmployee employee = employee_;
    const ShiftSlipLabels labels = labels_;
    emitChanges({.isBusy = true, .clearFailure = true, .clearNotice = true});

    std::optional<LocalPayout> payout;
    std::optional<ShiftManagementFailure> failure;
    try {
        payout = co_await repository.createPayout(terminal, employee, shift, type, amount, reference, supplier,
                                                  authoriserCode);
    } catch (...) {
        logFailure("payout", std::current_exception());
        failure = payoutFailure(std::current_exception());
    }
    if (failure) {
        // Reported if the controller is still live; the caller gets false in either case.
        if (isLive(self)) self->publishFailure(*failure);
        co_return false;
    }

    // From here the payout is saved, so later problems change the notice or the log but not the
    // result.
    ShiftManagementNotice notice = ShiftManagementNotice::payoutSaved;
    try {
        // The slip gets the reference and supplier trimmed, while the repository was given them as
        // typed.
        co_await printer.printPayout(PayoutSlipDocument{.payout = *payout,
                                                        .shift = shift,
                                                        .terminal = terminal,
                                                        .employee = employee,
                                                        .reference = reference.trimmed(),
                                                        .supplier = supplier.trimmed(),
                                                        .printedAt = QDateTime::currentDateTime(),
                                                        .labels = labels});
    } catch (...) {
        // The payout stays saved; only its slip is missing.
        notice = ShiftManagementNotice::payoutPrintFailed;
    }

    // A failed reload is only logged. Values left empty keep the state's earlier ones: if the
    // totals load and the summary fails, the new totals appear beside the old summary.
    std::optional<ShiftTotals> totals;
    std::optional<PayoutSummary> summary;
    try {
        totals = co_await withPaidOutCardRefunds(paidOut, terminal.id, shift.shiftNo,
                                                 co_await repository.loadShiftTotals(shift));
        summary = co_await repository.loadPayoutSummary(shift.shiftNo);
    } catch (...) {
        logFailure("reload after a payout", std::current_exception());
    }
    if (!isLive(self)) co_return true;
    // Figures, notice and the end of the busy state go out in one signal, so no listener sees the
    // notice with the busy flag still set.
    self->emitChanges({.totals = totals, .payoutSummary = summary, .isBusy = false, .notice = notice});
    co_return true;
}

QCoro::Task<> ShiftManagementController::authoriseReconciliation(QString authoriserCode)
{
    QPointer<ShiftManagementController> self(this);
    LocalShiftRepository& repository = repository_;
    const TerminalRegistration terminal = terminal_;
    // Drops the reconciliation shown before, so that it does not stand beside a new list or a
    // failure.
    emitChanges({.isBusy = true, .clearFailure = true, .clearNotice = true, .clearReconciliation = true});
    std::optional<QList<ClosedShiftSummary>> shifts;
    std::optional<ShiftManagementFailure> failure;
    try {
        shifts = co_await repository.loadClosedShifts(authoriserCode, terminal);
    } catch (...) {
        logFailure("closed-shift list", std::current_exception());
        failure = authoriserFailure(std::current_exception());
    }
    if (!isLive(self)) co_return;
    if (failure) {
        publishFailure(*failure);
        co_return;
    }
    // Cleared a second time because reconcile() does not check the busy flag and may have
    // published a result while the list was loading.
    emitChanges({.closedShifts = shifts, .isBusy = false, .clearReconciliation = true});
}

QCoro::Task<> ShiftManagementController::reconcile(QString shiftNo)
{
    QPointer<ShiftManagementController> self(this);
    LocalShiftRepository& repository = repository_;
    const TerminalRegistration terminal = terminal_;
    // The earlier reconciliation goes at once; if this one fails, the screen shows the failure
    // without the figures of another shift.
    emitChanges({.isBusy = true, .clearFailure = true, .clearNotice = true, .clearReconciliation = true});
    PaidOutCardRefundSource* paidOut = paidOutCardRefunds_;
    std::optional<ShiftReconciliation> reconciliation;
    std::optional<ShiftManagementFailure> failure;
    try {
        reconciliation = co_await repository.reconcileShift(shiftNo, terminal);
        // Unlike the reload after a payout, a failed refund read fails the whole reconciliation,
        // so no totals lacking the refunds are published.
        reconciliation->totals = co_await withPaidOutCardRefunds(paidOut, terminal.id, reconciliation->shift.shiftNo,
                                                                 reconciliation->totals);
    } catch (...) {
        logFailure("reconciliation", std::current_exception());
        failure = ShiftManagementFailure::database;
    }
    if (!isLive(self)) co_return;
    if (failure) {
        publishFailure(*failure);
        co_return;
    }
    emitChanges({.reconciliation = reconciliation, .isBusy = false});
}

QCoro::Task<std::optional<ShiftCloseResult>> ShiftManagementController::closeShift(ShiftActuals actuals)
{
    if (state_.isBusy) co_return std::nullopt;
    QPointer<ShiftManagementController> self(this);
    ShiftCloseWorkflow& workflow = closeWorkflow_;
    PaidOutCardRefundSource* paidOut = paidOutCardRefunds_;
    const qint64 terminalId = terminal_.id;
    // Copied so that it can still be called at the end if the controller has been destroyed by
    // then.
    const std::function<void()> signOut = signOut_;
    const LocalShift shift = state_.shift;
    emitChanges({.isBusy = true, .clearFailure = true, .clearNotice = true});

    std::optional<ShiftCloseOutcome> outcome;
    std::optional<ShiftManagementFailure> failure;
    try {
        // The employee, labels and terminal are copied into the workflow's coroutine as it is
        // called, so it does not depend on this controller while it runs.
        outcome = co_await workflow.closeShift(actuals, employee_, labels_, shift, terminal_);
    } catch (...) {
        logFailure("shift close", std::current_exception());
        failure = closeFailure(std::current_exception());
    }
    if (failure) {
        if (isLive(self)) self->publishFailure(*failure);
        // No sign-out on this path: the employee stays signed in and can try again.
        co_return std::nullopt;
    }

    // The closed shift's totals count its card refunds paid out as the open shift's did.
    ShiftTotals closedTotals = outcome->result.totals;
    try {
        closedTotals = co_await withPaidOutCardRefunds(paidOut, terminalId, outcome->result.shift.shiftNo,
                                                       std::move(closedTotals));
    } catch (...) {
        logFailure("card refunds paid out after the close", std::current_exception());
    }
    if (isLive(self)) {
        // Stays empty when the slip was printed; a normal close therefore shows no notice.
        std::optional<ShiftManagementNotice> notice;
        if (outcome->slipStatus == ShiftCloseSlipStatus::unavailable) notice = ShiftManagementNotice::closeSlipUnavailable;
        if (outcome->slipStatus == ShiftCloseSlipStatus::failed) notice = ShiftManagementNotice::closePrintFailed;
        // Only a failed batch raises the flag. A terminal without a configured batch gives
        // notConfigured and leaves it false.
        self->emitChanges({.shift = outcome->result.shift,
                           .totals = closedTotals,
                           .isBusy = false,
                           .notice = notice,
                           .bankBatchCloseFailed = outcome->bankBatchStatus == ShiftCloseBankBatchStatus::failed});
    }
    // The employee signs out even when the screen has gone meanwhile: the shift is closed.
    if (signOut) signOut();
    co_return outcome->result;
}

// Also clears the bank-batch flag, which goes with the notice; figures, lists and the busy flag
// are untouched.
void ShiftManagementController::clearFeedback()
{
    emitChanges({.clearFailure = true, .clearNotice = true});
}

} // namespace valtora
