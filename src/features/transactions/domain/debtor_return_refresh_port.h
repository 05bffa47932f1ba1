#pragma once

#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>

namespace valtora {

// What follows a recorded debtor return: the terminal's counters, the customer and the invoice
// history of the original invoice and the return come back from the ERP, and the original invoice's
// cached balance is set to the ERP's. Completes when all of it is done; a failure leaves the return
// recorded, and the refresh may simply be asked again.
class DebtorReturnRefreshPort {
public:
    virtual ~DebtorReturnRefreshPort() = default;

    // The numbered command, the original invoice and the recorded result.
    virtual QCoro::Task<> refreshAfterReturn(ReturnCommand command, ReturnInvoice invoice, ReturnResult result) = 0;
};

} // namespace valtora
