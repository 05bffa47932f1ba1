#pragma once

// The port through which the online money workflows touch the operational database: whether the
// terminal may act now (the readiness checks), and the numbering and recording of returns.

#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace valtora {

class LocalTransactionRepository {
public:
    virtual ~LocalTransactionRepository() = default;

    // Throws InvalidCheckoutException when the command's shift is not the terminal's open shift,
    // SalesConfigurationException when the terminal row is missing or incomplete, and
    // InvalidReturnException when debtor returns are off or the customer or the original invoice
    // carries work the ERP has not seen. Reads only.
    virtual void requireDebtorReturnReady(const ReturnInvoice& invoice, const ReturnCommand& command) = 0;

    // Throws InvalidCheckoutException when the shift is not the terminal's open shift,
    // SalesConfigurationException when the terminal row is missing or incomplete, and
    // InvalidLaybyException when lay-bys are off for the terminal. Reads only.
    virtual void requireLaybyPaymentReady(const TerminalRegistration& terminal, const LocalShift& shift) = 0;

    // The return invoice number reserved for the command's transaction UUID (once per UUID).
    virtual QCoro::Task<QString> reserveReturnInvoiceNumber(ReturnCommand command) = 0;

    // Checks the posted return of the result against the request and the original invoice and
    // records it as synchronised rows; answers the recorded result (invoiceId: the local row id).
    virtual QCoro::Task<ReturnResult> recordOnlineReturn(ReturnCommand command, ReturnInvoice invoice,
                                                         ReturnResult result) = 0;
};

} // namespace valtora
