#pragma once

#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace valtora {

// What the return screens work through; one implementation for normal invoices and one for debtor
// invoices.
class ReturnWorkflow {
public:
    virtual ~ReturnWorkflow() = default;

    // The invoice of the workflow's type with that number, or none when the ERP has no such invoice
    // or the text is blank.
    virtual QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) = 0;
    // Completes when the ERP accepts the supervisor code for POS function 5; fails otherwise.
    virtual QCoro::Task<void> authoriseReturn(ReturnInvoice invoice, QString supervisorCode) = 0;
    // The return as posted and recorded; idempotent per transactionUuid.
    virtual QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) = 0;
};

} // namespace valtora
