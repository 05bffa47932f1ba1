#pragma once

// The back-office screens' port on the operational database: the invoice history lookup, one
// invoice's details, and RFID tag control.

#include "features/operations/domain/invoice_lookup.h"
#include "features/operations/domain/rfid_tag.h"
#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace valtora {

class LocalOperationsRepository {
public:
    virtual ~LocalOperationsRepository() = default;

    // Completed invoice lines of the branch from the last two years whose product's EAN or
    // supplier reference equals the code (trimmed, compared as stored), newest first, 50 a page.
    // A blank code answers the empty result at once; otherwise a branch below 1 raises
    // InvalidOperationsInputException.
    virtual QCoro::Task<InvoiceLookupResult> lookupInvoices(qint64 branchId, int page, int pageSize, QString code) = 0;

    // The live invoice of the branch with all its live lines; InvoiceNotFoundException when absent.
    virtual QCoro::Task<InvoiceDetails> loadInvoiceDetails(qint64 branchId, QString invoiceNo) = 0;

    // Rehabilitates or disables one tag with a supervisor code of POS function 33. A tag to
    // rehabilitate that the terminal does not know is rehabilitated by the ERP.
    virtual QCoro::Task<RfidMutationResult> mutateRfidTag(RfidTagAction action, QString authCode, QString reason,
                                                          LocalEmployee employee, QString tagId,
                                                          TerminalRegistration terminal) = 0;
};

} // namespace valtora
