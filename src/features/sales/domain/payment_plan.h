#pragma once

// Which tender rows a posted sale writes. A sale's tenders are taken in the order the cashier
// captured them; only cash may exceed what is still due, and by at most the change limit, so the
// drawer never pays out more than PaymentRules::maxCashChange.

#include "core/support/decimal.h"
#include "money/domain/local_payment.h"
#include "money/domain/payment_rules.h"

#include <QList>

namespace valtora {

// One tender row: the tender and the amount it is written with (negative for the change row).
struct AppliedPayment {
    LocalSalePayment payment;
    Decimal amount;

    friend bool operator==(const AppliedPayment&, const AppliedPayment&) = default;
};

struct PaymentPlan {
    QList<AppliedPayment> payments; // in capture order, the change row last
    Decimal change;                 // cash handed back, 0 to maxCashChange

    // The tenders of a paid invoice of `total` (above 0). Each tender must leave something due
    // before it; a card needs approved terminal evidence, or for a manual capture the card's last
    // four digits; a credit note must be confirmed, of the tender's number, and cover every tender
    // drawn on it. The tenders must cover the total; change becomes a negative row of the
    // over-tendering cash tender. Throws InvalidCheckoutException, InvalidCreditNoteException,
    // InvalidManualCardReferenceException or CashOverTenderLimitException.
    static PaymentPlan forInvoice(const QList<LocalSalePayment>& tenders, const Decimal& total);

    // The deposits of a lay-by of `total`: at least one, each above 0, together below the total,
    // with the same card and credit-note checks. No change.
    static PaymentPlan forLayby(const QList<LocalSalePayment>& tenders, const Decimal& total);

    // The sum of the rows, the change row included.
    Decimal sum() const;

    friend bool operator==(const PaymentPlan&, const PaymentPlan&) = default;
};

} // namespace valtora
