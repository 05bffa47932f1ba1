#pragma once

// The port through which the online money workflows touch the operational database: whether the
// terminal may act now (the readiness checks), and the numbering and recording of returns.
// The readiness checks run inside the engine's upload-first run, so rows that were only waiting for
// upload are already synchronised when they look, and no run changes them before the ERP call.

#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace valtora {

class DebtorPaymentGateway;
class DebtorReturnRefreshPort;
class TillSync;

class LocalTransactionRepository {
public:
    virtual ~LocalTransactionRepository() = default;

    // Throws InvalidCheckoutException when the command's shift is not the terminal's open shift,
    // SalesConfigurationException when the terminal row is missing or incomplete, and
    // InvalidReturnException when debtor returns are off or the customer or the original invoice
    // carries work the ERP has not seen. Reads only.
    virtual void requireDebtorReturnReady(const ReturnInvoice& invoice, const ReturnCommand& command) = 0;

    // Whether the terminal may take a payment on account of the customer in the shift, in this
    // order: DebtorPaymentNotReadyException shiftClosed when the shift is not the terminal's open
    // shift; SalesConfigurationException when the terminal row is missing or incomplete;
    // DebtorPaymentNotReadyException terminalDisabled when debtor sales are off on the terminal,
    // and unsyncedWork when the customer, or an invoice header, payment or line of the customer,
    // carries work the ERP has not seen (any branch, soft-deleted rows included). Reads only.
    virtual void requireDebtorPaymentReady(const TerminalRegistration& terminal, const LocalShift& shift,
                                           qint64 customerId) = 0;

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

    // The refresh after a debtor return on this repository's connection, through the till's
    // synchronisation and the gateway's invoice balance. Both are borrowed and must outlive the
    // refresh.
    virtual std::unique_ptr<DebtorReturnRefreshPort> createDebtorReturnRefresh(TillSync& sync,
                                                                               DebtorPaymentGateway& gateway) = 0;
};

} // namespace valtora
