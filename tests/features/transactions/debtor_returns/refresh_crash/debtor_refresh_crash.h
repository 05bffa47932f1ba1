#pragma once

// The debtor invoice of the refresh crash test: "DRS-K-1" of customer 301 at the sync fixture's
// terminal (branch 3, row 7, number 2), cached SYNCED with a balance of 10 000.00. Refresh k writes
// the balance 10 000.00 less k, which the ERP reports paid when k is a multiple of 5 (the flag goes
// with the balance, so a half-written refresh would show).

#include "../../../../features/sync/sync_store_fixture.h"
#include "features/transactions/domain/debtor_payment_gateway.h"
#include "features/transactions/domain/return_types.h"

#include <QString>

namespace valtora::test::debtor_refresh_crash {

inline constexpr double startingBalance = 10000;
inline constexpr std::int64_t customerId = 301;
inline const QString invoiceNo = QStringLiteral("DRS-K-1");

inline bool paidAfter(long long refreshes)
{
    return refreshes > 0 && refreshes % 5 == 0;
}

inline ReturnCommand command()
{
    ReturnCommand command;
    command.originalInvoiceId = 1;
    command.disposition = ReturnDisposition::debtorReturn;
    command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                            .branchId = SyncStoreFixture::branchId,
                                            .terminalNo = SyncStoreFixture::terminalNo};
    return command;
}

inline ReturnInvoice invoice()
{
    ReturnInvoice invoice;
    invoice.invoiceId = 1;
    invoice.originalInvoiceNo = invoiceNo;
    invoice.invoiceType = QStringLiteral("DRS");
    invoice.customerId = customerId;
    invoice.branchId = SyncStoreFixture::branchId;
    return invoice;
}

// The ERP's balance after `refreshes` refreshes.
inline DebtorInvoiceBalance balanceAfter(long long refreshes)
{
    return DebtorInvoiceBalance{invoiceNo, SyncStoreFixture::branchId, customerId,
                                Decimal::fromInt(static_cast<int>(startingBalance) - static_cast<int>(refreshes)),
                                paidAfter(refreshes)};
}

} // namespace valtora::test::debtor_refresh_crash
