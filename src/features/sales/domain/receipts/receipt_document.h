#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_posted_transaction.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "money/domain/local_payment.h"
#include "money/domain/terminal_sales_configuration.h"
#include "money/domain/validated_credit_note.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// Everything a sale receipt prints. The sale controller fills it after posting; reprints fill it
// from stored documents and then also give the stored VAT, discount and line totals.
struct ReceiptDocument {
    LocalPostedTransaction transaction;
    TerminalSalesConfiguration configuration;
    QString loginName; // printed as the assistant
    std::optional<LocalCustomer> customer;
    QList<LocalSaleLine> lines;
    QList<LocalSalePayment> payments;
    QDateTime date; // local time
    ReceiptLabels labels;
    std::optional<ReceiptDutyFreeDetails> dutyFree;
    std::optional<ReceiptTaxDetails> taxDetails;
    std::optional<Decimal> vatOverride;
    std::optional<Decimal> discountOverride;
    std::optional<QList<Decimal>> lineTotals; // one per line, in line order
    QString copyMark;                         // printed under the title of a reprint ("COPY"), else empty
    // A return's negative invoice: a gift receipt belongs to a sale only, so none follows it.
    bool returned = false;

    friend bool operator==(const ReceiptDocument&, const ReceiptDocument&) = default;
};

// The balance slip of a credit note that a sale used or a return issued.
struct CreditNotePrintDocument {
    ValidatedCreditNote creditNote;
    Decimal amountUsed;
    Decimal remainingBalance;
    TerminalSalesConfiguration configuration;
    ReceiptLabels labels;
    QDateTime date; // local time

    friend bool operator==(const CreditNotePrintDocument&, const CreditNotePrintDocument&) = default;
};

} // namespace valtora
