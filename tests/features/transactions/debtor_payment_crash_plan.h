#pragma once

// The payments on account the record kill test's child records, one after another: receipt i pays
// 2.00 in cash, 1.00 on each of two invoices of debtor 301, posted a day after the test started
// plus i seconds, and leaves each invoice 1000 - (i + 1) and the debtor 2000 - 2 (i + 1) to pay.

#include "features/reprints/domain/debtor_payment_receipt.h"
#include "features/transactions/domain/debtor_payment_command.h"

#include <QDateTime>
#include <QString>

namespace valtora::test::debtorpaymentcrash {

inline const char* const invoiceA = "INVK-A";
inline const char* const invoiceB = "INVK-B";
constexpr qint64 debtorId = 301;

inline QString paymentNumber(qint64 index)
{
    return QStringLiteral("DPK%1").arg(index, 6, 10, QLatin1Char('0'));
}

inline DebtorPaymentCommand command(qint64 index)
{
    DebtorPaymentCommand command;
    command.customerId = debtorId;
    command.allocations = {DebtorAllocation{1, Decimal::fromInt(1000), QString::fromLatin1(invoiceA), 3},
                           DebtorAllocation{2, Decimal::fromInt(1000), QString::fromLatin1(invoiceB), 3}};
    command.terminal = TerminalRegistration{.id = 7, .branchId = 3, .terminalNo = 2};
    command.shift.shiftNo = QStringLiteral("S1");
    command.transactionUuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
    return command;
}

inline DebtorPaymentReceipt receipt(qint64 index, const QDateTime& start)
{
    DebtorPaymentReceipt receipt;
    receipt.paymentNumber = paymentNumber(index);
    receipt.postedAt = start.toUTC().addDays(1).addSecs(index);
    receipt.createdBy = QStringLiteral("pos");
    receipt.terminalNo = 2;
    receipt.shiftNo = QStringLiteral("S1");
    receipt.customerId = debtorId;
    receipt.customerNo = QStringLiteral("D000301");
    receipt.totalPaid = Decimal::fromInt(2);
    receipt.remainingBalance = Decimal::fromInt(2000 - 2 * (index + 1));
    DebtorPaymentReceiptLine line;
    line.payTypeId = 1;
    line.payType = QStringLiteral("CA");
    line.amount = Decimal::fromInt(2);
    line.currCodeId = 1;
    line.rate = Decimal::fromInt(1);
    for (const auto& [id, number] : {std::pair{qint64{1}, invoiceA}, std::pair{qint64{2}, invoiceB}}) {
        DebtorPaymentReceiptAllocation allocation;
        allocation.invoiceHeaderId = id;
        allocation.invoiceNo = QString::fromLatin1(number);
        allocation.allocatedAmount = Decimal::fromInt(1);
        allocation.remainingBalance = Decimal::fromInt(1000 - (index + 1));
        allocation.currencyQuantity = Decimal::fromInt(1);
        line.allocations.append(allocation);
    }
    receipt.payments = {line};
    return receipt;
}

} // namespace valtora::test::debtorpaymentcrash
