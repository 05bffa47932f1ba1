#pragma once

// The debtor return workflow as the till runs it, up to the refresh: the real repository on the
// transaction tests' seeded terminal (branch 10, terminal 2 with row id 20, open shift, debtor
// returns on), the real gateway over the shared ERP client, and erp-sim holding the debtor
// invoice INVJHB2Z000061 of customer 301 (id 6100: line 61 "R1", 3 of product 501 for 100.00;
// line 62 "R2", 2 of product 502 for 50.00; line 63 "R3", 1 RFID-tagged product 502 for 20.00)
// and the supervisor "4826". The status, the customer refresh, the guard and the refresh are
// doubles that count and can be told to fail.

#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/debtor_return_workflow.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"
#include "support/terminal_database.h"

#include <QList>
#include <QSet>

namespace valtora {
class LocalSalesRepository;
}

namespace valtora::test::debtorreturns {

inline constexpr qint64 invoiceId = 6100;
inline constexpr qint64 customerId = 301;
inline constexpr const char* invoiceNo = "INVJHB2Z000061";

class SwitchableStatus final : public ExternalSyncStatusPort {
public:
    ExternalSyncState state = ExternalSyncState::online;
    QCoro::Task<ExternalSyncState> currentState() override { co_return state; }
};

class CountingRefresh final : public DebtorReturnRefreshPort {
public:
    QList<ReturnCommand> commands;
    int failuresLeft = 0;
    QCoro::Task<> refreshAfterReturn(ReturnCommand command, ReturnInvoice invoice, ReturnResult result) override;
};

struct DebtorReturnWire : ErpSimConnection {
    explicit DebtorReturnWire(HttpTimeouts timeouts = {});

    TerminalDatabase terminal{SeededBranch::main};
    SystemClock clock;
    SqliteLocalTransactionRepository repository;
    HttpOnlineDebtorReturnGateway gateway;
    SwitchableStatus status;
    CountingRefresh refresh;
    int customerRefreshes = 0;
    int guardRuns = 0;
    ScriptedTillSync sync;
    OnlineDebtorReturnWorkflow workflow;

    ReturnInvoice invoice();
    // A debtor return of the lines under the UUID, authorised by 4826; no quantity: whole lines.
    static ReturnCommand command(std::set<qint64> lines, std::optional<Decimal> quantity,
                                 const QString& uuid = QStringLiteral("5d1c2b3a-4f5e-4a7b-8c9d-0e1f2a3b4c5d"));
    // The debtor returns controller's parts over `returns` (this wire's workflow, unless the till
    // started again) and this wire's status, for the terminal, employee and shift of command();
    // `sales` answers the terminal's configuration and the supervisor check.
    DebtorReturnsControllerParts controllerParts(ReturnWorkflow& returns, MoneyJournal& journal,
                                                 LocalSalesRepository& sales, NativeReceiptPrinter& printer,
                                                 std::function<QString()> newUuid, const Clock& clock);

    int completeSales();
    int postedLookups();
    // The invoice's balance as erp-sim holds it.
    double erpBalance();
    qint64 recordedReturns(const QString& uuid);
};

} // namespace valtora::test::debtorreturns
