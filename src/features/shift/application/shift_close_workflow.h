#pragma once

#include "features/shift/domain/local_shift_repository.h"
#include "features/shift/domain/online_shift_gateway.h"
#include "features/shift/domain/paid_out_card_refunds.h"
#include "features/shift/domain/pending_shift_closes.h"
#include "features/shift/domain/slips/shift_slip_printer.h"
#include "features/sync/domain/till_sync.h"
#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace valtora {

// The shift close: the ERP first, then the terminal. Without a connection nothing is tried;
// otherwise synchronisation's upload-first guard sends the shift's pending work, the readiness test checks that everything of the shift reached the ERP, the ERP closes the
// shift with the counted amounts and the terminal records the ERP's figures. Then the card
// terminal's bank batch is settled and the ERP's slip printed; neither changes the close.
//
// The ERP's result is put into the pending closes before the local close and removed after it: a
// repeated close of a shift the ERP has already closed repeats only the local close, with the ERP's
// figures, and asks the ERP nothing. The result is kept under the installation, the terminal and
// the shift's own row, so that it never closes another shift that happens to carry the number.
class ShiftCloseWorkflow {
public:
    // Whether the terminal has a connection to try the ERP over.
    using ConnectionTest = std::function<QCoro::Task<bool>()>;
    using ReadinessTest = std::function<bool(const LocalShift&)>;
    using PaymentTerminalHost = std::function<QCoro::Task<std::optional<QString>>(TerminalRegistration)>;
    // Settles the card terminal's bank batch at the host; true when the terminal confirmed it.
    using BankTerminalBatchCloser = std::function<QCoro::Task<bool>(QString host)>;
    // The installation's device id, the config row's; empty when none is known.
    using DeviceIdSource = std::function<QCoro::Task<QString>()>;

    struct Dependencies {
        LocalShiftRepository& repository;
        OnlineShiftGateway& gateway;
        ShiftSlipPrinter& slipPrinter;
        PendingShiftCloses& pendingCloses;
        // Runs the ERP's close after the upload, exclusively with synchronisation; a failed upload
        // fails the close before the ERP is asked.
        TillSync& sync;
        ConnectionTest isOnline;
        ReadinessTest canCloseOnline; // optional
        PaymentTerminalHost paymentTerminalHost;
        BankTerminalBatchCloser closeBatch;
        DeviceIdSource deviceId; // optional: without it the pending closes are kept without one
        // Optional: the card refunds paid out by releases, which the close slip counts.
        PaidOutCardRefundSource* paidOutCardRefunds = nullptr;
    };

    // Everything borrowed must outlive the workflow.
    explicit ShiftCloseWorkflow(Dependencies dependencies);

    // ShiftNotOpenException for an ended shift or a negative amount; ShiftCloseOnlineRequiredException
    // when the ERP could not be asked or the shift is not ready; OnlineShiftCloseException when the
    // ERP refused; a failure of the local close after the ERP's close is passed on unchanged.
    QCoro::Task<ShiftCloseOutcome> closeShift(ShiftActuals actuals, LocalEmployee employee, ShiftSlipLabels labels,
                                              LocalShift shift, TerminalRegistration terminal);

private:
    QCoro::Task<std::optional<ShiftCloseResult>> closeOnline(std::shared_ptr<bool> erpCalled, ShiftActuals actuals,
                                                             LocalEmployee employee, LocalShift shift,
                                                             PendingShiftCloseKey key);
    QCoro::Task<ShiftCloseBankBatchStatus> closeBankBatch(TerminalRegistration terminal);
    QCoro::Task<ShiftCloseSlipStatus> printSlip(QString shiftNo, qint64 terminalId, ShiftSlipLabels labels);

    Dependencies d_;
};

} // namespace valtora
