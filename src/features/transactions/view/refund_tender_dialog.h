#pragma once

// The one tender of a refund (a return's, a lay-by's card refund), taken in the sale screen's
// capture dialog: one amount against what is due, no credit note offered.

#include "features/transactions/application/returns_controller.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace valtora {

// How the refund's pay types are offered: as each pay type says, or each as a card (a lay-by's
// card refund, whose pay type the cashier already chose).
enum class RefundTenderMethods { asPayTypes, asCard };

// Opens the capture dialog over `parent` for `request.due`; answers the tender taken, or none when
// the dialog was cancelled or went away.
QCoro::Task<std::optional<RefundCaptureAnswer>> captureRefundTender(QWidget* parent, RefundCaptureRequest request,
                                                                    RefundTenderMethods methods);

} // namespace valtora
