#pragma once

// A registered terminal (branch 3, terminal 2) whose operational database caches a debtor and an
// unpaid debtor sale that the real engine uploaded to erp-sim, with the whole payment on account
// made from the real parts: the debtor payment gateway and the credit-note service on a device
// session of their own, the transaction repository on the terminal's database, the refresh it
// makes, the engine's upload-first runner and customer refresh. The status port, the recording and
// the refresh can be made to fail a number of times before they do the real thing.

#include "../sync/engine/engine_fixture.h"

#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/debtor_payment_workflow.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/data/sync_debtor_payment_refresh.h"
#include "money/data/http_credit_note_service.h"
#include "support/doubles/fixed_clock.h"
#include "support/doubles/scripted_till_sync.h"

#include <memory>
#include <string>

namespace valtora::test {

class ScriptedStatus final : public ExternalSyncStatusPort {
public:
    ExternalSyncState state = ExternalSyncState::online;
    int asked = 0;
    HeldAnswerGate* gate = nullptr; // when set, each answer waits for it to open
    QCoro::Task<ExternalSyncState> currentState() override;
};

// Fails the next `failures` calls with "scripted failure", then does the real thing.
class ScriptedStore final : public DebtorPaymentLocalStore {
public:
    explicit ScriptedStore(DebtorPaymentLocalStore& real) : real_(real) {}
    int failures = 0;
    int calls = 0;
    QCoro::Task<void> recordPostedPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) override;

private:
    DebtorPaymentLocalStore& real_;
};

class ScriptedRefresh final : public DebtorPaymentRefreshPort {
public:
    explicit ScriptedRefresh(DebtorPaymentRefreshPort& real) : real_(real) {}
    int failures = 0;
    int calls = 0;
    QCoro::Task<void> refreshAfterPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) override;

private:
    DebtorPaymentRefreshPort& real_;
};

class DebtorPaymentFlow {
public:
    static constexpr qint64 debtorId = 301;
    static constexpr qint64 shiftId = 1;
    static const std::string saleNo; // owes 115.00
    static const QString shiftNo;
    static const QString transactionUuid;

    // The gateways wait for answers as long as the timeouts say.
    explicit DebtorPaymentFlow(HttpTimeouts timeouts = {});

    EngineFixture f;
    FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(7, 0), Qt::UTC)};
    std::unique_ptr<HttpDebtorPaymentGateway> gateway;
    std::unique_ptr<HttpDebtorPaymentGateway> refreshGateway;
    std::unique_ptr<HttpCreditNoteService> creditNotes;
    std::unique_ptr<SqliteLocalTransactionRepository> repository;
    std::unique_ptr<SyncDebtorPaymentRefresh> realRefresh;
    ScriptedStatus status;
    std::unique_ptr<ScriptedStore> store;
    std::unique_ptr<ScriptedRefresh> refresh;
    qint64 saleHeaderId = 0;
    int customerRefreshes = 0;
    // The engine's own port, counting the customer refreshes.
    ScriptedTillSync sync;
    std::unique_ptr<OnlineDebtorPaymentWorkflow> workflow;

    // A new workflow over the same gateways and database, as a restart of the till makes; what the
    // one before it remembered in memory is gone.
    void makeWorkflow();

    // 100.00 in cash and 15.00 by card against the sale, under transactionUuid.
    DebtorPaymentCommand command() const;
    // Pay requests erp-sim received.
    int payRequests();
    // The sale's invoice_payment rows: "<payment no> <amount> <mirror or erp>", ordered by amount.
    QStringList localPayments();
};

} // namespace valtora::test
