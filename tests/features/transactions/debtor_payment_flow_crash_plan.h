#pragma once

// The payments on account the workflow kill test's child hands in, one after another: payment i
// pays 0.10 against the debtor sale of DebtorPaymentFlow, 0.05 in cash and 0.05 by card, under a
// transaction UUID of its own, so that each receipt leaves two rows on the sale.

#include "features/transactions/domain/debtor_payment_command.h"

#include <QDateTime>
#include <QString>

#include <utility>

namespace valtora::test::debtorpaymentflowcrash {

constexpr qint64 debtorId = 301;
constexpr qint64 shiftId = 1;
constexpr qint64 branchId = 3;
constexpr qint64 terminalId = 7;
constexpr qint64 terminalNo = 2;
inline const char* const saleNo = "INV0302-000017";
inline const char* const shiftNo = "S0302-0001";
// What the sale and the debtor owe before the first payment, in cents.
constexpr qint64 owedCents = 11500;
// What each payment pays, in cents, and its rows on the sale.
constexpr qint64 paidCents = 10;
constexpr int rowsPerReceipt = 2;

inline QString transactionUuid(qint64 index)
{
    return QStringLiteral("7a0c5e2d-3b1f-4d6e-8c9a-%1").arg(index, 12, 10, QLatin1Char('0'));
}

// The index of a UUID of transactionUuid; -1 for others.
inline qint64 indexOf(const QString& uuid)
{
    if (!uuid.startsWith(QLatin1String("7a0c5e2d-3b1f-4d6e-8c9a-"))) return -1;
    bool ok = false;
    const qint64 index = uuid.mid(24).toLongLong(&ok);
    return ok ? index : -1;
}

inline Decimal cents(qint64 value)
{
    return Decimal::fromInt(value) / Decimal::fromInt(100);
}

inline DebtorPaymentCommand command(qint64 index, qint64 saleHeaderId)
{
    DebtorPaymentCommand command;
    command.customerId = debtorId;
    command.allocations = {DebtorAllocation{saleHeaderId, cents(paidCents), QString::fromLatin1(saleNo), branchId}};
    for (const auto& [id, code] : {std::pair{1, "CA"}, std::pair{2, "CC"}}) {
        LocalSalePayment tender;
        tender.payType = LocalPayType{.id = id, .code = QString::fromLatin1(code)};
        tender.amount = cents(paidCents / 2);
        command.payments.append(tender);
    }
    command.terminal =
        TerminalRegistration{.id = terminalId, .branchId = branchId, .terminalNo = terminalNo, .useDebtor = true};
    command.shift.id = shiftId;
    command.shift.shiftNo = QString::fromLatin1(shiftNo);
    command.transactionUuid = transactionUuid(index);
    command.authorisationCode = QStringLiteral("4826");
    command.paymentDate = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    command.currencyId = 1;
    command.rate = Decimal::fromInt(1);
    return command;
}

} // namespace valtora::test::debtorpaymentflowcrash
