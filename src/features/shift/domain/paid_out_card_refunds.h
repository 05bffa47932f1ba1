#pragma once

// Where the shift reads the card refunds that supervisors' releases paid out: the ERP refused the
// return or lay-by refund after the card terminal had refunded the customer, so the ERP's figures
// never hold that money, and the cash-up counts it beside them. The money journal keeps them; the
// wiring answers this port from it.

#include "features/shift/domain/shift_totals.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

namespace valtora {

class PaidOutCardRefundSource {
public:
    virtual ~PaidOutCardRefundSource() = default;
    // The refunds of the terminal of row `terminalId` whose money moved in shift `shiftNo`; throws
    // when they cannot be read (the money is never shown as none).
    virtual QCoro::Task<PaidOutCardRefundTotals> paidOutCardRefunds(qint64 terminalId, QString shiftNo) = 0;
};

} // namespace valtora
