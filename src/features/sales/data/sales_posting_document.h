#pragma once

// What posting has decided about a sale by the time it writes: the checked and priced lines, the
// tender plan, the totals, the counters and the document number. Private to the posting files of
// SqliteLocalSalesRepository.

#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/payment_plan.h"

namespace valtora {

struct SqliteLocalSalesRepository::PostingDocument {
    const LocalCheckoutCommand& command;
    QString transactionUuid; // trimmed
    QString timestamp;       // local time, every date, created_at and updated_at of the posting
    QString loginName;       // the signed-in employee, every created_by and updated_by
    TerminalSalesConfiguration configuration;
    QList<PricedLine> lines;
    PaymentPlan plan; // empty for debtor sales and quotations

    // Sums over the lines, each rounded to the cent.
    Decimal total;
    Decimal totalExclusive;
    Decimal vat;
    Decimal discount;
    Decimal cost;
    Decimal profit;
    QString discountAuthorisers; // each authoriser once, in line order, joined by ", "

    QString quotationAuthoriser; // quotations: who allowed the quotation
    qint64 employeeId = 0;       // the salesperson at a branch that uses them, else the signed-in employee

    // The counters as read, each at least 1.
    qint64 nextInvoice = 1;
    qint64 nextPayment = 1;
    qint64 nextQuotation = 1;
    QString number;

    bool isQuotation() const { return command.kind == LocalTransactionKind::quotation; }
    // The header's balance: what is still owed on the document.
    Decimal headerBalance() const
    {
        switch (command.kind) {
        case LocalTransactionKind::invoice:
            return Decimal();
        case LocalTransactionKind::layby:
            return total - plan.sum();
        case LocalTransactionKind::debtor:
        case LocalTransactionKind::quotation:
            return total;
        }
        return total;
    }
};

} // namespace valtora
