/*
 * Turns a sale's tenders into the rows to be written, or throws at the first tender that breaks a
 * rule. Both builders walk the tenders in list order, pass each through the same card and
 * credit-note check and add up what has been taken. The credit-note tally is local to one call, so
 * it covers only the draws of that one sale.
 */
#include "features/sales/domain/payment_plan.h"

#include "features/sales/domain/local_sales_exception.h"

#include <QHash>

namespace valtora {

namespace {

// Compares with ASCII '0' to '9', so digits of other scripts are refused.
bool isFourDigits(const QString& text)
{
    if (text.size() != 4) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// The checks of one tender that do not depend on what is still due. `creditNoteUsage` sums what
// the sale draws on each note so far, keyed by the note's number.
void checkTender(const LocalSalePayment& tender, const Decimal& amount, QHash<QString, Decimal>& creditNoteUsage)
{
    if (tender.payType.isCreditNote()) {
        const auto& note = tender.creditNote;
        const QString number = note ? note->number.trimmed().toUpper() : QString();
        // The test for a missing note comes first because the later ones read it. Both numbers are
        // trimmed and upper-cased, so " cn7" matches "CN7".
        if (!note || note->used || number != tender.reference.trimmed().toUpper() || note->balance < amount) {
            throw InvalidCreditNoteException();
        }
        // Several tenders may draw on one note, so its balance must cover their sum: with a
        // balance of 100, tenders of 60 and 50 each pass the check above, but the second brings
        // the tally to 110 and throws.
        Decimal& used = creditNoteUsage[number];
        used = used + amount;
        if (used > note->balance) throw InvalidCreditNoteException();
    }
    if (tender.payType.isCard()) {
        if (!tender.cardCaptureMode) throw InvalidCheckoutException();
        switch (*tender.cardCaptureMode) {
        case CardCaptureMode::terminal:
            if (!tender.cardEvidence || !tender.cardEvidence->approved()) throw InvalidCheckoutException();
            break;
        case CardCaptureMode::manual:
            if (tender.cardEvidence || !isFourDigits(tender.reference.trimmed())) {
                throw InvalidManualCardReferenceException();
            }
            break;
        }
    }
}

} // namespace

PaymentPlan PaymentPlan::forInvoice(const QList<LocalSalePayment>& tenders, const Decimal& total)
{
    if (tenders.isEmpty()) throw InvalidCheckoutException();
    PaymentPlan plan;
    Decimal remaining = total;
    Decimal tendered;
    const LocalSalePayment* overTendering = nullptr;
    QHash<QString, Decimal> creditNoteUsage;

    for (const LocalSalePayment& tender : tenders) {
        const Decimal& amount = tender.amount;
        // A tender after the total is covered is refused: it could only be a mistake.
        if (amount.signum() <= 0 || remaining.signum() <= 0) throw InvalidCheckoutException();
        checkTender(tender, amount, creditNoteUsage);
        if (amount > remaining) {
            // Only cash can be handed back.
            if (!tender.payType.isCash) throw InvalidCheckoutException();
            if (amount > remaining + PaymentRules::maxCashChange) throw CashOverTenderLimitException();
            // What is due drops to 0 below, so this is the last tender accepted; a further one
            // throws at the top of the loop.
            overTendering = &tender;
        }
        plan.payments.append(AppliedPayment{.payment = tender, .amount = amount});
        remaining = remaining - (amount < remaining ? amount : remaining);
        tendered = tendered + amount;
    }
    if (remaining.signum() > 0) throw InvalidCheckoutException();

    Decimal change = tendered - total;
    if (change.signum() < 0) change = Decimal();
    if (change > tendered) change = tendered;
    if (change > PaymentRules::maxCashChange) throw CashOverTenderLimitException();
    if (change.signum() > 0 && overTendering) {
        // The cash tender appears twice, as taken and as change. For 95 due, card 50 and cash 60
        // give rows 50, 60 and -15 if the limit allows that change, and sum() returns 95.
        plan.payments.append(AppliedPayment{.payment = *overTendering, .amount = -change});
    }
    plan.change = change;
    return plan;
}

PaymentPlan PaymentPlan::forLayby(const QList<LocalSalePayment>& tenders, const Decimal& total)
{
    if (tenders.isEmpty()) throw InvalidCheckoutException();
    PaymentPlan plan;
    Decimal deposited;
    QHash<QString, Decimal> creditNoteUsage;
    for (const LocalSalePayment& tender : tenders) {
        if (tender.amount.signum() <= 0) throw InvalidCheckoutException();
        checkTender(tender, tender.amount, creditNoteUsage);
        // For a total of 100, deposits of 40 and 59 pass, while 40 and 60 throw at the second.
        deposited = deposited + tender.amount;
        // A deposit that reaches the total is a paid sale, not a lay-by.
        if (deposited >= total) throw InvalidCheckoutException();
        plan.payments.append(AppliedPayment{.payment = tender, .amount = tender.amount});
    }
    return plan;
}

Decimal PaymentPlan::sum() const
{
    Decimal sum;
    for (const AppliedPayment& applied : payments)
        sum = sum + applied.amount;
    return sum;
}

} // namespace valtora
