#pragma once

#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace valtora {

// The ERP's side of a return, as a return workflow works through it; one implementation for normal
// invoices and one for debtor invoices, each with its own failure kinds. It keeps no state.
class ReturnGateway {
public:
    virtual ~ReturnGateway() = default;

    // The invoice of the gateway's type with the typed number (trimmed), or none when the ERP has no
    // such invoice or the text is blank.
    virtual QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) = 0;
    // Completes when the ERP accepts the supervisor code for POS function 5 alone; fails otherwise.
    virtual QCoro::Task<void> authoriseReturn(QString supervisorCode) = 0;
    // Posts the return of the invoice's selected lines under the number the terminal reserved.
    virtual QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) = 0;
    // The posted return downloaded by its number and transaction UUID, checked against the command
    // and the result the post answered.
    virtual QCoro::Task<ReturnResult> loadPostedReturn(ReturnCommand command, ReturnResult result) = 0;

protected:
    ReturnGateway() = default;
    ReturnGateway(const ReturnGateway&) = default;
    ReturnGateway& operator=(const ReturnGateway&) = default;
};

} // namespace valtora
