#pragma once

// A payment on account as it travels through the terminal: the request the debtor payments page
// builds once when the tenders are captured and sends unchanged on every retry, and the result a
// post hands back.

#include "core/support/decimal.h"
#include "features/reprints/domain/debtor_payment_receipt.h"
#include "money/domain/local_payment.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// One selected invoice of the debtor.
struct DebtorAllocation {
    qint64 invoiceHeaderId = 0;
    Decimal balance; // outstanding, as the ERP listed it
    QString invoiceNo;
    std::optional<qint64> branchId; // when the ERP gave one

    friend bool operator==(const DebtorAllocation&, const DebtorAllocation&) = default;
};

struct DebtorPaymentCommand {
    qint64 customerId = 0;
    QList<DebtorAllocation> allocations; // in the order of the page's invoice list
    QList<LocalSalePayment> payments;    // the captured tenders
    TerminalRegistration terminal;
    LocalShift shift;
    // A version 4 UUID made when the tenders were captured: the payment's key on the terminal and
    // at the ERP.
    QString transactionUuid;
    QString authorisationCode; // the supervisor code as typed, trimmed; never logged
    QDateTime paymentDate;     // chosen on the page, local time
    qint64 currencyId = 0;     // the ERP's default currency
    Decimal rate;              // exchange rate, rounded to 6 places

    friend bool operator==(const DebtorPaymentCommand&, const DebtorPaymentCommand&) = default;
};

// What a post answers. Complete once the receipt is recorded locally and the balances and history
// have been refreshed and verified.
struct DebtorPaymentOutcome {
    DebtorPaymentReceipt receipt;
    bool localSaved = false;
    bool refreshed = false;
    // Set when the ERP's receipt came without a payment number: the payment is complete all the
    // same, and the terminal keeps it, and reprints it, under the number it made ("DP-…"), which the
    // warning names.
    std::optional<QString> warning;

    bool isComplete() const { return localSaved && refreshed; }

    friend bool operator==(const DebtorPaymentOutcome&, const DebtorPaymentOutcome&) = default;
};

} // namespace valtora
