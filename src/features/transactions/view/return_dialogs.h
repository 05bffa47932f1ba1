#pragma once

// The returns screen's questions to the cashier and the supervisor, one modal dialog each. The
// screen asks through this port, so that its tests script the answers and the wiring chooses the
// real dialogs. Every question answers none when it is cancelled; the screen then does nothing.

#include "features/transactions/application/returns_controller.h"
#include "money/domain/pending_card_evidence.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace valtora {

class ReturnDialogs {
public:
    virtual ~ReturnDialogs() = default;

    // The refund's tender: pay type, amount, reference and card capture mode.
    virtual QCoro::Task<std::optional<RefundCaptureAnswer>> captureRefund(QWidget* parent,
                                                                          RefundCaptureRequest request) = 0;
    // A supervisor's code to release the approved card refund `held`, asked in a confirmation that
    // shows its amount, the card terminal's transaction id, the return number and the UUID.
    virtual QCoro::Task<std::optional<QString>> releaseHeldRefund(QWidget* parent, PendingCardEvidence held) = 0;
};

// The details by which a supervisor recognises an approved card refund, one per line, in the active
// language.
QString heldRefundDetails(const PendingCardEvidence& held);

} // namespace valtora
