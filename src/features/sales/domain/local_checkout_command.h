#pragma once

#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/local_transaction_kind.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"
#include "money/domain/local_payment.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// A completed cart handed to posting. Posting trusts none of it: every line, tender, customer and
// setting is checked again against the database before anything is written.
struct LocalCheckoutCommand {
    LocalTransactionKind kind = LocalTransactionKind::invoice;
    // The sale's version 4 UUID, made when the sale started: the document's identity, so that
    // posting the same sale twice (after a crash, a time-out or a double tap) writes it once.
    QString transactionUuid;
    TerminalRegistration registration;
    LocalEmployee employee; // the signed-in employee
    LocalShift shift;       // the terminal's open shift
    QList<LocalSaleLine> lines;
    std::optional<LocalCustomer> customer;
    // The tenders; debtor sales and quotations take none (any given are ignored).
    QList<LocalSalePayment> payments;
    std::optional<QString> quotationAuthorisationCode; // the supervisor code typed for a quotation
    std::optional<LocalSalesperson> salesperson;
    std::optional<ReceiptDutyFreeDetails> dutyFree; // required at, and only at, a duty-free branch
    std::optional<ReceiptTaxDetails> taxDetails;

    friend bool operator==(const LocalCheckoutCommand&, const LocalCheckoutCommand&) = default;
};

} // namespace valtora
