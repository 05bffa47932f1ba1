#pragma once

// The debtor invoices the kill test's debtor children work through, one for each index: invoice
// `index` ("INVJHB7Z0000007") of the debtor Thabo Nkosi (customer 301) owes 150.00 on two lines (2
// of product 501 for 100.00, 1 of product 502 for 50.00) and is paid on account or returned, as the
// child's turn says.

#include "till_files.h"

#include <QString>
#include <QtGlobal>

namespace valtora::test::ledgercrash {

inline constexpr qint64 debtorId = 301;

inline constexpr InvoiceSeries debtorInvoices{"INVJHB7Z", 700000, 960000};

// Every fourth debtor return's refresh never succeeds: a supervisor releases it from its refresh.
inline bool debtorReturnNeverRefreshed(qint64 index)
{
    return index % 4 == 3;
}

// How a payment on account pays its invoice.
enum class AccountTender {
    cash,              // 150.00 in cash
    card,              // 150.00 on card
    cardAndCash,       // 50.00 on card, 100.00 in cash
    creditNote,        // 150.00 on a credit note of its own
    creditNoteAndCard, // 100.00 on a credit note of its own, 50.00 on card
};

inline AccountTender accountTenderOf(qint64 index)
{
    return static_cast<AccountTender>(index % 5);
}

// The credit note a payment on account tenders, and what it is worth; none for the others.
inline QString accountCreditNote(qint64 index)
{
    return QStringLiteral("CNKL%1").arg(index, 7, 10, QLatin1Char('0'));
}
inline const char* accountCreditNoteAmount(qint64 index)
{
    switch (accountTenderOf(index)) {
    case AccountTender::creditNote:
        return "150";
    case AccountTender::creditNoteAndCard:
        return "100";
    default:
        return nullptr;
    }
}

} // namespace valtora::test::ledgercrash
