#pragma once

// The slip of a lay-by refund: the cashier hands the money over and the customer takes this away.
// It is printed in the lay-by payment receipt's layout, the refund a payment going out of the
// lay-by: its amount, the payments row and the total paid all less what the ERP refunded.

#include "features/reprints/domain/reprints.h"
#include "features/transactions/domain/layby_types.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace valtora {

struct LaybyRefundSlipParts {
    // The lay-by as the page held it before the refund; none when the page no longer had it.
    std::optional<LaybySummary> layby;
    // The refund as sent: its pay type, reference, terminal and shift.
    LaybyActionCommand command;
    // The ERP's answer; its refunded amount is the slip's amount.
    LaybyActionResult result;
    QString cashier;
    // Local time.
    QDateTime date;
};

// One original (not a copy) of the slip. None when the ERP named no refunded amount: a slip
// without the amount handed over would say nothing.
std::optional<ReprintJob> laybyRefundSlip(const LaybyRefundSlipParts& parts);

} // namespace valtora
