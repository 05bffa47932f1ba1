#pragma once

// The lay-by screen's questions to the cashier and the supervisor, one modal dialog each. The screen
// asks through this port, so that its tests script the answers and the wiring chooses the real
// dialogs. Every question answers none when it is cancelled; the screen then does nothing.

#include "features/transactions/application/layby_payments_controller.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace valtora {

struct TransactionPaymentServices;

class LaybyDialogs {
public:
    virtual ~LaybyDialogs() = default;

    // The instalment's one tender, in the tender dialog titled "Receive payment"; `refusal` words a
    // refusal of the check before capture.
    virtual QCoro::Task<std::optional<QList<LocalSalePayment>>> collectInstalment(QWidget* parent,
                                                                                  LaybyInstalmentRequest request) = 0;
    // The supervisor's code for a refund (true) or an expiry (false), trimmed; an empty one is answered.
    // A refund's dialog shows `refundable`, the amount to be refunded.
    virtual QCoro::Task<std::optional<QString>> authorise(QWidget* parent, bool refund,
                                                          std::optional<Decimal> refundable) = 0;
    // The refund's pay type among `options`; with none the dialog can only be dismissed.
    virtual QCoro::Task<std::optional<LocalPayType>> refundType(QWidget* parent, QList<LocalPayType> options) = 0;
    // The card refund's tender for the refundable amount.
    virtual QCoro::Task<std::optional<RefundCaptureAnswer>> captureCardRefund(QWidget* parent,
                                                                              RefundCaptureRequest request) = 0;
    // A supervisor's code to release the held card approvals `held`, asked in a confirmation that
    // shows each approval's amount, card terminal transaction and lay-by.
    virtual QCoro::Task<std::optional<QString>> releaseHeld(QWidget* parent, QList<PendingCardEvidence> held) = 0;
};

// The terminal's modal dialogs; the tender dialog works with `services`' parts, which outlive them.
std::unique_ptr<LaybyDialogs> makeModalLaybyDialogs(std::shared_ptr<TransactionPaymentServices> services);

} // namespace valtora
