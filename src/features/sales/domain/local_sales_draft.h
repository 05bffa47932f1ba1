#pragma once

#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"
#include "money/domain/local_payment.h"

#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// The snapshot of a sale in progress that survives a restart within the same shift. Credit notes
// confirmed for tenders and the customer's receipt passport number are not part of it.
struct LocalSalesDraft {
    QString transactionUuid;
    QList<LocalSaleLine> lines;
    QList<LocalSalePayment> payments;
    std::optional<LocalCustomer> customer;
    std::optional<LocalSalesperson> salesperson;
    std::optional<ReceiptDutyFreeDetails> dutyFree;
    std::optional<ReceiptTaxDetails> taxDetails;

    // Nothing worth keeping: the stored draft is deleted instead of saved.
    bool isEmpty() const
    {
        return lines.isEmpty() && payments.isEmpty() && !customer && !salesperson && !dutyFree &&
               (!taxDetails || taxDetails->isEmpty());
    }

    friend bool operator==(const LocalSalesDraft&, const LocalSalesDraft&) = default;
};

} // namespace valtora
