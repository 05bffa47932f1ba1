/*
 * Checks a sale's credit notes again just before posting and plans their balance slips. One pass
 * adds up the tenders by note, a second looks each note up and compares the sum with its balance,
 * and a third copies the tenders in their order with the confirmed note attached. A failure throws
 * before the plan is returned, so a caller gets all of it or nothing.
 */
#include "features/sales/application/credit_note_posting_plan.h"

#include "features/sales/domain/local_sales_exception.h"
#include "money/domain/credit_note_service.h"

namespace valtora {

namespace {

QString noteKey(const QString& reference)
{
    return reference.trimmed().toUpper();
}

} // namespace

QCoro::Task<CreditNotePostingPlan>
CreditNotePostingPlan::refresh(CreditNoteService& creditNotes, QList<LocalSalePayment> payments,
                               std::optional<TerminalSalesConfiguration> configuration, ReceiptLabels labels,
                               const Clock& clock)
{
    struct Group {
        QString key;
        QString number;
        Decimal amount;
        ValidatedCreditNote note;
    };
    QList<Group> groups;
    for (const LocalSalePayment& p : payments) {
        if (!p.payType.isCreditNote()) continue;
        const QString number = p.reference.trimmed();
        if (number.isEmpty()) throw InvalidCreditNoteException();
        const auto at =
            std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == noteKey(number); });
        if (at == groups.end()) {
            groups.append(Group{noteKey(number), number, p.amount, {}});
        } else {
            // Tenders of 60 and 50 on one note count as 110, so a balance of 100 refuses them
            // though each alone would fit.
            at->amount = at->amount + p.amount;
            at->number = number;
        }
    }
    CreditNotePostingPlan plan;
    if (groups.isEmpty()) {
        plan.payments = payments;
        co_return plan;
    }
    for (Group& group : groups) {
        group.note = co_await creditNotes.lookup(group.number);
        if (group.note.used || group.amount > group.note.balance) throw InvalidCreditNoteException();
        if (!configuration) throw SalesConfigurationException();
        // The slip states what is left: 100 less 60 gives 40.
        plan.creditNoteSlips.append(CreditNotePrintDocument{
            group.note, group.amount, (group.note.balance - group.amount).roundedHalfAwayFromZero(2), *configuration,
            labels, clock.nowUtc().toLocalTime()});
    }
    for (const LocalSalePayment& p : payments) {
        if (!p.payType.isCreditNote()) {
            plan.payments.append(p);
            continue;
        }
        // Each such reference was grouped above under the same key, so the search finds its group.
        const auto group =
            std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == noteKey(p.reference); });
        LocalSalePayment confirmed;
        confirmed.payType = p.payType;
        confirmed.amount = p.amount;
        confirmed.reference = p.reference;
        confirmed.creditNote = group->note;
        plan.payments.append(confirmed);
    }
    co_return plan;
}

} // namespace valtora
