#pragma once

// The lay-by as the ERP reports it and the requests and results of its money operations. A lay-by
// lives in the ERP once its deposit is taken; the terminal only asks about it and changes it online.
//
// Commands and results have no value equality on purpose: two commands are the same only when they
// are the same object, which is how the workflow tells a command handed in again from a new one.

#include "core/support/decimal.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace valtora {

// One lay-by invoice as the ERP reports it.
struct LaybySummary {
    qint64 invoiceHeaderId = 0;
    QString invoiceNo;
    qint64 customerId = 0; // 0 when the ERP names none
    QString customerNo;
    QString customerName;
    Decimal total;
    Decimal balance; // what is still owed
    bool voided = false;
    QString status;

    // Not voided, and the status (trimmed, upper-cased) is "E".
    bool isActive() const;
};

// One payment received on a lay-by, in the order the ERP lists them.
struct PaymentHistoryEntry {
    QString paymentNo;
    QString payType;
    QString reference;
    Decimal amount;
};

// What a refund of the lay-by gives back: the sum of every payment in its history; none when that
// is not above 0 or has more than two decimal places.
std::optional<Decimal> laybyRefundableAmount(const QList<PaymentHistoryEntry>& history);

// One instalment to receive: exactly one tender is accepted.
struct LaybyPaymentCommand {
    qint64 invoiceHeaderId = 0;
    QList<LocalSalePayment> tenders;
    TerminalRegistration terminal;
    LocalEmployee employee;
    LocalShift shift;
};

// An expiry (no pay type) or a refund of a lay-by.
struct LaybyActionCommand {
    qint64 invoiceHeaderId = 0;
    TerminalRegistration terminal;
    LocalShift shift;
    QString authorisationCode; // as typed
    std::optional<LocalPayType> payType;
    QString reference;
    // A card refund already taken for the refundable amount.
    std::optional<LocalSalePayment> cardRefund;
};

// Commands are handed around by reference: the object is their identity.
using LaybyPaymentCommandRef = std::shared_ptr<const LaybyPaymentCommand>;
using LaybyActionCommandRef = std::shared_ptr<const LaybyActionCommand>;

// An accepted instalment.
struct LaybyPaymentResult {
    QString paymentNo; // may be empty
    QString invoiceNo;
    Decimal amountPaid;
    Decimal totalPaid; // the lay-by's total less the remaining balance
    Decimal remainingBalance;
    bool fullyPaid = false;
    bool confirmed = false;
    QString customerName;
    // The terminal's copies were refreshed after the ERP accepted.
    bool refreshed = true;

    LaybyPaymentResult withRefreshFailure() const;
};

// An accepted expiry or refund.
struct LaybyActionResult {
    QString invoiceNo;
    std::optional<QString> refundPaymentNo; // refunds only
    std::optional<Decimal> refundedAmount;  // refunds only
    bool refreshed = true;

    LaybyActionResult withRefreshFailure() const;
};

} // namespace valtora
