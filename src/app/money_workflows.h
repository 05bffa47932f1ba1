#pragma once

// The wiring's one holder of the money workflows: the normal return, the debtor return, the
// payment on account and the lay-by payment. Each workflow is made once, when a page first asks
// for it, and kept as long as the wiring; every one is made from the same parts held here: the
// gate's transaction repository, the shared ERP client, the till's shared ports (status port, card
// terminal, credit-note service, printers, transaction keys) and the till's synchronisation, through
// which the workflows refresh customers and run their posts after an upload.
//
// The holder borrows all of these; the gate and the wiring outlive it.

#include "app/operational_resources.h"
#include "features/sync/domain/till_sync.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace valtora {

class DebtorPaymentGateway;
class DebtorPaymentWorkflow;
class DebtorReturnRefreshPort;
class ErpApiClient;
class HttpDebtorPaymentGateway;
class HttpLaybyPaymentGateway;
class HttpOnlineDebtorReturnGateway;
class HttpOnlineReturnGateway;
class LaybyPaymentWorkflow;
class LocalTransactionRepository;
class NormalReturnWorkflow;
class OnlineDebtorPaymentWorkflow;
class OnlineDebtorReturnWorkflow;
class OnlineLaybyPaymentWorkflow;
class ReturnWorkflow;
class SharedTillPorts;
class SyncDebtorPaymentRefresh;

class MoneyWorkflowsHolder {
public:
    MoneyWorkflowsHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync, SharedTillPorts& ports);
    ~MoneyWorkflowsHolder();

    MoneyWorkflowsHolder(const MoneyWorkflowsHolder&) = delete;
    MoneyWorkflowsHolder& operator=(const MoneyWorkflowsHolder&) = delete;

    // ---- What the workflows are made from -----------------------------------------------------

    // The gate's one transaction repository.
    LocalTransactionRepository& transactionRepository() const { return *resources_.transactionRepository; }
    // The gate's ERP client; every money gateway is made on the HTTP client it holds.
    ErpApiClient& erpApiClient() const { return *resources_.erpApiClient; }
    // The till's ports, the same ones the sale screen has.
    SharedTillPorts& ports() const { return ports_; }
    TillSync& tillSync() const { return *sync_; }


    // ---- The workflows, each made on the first ask ---------------------------------------------

    // The normal return: NormalReturnWorkflow with the transaction repository, an
    // HttpOnlineReturnGateway on the shared client and the till's synchronisation.
    ReturnWorkflow& normalReturnWorkflow();

    // The lay-by payment: OnlineLaybyPaymentWorkflow with an HttpLaybyPaymentGateway on the shared
    // client, the shared status port, the customer refresh, the lay-by readiness runner (the
    // terminal's pending work goes up, then requireLaybyPaymentReady runs exclusively with
    // synchronisation) and the lay-by refresh (TillSync::refreshDebtorInvoices of the one lay-by
    // invoice).
    LaybyPaymentWorkflow& laybyPaymentWorkflow();

    // The debtor return: OnlineDebtorReturnWorkflow with the transaction repository (readiness,
    // numbering, recording), the shared status port, an HttpOnlineDebtorReturnGateway on the shared
    // client, the debtor return refresh (the repository's, through the till's synchronisation and an
    // HttpDebtorPaymentGateway's invoice balance), the customer refresh and the upload-first guard
    // (afterUpload).
    OnlineDebtorReturnWorkflow& debtorReturnWorkflow();

    // The payment on account: OnlineDebtorPaymentWorkflow with requireDebtorPaymentReady, the shared
    // status port, the transaction repository, an HttpDebtorPaymentGateway on the shared client, the
    // debtor payment refresh the repository makes (with the shared credit-note service and a second
    // HttpDebtorPaymentGateway), the customer refresh and the upload-first guard (afterUpload).
    DebtorPaymentWorkflow& debtorPaymentWorkflow();

private:
    const OperationalResources& resources_;
    std::shared_ptr<TillSync> sync_;
    SharedTillPorts& ports_;
    std::unique_ptr<HttpOnlineReturnGateway> returnGateway_;
    std::unique_ptr<NormalReturnWorkflow> normalReturnWorkflow_;
    std::unique_ptr<OnlineLaybyPaymentWorkflow> laybyPaymentWorkflow_;
    std::unique_ptr<HttpOnlineDebtorReturnGateway> debtorReturnGateway_;
    std::unique_ptr<DebtorPaymentGateway> debtorBalanceGateway_;
    std::unique_ptr<DebtorReturnRefreshPort> debtorReturnRefresh_;
    std::unique_ptr<OnlineDebtorReturnWorkflow> debtorReturnWorkflow_;
    std::unique_ptr<HttpDebtorPaymentGateway> debtorPaymentGateway_;
    std::unique_ptr<HttpDebtorPaymentGateway> debtorPaymentRefreshGateway_;
    std::unique_ptr<SyncDebtorPaymentRefresh> debtorPaymentRefresh_;
    std::unique_ptr<OnlineDebtorPaymentWorkflow> debtorPaymentWorkflow_;
};

} // namespace valtora
