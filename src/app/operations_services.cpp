/*
 * Builds the one operations store on demand and makes two dashboard pages over it. Each page
 * factory defers the store to the moment a page opens, so making a factory touches no database.
 * Both pages then work on the same store by reference, so the holder must outlive them.
 */
#include "app/operations_services.h"

#include "features/operations/data/http_online_rfid_rehab.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "features/operations/view/invoice_lookup_page.h"
#include "features/operations/view/rfid_rehab_page.h"

namespace valtora {

OperationsServicesHolder::OperationsServicesHolder(const OperationalResources& resources,
                                                   std::shared_ptr<TillSync> sync)
    : resources_(resources), sync_(std::move(sync))
{
}

OperationsServicesHolder::~OperationsServicesHolder() = default;

SqliteLocalOperationsRepository& OperationsServicesHolder::operationsStore()
{
    if (!store_) {
        // A stepping stone: only the copy that refreshes tags through the synchronisation is kept,
        // and this one ends with the block.
        const SqliteLocalOperationsRepository plain(*resources_.operationalDatabase,
                                                    std::make_shared<HttpOnlineRfidRehab>(*resources_.erpApiClient));
        store_ = plain.withOnlineRehabRefresh(sync_);
    }
    return *store_;
}

DashboardPageFactory OperationsServicesHolder::invoiceLookupPageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        // The lookup is bound to the branch of the terminal signed in when the page is made.
        const SignedInSession session = context.accessState.signedIn().value();
        return new InvoiceLookupPage(
            session, std::make_unique<InvoiceLookupController>(operationsStore(), session.terminal.branchId));
    };
}

DashboardPageFactory OperationsServicesHolder::rfidRehabPageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        return new RfidRehabPage(
            std::make_unique<RfidRehabController>(operationsStore(), context.accessState.signedIn().value()));
    };
}

} // namespace valtora
