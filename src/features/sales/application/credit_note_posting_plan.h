#pragma once

#include "core/support/clock.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "money/domain/local_payment.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace valtora {

class CreditNoteService;

// What the credit-note re-check before posting produces: the tenders to post, a credit-note
// tender carrying its freshly confirmed note, and one balance slip per distinct credit note.
struct CreditNotePostingPlan {
    QList<LocalSalePayment> payments;
    QList<CreditNotePrintDocument> creditNoteSlips;

    // Groups the credit-note tenders by their trimmed reference upper-cased, checks each note
    // with the ERP once for the group's amount and plans its slip. InvalidCreditNoteException for
    // a blank reference or a note used or short of the amount; SalesConfigurationException
    // without a configuration. Without credit-note tenders the plan is the tenders as they are.
    static QCoro::Task<CreditNotePostingPlan> refresh(CreditNoteService& creditNotes, QList<LocalSalePayment> payments,
                                                      std::optional<TerminalSalesConfiguration> configuration,
                                                      ReceiptLabels labels, const Clock& clock);
};

} // namespace valtora
