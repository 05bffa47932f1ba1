#pragma once

// The normal return workflow as the till runs it: the real repository on a seeded operational
// database (the transaction tests' terminal: branch 10 coded JHB, terminal 2, open shift, stock of
// products 501 and 502), the real gateway over the shared ERP client, and erp-sim holding the
// original invoice INVJHB2Z000041 (id 4100: J1, 2 of product 501 for 100.00; J2, 1 of product
// 502 for 50.00) and the supervisor "4826" allowed to authorise returns. The customer refresh is
// counted, and can be told to fail.

#include "core/support/clock.h"
#include "features/transactions/application/normal_return_workflow.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"
#include "support/terminal_database.h"
#include "transaction_database.h"

#include "erp-sim/transactions/returns_state.h"

#include <QList>
#include <QSet>

#include <nlohmann/json.hpp>

namespace valtora::test::returns {

inline constexpr qint64 originalInvoiceId = 4100;

// The original invoice as erp-sim holds it for returning; `number` and `id` name it, lines J1/J2
// as above with line ids 11 and 12.
erpsim::ErpSimReturnableInvoice erpOriginal(qint64 customerId, qint64 id = originalInvoiceId,
                                            const QString& number = QStringLiteral("INVJHB2Z000041"),
                                            qint64 firstLineId = 11, qint64 firstProduct = firstProductId,
                                            qint64 secondProduct = secondProductId);

struct WorkflowWire : ErpSimConnection {
    explicit WorkflowWire(qint64 customerId = 0, HttpTimeouts timeouts = {});

    TerminalDatabase terminal{SeededBranch::main};
    SystemClock clock;
    SqliteLocalTransactionRepository repository;
    HttpOnlineReturnGateway gateway;
    ScriptedTillSync sync;
    NormalReturnWorkflow workflow;

    // The customers refreshed, in order; the refreshes of these ordinals (1 for the first) fail.
    QList<qint64> refreshed;
    QSet<int> failingRefreshes;

    // The original invoice as the workflow finds it on erp-sim.
    ReturnInvoice invoice(const QString& number = QStringLiteral("INVJHB2Z000041"));
    // A cash refund of both lines (150.00) under the transaction tests' UUID, authorised by 4826.
    static ReturnCommand refund();

    // What the terminal's database holds.
    qint64 nextInvoiceCounter();
    qint64 recordedReturns(const QString& transactionUuid);
    qint64 onHand(qint64 productId);

    int completeSales();
    int postedLookups();

private:
    QCoro::Task<> refreshCustomer(SyncTerminal terminal, qint64 customerId);
};

} // namespace valtora::test::returns
