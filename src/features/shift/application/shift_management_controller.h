#pragma once

#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/application/shift_management_state.h"
#include "features/shift/domain/local_shift_repository.h"
#include "features/shift/domain/paid_out_card_refunds.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/shift/domain/slips/shift_slip_printer.h"
#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace valtora {

// The state holder of the shift management screen: the open shift's live totals and payouts, the
// payout itself with its slip, the supervisor-guarded list and reconciliation of closed shifts, and
// the shift close, after which the employee is signed out.
//
// The operations never throw: every failure becomes a failure value in the state. Results that
// arrive after close() (or after the controller is gone) are dropped.
class ShiftManagementController : public QObject {
    Q_OBJECT

public:
    // Borrows the repository, the close workflow, the slip printer and the source of card refunds
    // paid out (optional: without it the totals count none), which outlive the controller.
    ShiftManagementController(LocalShiftRepository& repository, TerminalRegistration terminal, LocalEmployee employee,
                              ShiftCloseWorkflow& closeWorkflow, std::function<void()> signOut, LocalShift shift,
                              ShiftSlipLabels labels, ShiftSlipPrinter& slipPrinter,
                              PaidOutCardRefundSource* paidOutCardRefunds = nullptr, QObject* parent = nullptr);
    ~ShiftManagementController() override;

    const ShiftManagementState& state() const { return state_; }

    QCoro::Task<> refresh();
    // True when the payout was saved, whether or not its slip printed.
    QCoro::Task<bool> createPayout(QString authoriserCode, QString reference, QString supplier, PayoutType type,
                                   Decimal amount);
    QCoro::Task<> authoriseReconciliation(QString authoriserCode);
    QCoro::Task<> reconcile(QString shiftNo);
    // The closed shift, or none when the close did not happen.
    QCoro::Task<std::optional<ShiftCloseResult>> closeShift(ShiftActuals actuals);
    void clearFeedback();

    // Nothing is emitted after this.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void stateChanged(const valtora::ShiftManagementState& state);

private:
    void emitChanges(const ShiftManagementState::Changes& changes);
    // The totals with the card refunds paid out in their shift; throws what the source throws.
    static QCoro::Task<ShiftTotals> withPaidOutCardRefunds(PaidOutCardRefundSource* source, qint64 terminalId,
                                                           QString shiftNo, ShiftTotals totals);
    void publishFailure(ShiftManagementFailure failure);
    static bool isLive(const QPointer<ShiftManagementController>& self) { return self && !self->closed_; }

    LocalShiftRepository& repository_;
    TerminalRegistration terminal_;
    LocalEmployee employee_;
    ShiftCloseWorkflow& closeWorkflow_;
    std::function<void()> signOut_;
    ShiftSlipLabels labels_;
    ShiftSlipPrinter& slipPrinter_;
    PaidOutCardRefundSource* paidOutCardRefunds_;
    ShiftManagementState state_;
    bool closed_ = false;
};

} // namespace valtora
