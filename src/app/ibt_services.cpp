/*
 * Builds the transfer feature's objects on demand and hands out references to them. Whichever
 * accessor is called first has ensureMade() build the whole set in dependency order, and later
 * calls find it ready. The page factory reaches for the set only when a page is opened, and gives
 * that page its own controller and dialogs over the shared objects.
 */
#include "app/ibt_services.h"

#include "core/printing/qt_print_service.h"
#include "features/ibt/application/local_ibt_workflow.h"
#include "features/ibt/data/http_online_ibt_repository.h"
#include "features/ibt/data/native_pdf_ibt_slip_printer.h"
#include "features/ibt/data/sqlite_local_ibt_repository.h"
#include "features/ibt/view/local_ibt_page.h"
#include "features/ibt/view/modal_ibt_dialogs.h"
#include "till/signed_in_session.h"

namespace valtora {

IbtServicesHolder::IbtServicesHolder(const OperationalResources& resources) : resources_(resources) {}

// Defined here, where the forward-declared types are complete. Members go in reverse order of
// declaration, so the workflow goes before the repository and printer it was given by reference.
IbtServicesHolder::~IbtServicesHolder() = default;

void IbtServicesHolder::ensureMade()
{
    // The workflow is assigned last, so once it is set the other three exist too.
    if (workflow_) return;
    copies_ = std::make_unique<SqliteLocalIbtRepository>(*resources_.operationalDatabase);
    SqliteLocalIbtRepository& copies = *copies_;
    // The lambda's captured reference is to the repository object itself, not to this function's
    // local name, so it stays valid after the return.
    online_ = std::make_unique<HttpOnlineIbtRepository>(
        *resources_.erpApiClient, copies, copies,
        [&copies](const TerminalRegistration& terminal) { return copies.loadSlipPrinter(terminal); });
    slipPrinter_ = std::make_unique<NativePdfIbtSlipPrinter>(std::make_shared<QtPrintService>());
    workflow_ = std::make_unique<LocalIbtWorkflow>(*online_, *slipPrinter_);
}

LocalIbtRepository& IbtServicesHolder::repository()
{
    ensureMade();
    return *online_;
}

IbtSlipPrinter& IbtServicesHolder::slipPrinter()
{
    ensureMade();
    return *slipPrinter_;
}

LocalIbtWorkflow& IbtServicesHolder::workflow()
{
    ensureMade();
    return *workflow_;
}

DashboardPageFactory IbtServicesHolder::pageFactory()
{
    // Captures the holder itself, which must therefore outlive the factory.
    return [this](const DashboardPageContext& context) -> QWidget* {
        // A controller for each visit, closed with its page: the page shows the signed-in shift's
        // transfers and its dialogs open over the page.
        const SignedInSession session = context.accessState.signedIn().value();
        auto dialogs = std::make_unique<ModalIbtDialogs>();
        auto controller = std::make_unique<LocalIbtController>(LocalIbtControllerParts{
            repository(), workflow(), *dialogs, session.terminal, session.employee, session.shift});
        // Moving the pointers leaves the dialogs object where it is, so the controller's reference
        // to it still holds.
        return new LocalIbtPage(std::move(controller), std::move(dialogs));
    };
}

} // namespace valtora
