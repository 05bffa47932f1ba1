/*
 * Builds the return and payment workflows on first request and answers the same object from then
 * on. Each accessor tests its workflow pointer, makes the gateways and refresh objects that
 * workflow needs, and makes the workflow last. Parts handed over by reference stay in the holder's
 * members, while others go in as shared pointers or callbacks. The repository's readiness checks
 * are such callbacks, which leaves it to the workflow when to run them.
 */
#include "app/money_workflows.h"

#include "app/shared_till_ports.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/debtor_payment_workflow.h"
#include "features/transactions/application/debtor_return_workflow.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/application/normal_return_workflow.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "features/transactions/data/sync_debtor_payment_refresh.h"
#include "features/transactions/domain/local_transaction_repository.h"

namespace valtora {

namespace {

// Wraps the synchronous check in a task, the form the lay-by workflow's callback takes. An
// exception from the check is kept in the task and rethrown to whoever awaits it. The parameters
// are values, so the task holds its own copies.
QCoro::Task<void> checkLaybyReadiness(std::shared_ptr<LocalTransactionRepository> repository,
                                      TerminalRegistration terminal, LocalShift shift)
{
    repository->requireLaybyPaymentReady(terminal, shift);
    co_return;
}

} // namespace

MoneyWorkflowsHolder::MoneyWorkflowsHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync,
                                           SharedTillPorts& ports)
    : resources_(resources), sync_(std::move(sync)), ports_(ports)
{
}

// Defined here, where the forward-declared types are complete. Members go in reverse order of
// declaration, so each workflow goes before the gateways and refresh objects it was given.
MoneyWorkflowsHolder::~MoneyWorkflowsHolder() = default;

ReturnWorkflow& MoneyWorkflowsHolder::normalReturnWorkflow()
{
    if (!normalReturnWorkflow_) {
        // Kept in a member because the workflow receives it by reference and does not own it.
        returnGateway_ = std::make_unique<HttpOnlineReturnGateway>(resources_.erpApiClient->sharedClient());
        normalReturnWorkflow_ =
            std::make_unique<NormalReturnWorkflow>(*resources_.transactionRepository, *returnGateway_, *sync_);
    }
    return *normalReturnWorkflow_;
}

// The workflow wants its status port as a shared pointer, though the port is owned elsewhere. The
// pointer is therefore built from an empty one plus the port's address: it counts no owners and
// deletes nothing when released, so the ports must outlive the workflow.
LaybyPaymentWorkflow& MoneyWorkflowsHolder::laybyPaymentWorkflow()
{
    if (!laybyPaymentWorkflow_) {
        // The status port belongs to the till's ports; the workflow only borrows it.
        std::shared_ptr<ExternalSyncStatusPort> status(std::shared_ptr<void>(), &ports_.syncStatus());
        // Captured by value below, so the readiness check keeps the repository alive by itself.
        const std::shared_ptr<LocalTransactionRepository> repository = resources_.transactionRepository;
        // The workflow runs the check exclusively with synchronisation, right after the terminal's
        // pending work went up, so nothing the ERP has not seen can slip in between the check and the
        // request.
        auto readiness = [repository](TerminalRegistration terminal, LocalShift shift) {
            return checkLaybyReadiness(repository, terminal, shift);
        };
        // The gateway goes in as a shared pointer, so unlike the other workflows' gateways it
        // needs no member here.
        laybyPaymentWorkflow_ = std::make_unique<OnlineLaybyPaymentWorkflow>(
            std::make_shared<HttpLaybyPaymentGateway>(resources_.erpApiClient->sharedClient()), std::move(status),
            *sync_, std::move(readiness));
    }
    return *laybyPaymentWorkflow_;
}

DebtorPaymentWorkflow& MoneyWorkflowsHolder::debtorPaymentWorkflow()
{
    // The workflow pointer is set last; if a step before it throws, the next call builds the parts
    // again.
    if (!debtorPaymentWorkflow_) {
        SqliteLocalTransactionRepository& repository = *resources_.transactionRepository;
        const ErpApiClient client = *resources_.erpApiClient;
        debtorPaymentGateway_ = std::make_unique<HttpDebtorPaymentGateway>(client);
        debtorPaymentRefreshGateway_ = std::make_unique<HttpDebtorPaymentGateway>(client);
        // The refresh takes its own gateway by reference, so that gateway has to be made first,
        // and the refresh in turn before the workflow.
        debtorPaymentRefresh_ =
            repository.createDebtorPaymentRefresh(*sync_, ports_.erpCreditNotes(), *debtorPaymentRefreshGateway_);
        const std::shared_ptr<SqliteLocalTransactionRepository> held = resources_.transactionRepository;
        // Gives nothing back, so a refusal can reach the workflow only as an exception.
        auto readiness = [held](const TerminalRegistration& terminal, const LocalShift& shift, qint64 customerId) {
            held->requireDebtorPaymentReady(terminal, shift, customerId);
        };
        debtorPaymentWorkflow_ = std::make_unique<OnlineDebtorPaymentWorkflow>(
            std::move(readiness), ports_.syncStatus(), repository, *debtorPaymentGateway_, *debtorPaymentRefresh_,
            *sync_);
    }
    return *debtorPaymentWorkflow_;
}

} // namespace valtora

namespace valtora {

OnlineDebtorReturnWorkflow& MoneyWorkflowsHolder::debtorReturnWorkflow()
{
    if (!debtorReturnWorkflow_) {
        LocalTransactionRepository& repository = *resources_.transactionRepository;
        debtorReturnGateway_ = std::make_unique<HttpOnlineDebtorReturnGateway>(resources_.erpApiClient->sharedClient());
        debtorBalanceGateway_ = std::make_unique<HttpDebtorPaymentGateway>(*resources_.erpApiClient);
        // Works through the balance gateway made just above, separate from the one that the
        // workflow itself is given.
        debtorReturnRefresh_ = repository.createDebtorReturnRefresh(*sync_, *debtorBalanceGateway_);
        debtorReturnWorkflow_ = std::make_unique<OnlineDebtorReturnWorkflow>(
            repository, ports_.syncStatus(), *debtorReturnGateway_, *debtorReturnRefresh_, *sync_);
    }
    return *debtorReturnWorkflow_;
}

} // namespace valtora
