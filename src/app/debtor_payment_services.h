#pragma once

// The payments on account's share of the wiring: the page of the dashboard's Debtor payments
// section. What the page works with is owned elsewhere in the wiring (the debtor payment workflow
// and the store of pending card evidence by the holder of the money workflows, the till's shared
// ports, the reprint printer by the reprints' share), so the factory is given providers that answer
// them on the first page made.

#include "features/dashboard/view/dashboard_services.h"

#include <QString>

#include <functional>

namespace valtora {

class CardPaymentTerminal;
class CreditNoteService;
class DebtorPaymentWorkflow;
class ExternalSyncStatusPort;
class LocalSalesRepository;
class PendingCardEvidenceStore;
class ReprintSlipPrinter;

// Each provider answers an object that outlives every page made; none may be empty.
struct DebtorPaymentPageProviders {
    std::function<DebtorPaymentWorkflow&()> workflow;
    std::function<PendingCardEvidenceStore&()> evidenceStore;
    std::function<LocalSalesRepository&()> salesRepository;
    std::function<ExternalSyncStatusPort&()> syncStatus;
    std::function<const CardPaymentTerminal&()> cardTerminal;
    std::function<CreditNoteService&()> creditNotes;
    std::function<ReprintSlipPrinter&()> printer;
    // The application's transaction keys (version 4 UUID texts).
    std::function<std::function<QString()>()> transactionIds;
};

// The page of the Debtor payments section over the signed-in terminal, employee and shift, with the
// terminal's modal dialogs, reporting an unfinished payment on account to the dashboard.
DashboardPageFactory makeDebtorPaymentPageFactory(DebtorPaymentPageProviders providers);

} // namespace valtora
