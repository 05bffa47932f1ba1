#pragma once

// The returns' share of the wiring: the page of the dashboard's Returns section. What the page
// works with is owned elsewhere in the wiring (the return workflow and the store of pending card
// evidence by the holder of the money workflows, the card terminal and the printers by the sales'
// share), so the factory is given providers that answer them on the first page made.

#include "features/dashboard/view/dashboard_services.h"

#include <functional>

namespace valtora {

class CardPaymentTerminal;
class ExternalSyncStatusPort;
class CreditNotePrinter;
class LocalSalesRepository;
class NativeReceiptPrinter;
class OnlineDebtorReturnWorkflow;
class CardOperationRunner;
class MoneyJournal;
class ReprintSlipPrinter;
class ReturnWorkflow;

// Each provider answers an object that outlives every page made; none may be empty.
struct ReturnsPageProviders {
    std::function<ReturnWorkflow&()> workflow;
    std::function<MoneyJournal&()> journal;
    std::function<CardOperationRunner&()> cardOperations;
    std::function<LocalSalesRepository&()> salesRepository;
    std::function<NativeReceiptPrinter&()> receiptPrinter;
    std::function<CreditNotePrinter&()> creditNotePrinter;
    std::function<ReprintSlipPrinter&()> slipPrinter;
};

// The page of the Returns section: the returns page over the signed-in terminal, employee and shift,
// with the terminal's modal dialogs, reporting an approved card refund that waits for its return to
// the dashboard. Returns is a kept section: register it in DashboardServices::keptFromStart too, so
// that a refund left pending before a restart holds the dashboard at once.
DashboardPageFactory makeReturnsPageFactory(ReturnsPageProviders providers);

// Each provider answers an object that outlives every page made; none may be empty.
struct DebtorReturnsPageProviders {
    std::function<OnlineDebtorReturnWorkflow&()> workflow;
    std::function<MoneyJournal&()> journal;
    std::function<ExternalSyncStatusPort&()> status;
    std::function<LocalSalesRepository&()> salesRepository;
    std::function<NativeReceiptPrinter&()> receiptPrinter;
};

// The page of the Debtor returns section: the debtor returns page over the signed-in terminal,
// employee and shift, with the supervisor's release dialog, reporting an unfinished debtor return to
// the dashboard. A debtor return left open in the money journal comes back after a restart: register
// the section in DashboardServices::keptFromStart too.
DashboardPageFactory makeDebtorReturnsPageFactory(DebtorReturnsPageProviders providers);

} // namespace valtora
