#pragma once

// The debtor returns section of a till over its files, as a start of the till makes it: the online
// debtor return workflow against the ERP over the till's files and the debtor returns controller
// over it. The kill test's child runs one until it is killed; the parent starts one over the same
// files after each kill and settles what the child left open.

#include "debtor_invoices.h"
#include "till_files.h"

#include "features/transactions/application/debtor_return_workflow.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"

#include <stdexcept>

namespace valtora::test::ledgercrash {

// The refresh of the invoice and the customer after a debtor return, which never succeeds for the
// invoices debtorReturnNeverRefreshed names: a supervisor releases those returns from it.
class DebtorReturnRefresh final : public DebtorReturnRefreshPort {
public:
    QCoro::Task<> refreshAfterReturn(ReturnCommand, ReturnInvoice invoice, ReturnResult) override
    {
        if (debtorReturnNeverRefreshed(invoice.invoiceId - debtorInvoices.firstId))
            throw std::runtime_error("The debtor invoice could not be refreshed.");
        co_return;
    }
};

// A debtor return moves no card money: its till has no card terminal to reach.
struct DebtorReturnsTillOnFiles : TillFiles {
    DebtorReturnsTillOnFiles(const QString& operational, const QString& recoveryFile,
                             std::shared_ptr<HttpClient> client)
        : TillFiles(operational, recoveryFile, 0, std::chrono::milliseconds(0)), gateway(std::move(client)),
          workflow(repository, status, gateway, refresh, sync)
    {
    }

    // A controller started over the till, as the debtor returns page makes it.
    DebtorReturnsController& start()
    {
        ReturnCommand till = sample();
        till.terminal.useDebtor = true;
        controller = std::make_unique<DebtorReturnsController>(DebtorReturnsControllerParts{
            {
                .workflow = workflow,
                .journal = journal,
                .settings = *sales,
                .supervisors = *sales,
                .receiptPrinter = receiptPrinter,
                .terminal = till.terminal,
                .employee = till.employee,
                .shift = till.shift,
                .newUuid = newUuid,
                .clock = clock,
            },
            status,
        });
        await(controller->initialize());
        return *controller;
    }

    HttpOnlineDebtorReturnGateway gateway;
    ScriptedStatus status;
    DebtorReturnRefresh refresh;
    OnlineDebtorReturnWorkflow workflow;
    std::unique_ptr<DebtorReturnsController> controller;
};

} // namespace valtora::test::ledgercrash
