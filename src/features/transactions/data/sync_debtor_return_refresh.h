#pragma once

#include "core/database/sqlite.h"
#include "features/transactions/domain/debtor_return_refresh_port.h"

#include <QString>

namespace valtora {

class DebtorPaymentGateway;
struct DebtorInvoiceBalance;
class TillSync;

// The refresh after a debtor return, through the till's synchronisation: exclusively with
// synchronisation the terminal row, the customer and the invoice history of the original invoice
// and the return are downloaded, and then the original invoice's balance as the ERP holds it now is
// written into its cached header. The balance is the ERP's, not local work: the row stays SYNCED
// and its sync_version is not touched.
//
// The reconciliation reads and writes in one immediate transaction, so the rows it checked cannot
// change before its update, and a crash leaves the balance either wholly written or not at all.
// Failures of its own checks are SyncStateError with fixed texts.
class SyncDebtorReturnRefresh final : public DebtorReturnRefreshPort {
public:
    // All borrowed; they must outlive the refresh.
    SyncDebtorReturnRefresh(sqlite::Connection& connection, TillSync& sync, DebtorPaymentGateway& gateway);

    QCoro::Task<> refreshAfterReturn(ReturnCommand command, ReturnInvoice invoice, ReturnResult result) override;

    // The reconciliation's write, once the ERP's balance of the original invoice was read and
    // checked: in one immediate transaction the terminal row, the customer and the cached header
    // are checked and the header takes the balance (nothing is written for an invoice of another
    // branch that is not cached). `originalNo` is the original invoice number, trimmed.
    static void writeBalance(sqlite::Connection& connection, const ReturnCommand& command, const ReturnInvoice& invoice,
                             const DebtorInvoiceBalance& balance, const QString& originalNo);

private:
    sqlite::Connection& connection_;
    TillSync& sync_;
    DebtorPaymentGateway& gateway_;
};

} // namespace valtora
