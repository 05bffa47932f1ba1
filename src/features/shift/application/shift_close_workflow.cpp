/*
 * Carries a shift from open to closed in one coroutine, closeShift(), which hands its steps to
 * three helpers. A stored ERP closure leads straight to the local close; otherwise closeOnline()
 * runs behind the upload and stores the closure before using it. A flag shared with closeOnline()
 * records whether the ERP was asked and so decides which exception the caller sees. Until the
 * local close has succeeded, problems leave as exceptions; after it, closeBankBatch() and
 * printSlip() turn the standard exceptions they catch into status values, so the outcome still
 * carries the closed shift.
 */
#include "features/shift/application/shift_close_workflow.h"

#include "core/support/logging.h"
#include "features/shift/domain/local_shift_exceptions.h"

#include <exception>

namespace valtora {

ShiftCloseWorkflow::ShiftCloseWorkflow(Dependencies dependencies) : d_(std::move(dependencies)) {}

QCoro::Task<ShiftCloseOutcome> ShiftCloseWorkflow::closeShift(ShiftActuals actuals, LocalEmployee employee,
                                                              ShiftSlipLabels labels, LocalShift shift,
                                                              TerminalRegistration terminal)
{
    if (shift.endTime || !actuals.allValid()) throw ShiftNotOpenException();

    QString deviceId;
    if (d_.deviceId) deviceId = co_await d_.deviceId();
    // With no device id source the id stays empty and the key is built with that, so a retry finds
    // its entry as long as the source is still absent.
    const PendingShiftCloseKey key = PendingShiftCloseKey::of(deviceId, terminal, shift);
    std::optional<ShiftCloseResult> result;
    // A retry ignores the amounts passed in this time: if the ERP closed with 100.00 counted and
    // the cashier now enters 120.00, the terminal still records the 100.00.
    if (const std::optional<ServerShiftClosure> pending = d_.pendingCloses.find(key)) {
        // The ERP closed this shift on an earlier attempt: only the local close is left, with the
        // ERP's own counted amounts.
        result = co_await d_.repository.closeShift(pending->totals.actuals, employee, *pending, shift);
    } else {
        // Shared rather than local to the lambda, because closeOnline() sets it in its own
        // coroutine and the handlers below read it after that coroutine has failed.
        auto erpCalled = std::make_shared<bool>(false);
        try {
            if (co_await d_.isOnline()) {
                result = co_await afterUpload<std::optional<ShiftCloseResult>>(
                    d_.sync, SyncTerminal{terminal.branchId, terminal.id},
                    [this, erpCalled, actuals, employee, shift, key]() {
                        // The arguments are copied into closeOnline()'s coroutine frame, so they
                        // stay valid while it is suspended even if this lambda is gone.
                        return closeOnline(erpCalled, actuals, employee, shift, key);
                    });
            }
        } catch (const std::exception& error) {
            // Once the ERP was asked, its own failure is the answer; before that, the ERP could not be
            // reached and the shift stays open.
            if (*erpCalled) throw;
            qCWarning(logging::app) << "The shift close could not reach the ERP:" << error.what();
            throw ShiftCloseOnlineRequiredException();
        } catch (...) {
            // A local close that fails after the ERP's close also arrives with the flag set and is
            // passed on; its pending entry remains for the next attempt.
            if (*erpCalled) throw;
            qCWarning(logging::app) << "The shift close could not reach the ERP.";
            throw ShiftCloseOnlineRequiredException();
        }
    }
    // Empty when the terminal is offline, when the readiness test says no, or when the gateway
    // returns no closure.
    if (!result) throw ShiftCloseOnlineRequiredException();
    d_.pendingCloses.remove(key);

    const ShiftCloseBankBatchStatus bankBatch = co_await closeBankBatch(terminal);
    const ShiftCloseSlipStatus slip = co_await printSlip(shift.shiftNo, terminal.id, std::move(labels));
    co_return ShiftCloseOutcome{.result = std::move(*result), .slipStatus = slip, .bankBatchStatus = bankBatch};
}

QCoro::Task<std::optional<ShiftCloseResult>> ShiftCloseWorkflow::closeOnline(std::shared_ptr<bool> erpCalled,
                                                                             ShiftActuals actuals,
                                                                             LocalEmployee employee, LocalShift shift,
                                                                             PendingShiftCloseKey key)
{
    // Leaving before the flag is set keeps an unready shift from counting as an ERP call.
    if (d_.canCloseOnline && !d_.canCloseOnline(shift)) co_return std::nullopt;
    *erpCalled = true;
    // The flag is already true here, so whatever this call throws reaches the caller as the ERP's
    // own failure.
    const std::optional<ServerShiftClosure> closure = co_await d_.gateway.closeShift(actuals, shift);
    if (!closure) co_return std::nullopt;
    // Kept before the local close, so that neither a failure nor a restart loses the ERP's close.
    d_.pendingCloses.put(key, *closure);
    co_return co_await d_.repository.closeShift(actuals, employee, *closure, shift);
}

QCoro::Task<ShiftCloseBankBatchStatus> ShiftCloseWorkflow::closeBankBatch(TerminalRegistration terminal)
{
    try {
        std::optional<QString> host;
        if (d_.paymentTerminalHost) host = co_await d_.paymentTerminalHost(terminal);
        const QString trimmed = host.value_or(QString()).trimmed();
        // A missing host and one of blanks only end alike: "  " trims to empty and counts as not
        // configured, not as a failure.
        if (trimmed.isEmpty() || !d_.closeBatch) co_return ShiftCloseBankBatchStatus::notConfigured;
        if (co_await d_.closeBatch(trimmed)) co_return ShiftCloseBankBatchStatus::closed;
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "The bank batch was not closed:" << error.what();
    }
    // Reached after a logged exception and also when the batch closer answered false.
    co_return ShiftCloseBankBatchStatus::failed;
}

QCoro::Task<ShiftCloseSlipStatus> ShiftCloseWorkflow::printSlip(QString shiftNo, qint64 terminalId,
                                                                ShiftSlipLabels labels)
{
    std::optional<ServerShiftSlip> slip;
    try {
        slip = co_await d_.gateway.loadCloseSlip(shiftNo);
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "The shift-close slip data could not be read:" << error.what();
    }
    // Slip data that could not be read and slip data the gateway does not have give the same
    // status, and the printer is not called.
    if (!slip) co_return ShiftCloseSlipStatus::unavailable;
    // Stays empty without a source or after a failed read; the slip is printed either way.
    std::optional<PaidOutCardRefundTotals> paidOut;
    if (d_.paidOutCardRefunds) {
        try {
            paidOut = co_await d_.paidOutCardRefunds->paidOutCardRefunds(terminalId, shiftNo);
        } catch (const std::exception& error) {
            qCWarning(logging::app) << "The card refunds paid out in the shift could not be read for its slip:"
                                    << error.what();
        }
    }
    bool printed = false;
    try {
        co_await d_.slipPrinter.printShiftClose(ShiftCloseSlipDocument{.payload = slip->payload,
                                                                       .labels = std::move(labels),
                                                                       .copies = slip->copies,
                                                                       .cardRefundsPaidOut = paidOut});
        printed = true;
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "The shift-close slip was not printed:" << error.what();
    }
    co_return printed ? ShiftCloseSlipStatus::printed : ShiftCloseSlipStatus::failed;
}

} // namespace valtora
