#pragma once

// The money pages' share of the wiring: the pages of the dashboard's Lay-by payments and Debtor
// payments sections. Both pages take tenders the same way and are made from the same till parts:
// what they work with is owned elsewhere in the wiring (each page's workflow and the store of
// pending card evidence by the holder of the money workflows, the till's shared ports, the reprint
// printer by the reprints' share), so each factory is given providers that answer them on the first
// page made.

#include "features/dashboard/view/dashboard_services.h"

#include <QString>

#include <functional>

namespace valtora {

class CardPaymentTerminal;
class CreditNoteService;
class DebtorPaymentWorkflow;
class ExternalSyncStatusPort;
class LaybyPaymentWorkflow;
class LocalSalesRepository;
class CardOperationRunner;
class MoneyJournal;
class ReprintSlipPrinter;

// What both money pages work with besides their workflow. Each provider answers an object that
// outlives every page made; none may be empty.
struct MoneyPageProviders {
    std::function<MoneyJournal&()> journal;
    std::function<CardOperationRunner&()> cardOperations;
    std::function<LocalSalesRepository&()> salesRepository;
    std::function<ExternalSyncStatusPort&()> syncStatus;
    std::function<const CardPaymentTerminal&()> cardTerminal;
    std::function<CreditNoteService&()> creditNotes;
    std::function<ReprintSlipPrinter&()> printer;
    // The application's transaction keys (version 4 UUID texts).
    std::function<std::function<QString()>()> transactionIds;
};

// The page of the Lay-by payments section over the signed-in terminal, employee and shift, with the
// terminal's modal dialogs, reporting unfinished lay-by work to the dashboard.
DashboardPageFactory makeLaybyPageFactory(std::function<LaybyPaymentWorkflow&()> workflow,
                                          MoneyPageProviders providers);

// The page of the Debtor payments section over the signed-in terminal, employee and shift, with the
// terminal's modal dialogs, reporting an unfinished payment on account to the dashboard.
DashboardPageFactory makeDebtorPaymentPageFactory(std::function<DebtorPaymentWorkflow&()> workflow,
                                                  MoneyPageProviders providers);

} // namespace valtora
