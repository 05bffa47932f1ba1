/*
 * Connects the sale screen to the local repository, the till's synchronisation and the ERP. The
 * customer hooks are attached to a copy of the shared sales repository, made on first use. A page
 * visit asks the dashboard session for the sale controller's holder, making it if absent, and puts
 * a new page over that controller. The sale state therefore lives in the session and not in the
 * page, and the static lookups can read it without a page or this object.
 */
#include "app/sales_services.h"

#include "app/sale_session_holder.h"
#include "app/shared_till_ports.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/api/http_online_customer_creation.h"
#include "features/sales/data/sales_customer_row.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/till_sync.h"

#include <algorithm>

namespace valtora {

namespace {

// The coroutines take their state by value: the hooks' closures only forward to them.

QCoro::Task<std::vector<sqlite::Row>> searchCustomers(std::shared_ptr<LocalAccessRepository> access,
                                                      std::shared_ptr<TillSync> sync, QString query)
{
    const std::optional<TerminalRegistration> registration = co_await access->loadTerminalRegistration();
    // Thrown before the synchronisation is asked, since a search needs a branch and a terminal to
    // run for.
    if (!registration) throw SyncStateError("The registered terminal is unavailable.");
    const std::vector<ServerChange> changes = co_await sync->searchCustomers(
        SyncTerminal{registration->branchId, registration->id}, query.toStdString());
    std::vector<sqlite::Row> rows;
    rows.reserve(changes.size());
    // Each change gives one row in the order received: three changes give three rows, no changes
    // an empty list, and repeated customers are not merged.
    for (const ServerChange& change : changes)
        rows.push_back(sales_row::customerRowFromJson(change.payload));
    co_return rows;
}

// Owns the creation client through its pointer, so the client outlasts the hook while the request
// is under way.
QCoro::Task<CreatedCustomerIdentity> createOnline(std::shared_ptr<HttpOnlineCustomerCreation> creation,
                                                  LocalCustomerDraft draft, QString requestId)
{
    co_return co_await creation->create(std::move(draft), std::move(requestId));
}

} // namespace

OnlineCustomerHooks makeOnlineCustomerHooks(const OperationalResources& resources, std::shared_ptr<TillSync> sync)
{
    const auto creation = std::make_shared<HttpOnlineCustomerCreation>(*resources.erpApiClient);
    // The closures capture shared pointers and not the resources record, so they keep their own
    // hold on what they call.
    const std::shared_ptr<LocalAccessRepository> access = resources.accessRepository;
    // Serves two hooks: after a selection it is used as it stands, after a creation it is given
    // the new customer's id.
    const auto refresh = [sync](TerminalRegistration terminal, qint64 customerId) {
        return sync->refreshCustomer(SyncTerminal{terminal.branchId, terminal.id}, customerId);
    };

    OnlineCustomerHooks hooks;
    hooks.onlineCustomerCreation = [creation](LocalCustomerDraft draft, QString requestId) {
        return createOnline(creation, std::move(draft), std::move(requestId));
    };
    hooks.afterOnlineCustomerCreation = [refresh](TerminalRegistration registration, CreatedCustomerIdentity identity) {
        return refresh(registration, identity.id);
    };
    hooks.onlineCustomerSearch = [access, sync](QString query) {
        return searchCustomers(access, sync, std::move(query));
    };
    hooks.afterCustomerSelection = refresh;
    return hooks;
}

SalesServicesHolder::SalesServicesHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync,
                                         SharedTillPorts& ports)
    : resources_(resources), sync_(std::move(sync)), ports_(ports)
{
}

SalesServicesHolder::~SalesServicesHolder() = default;

QString SalesServicesHolder::sessionKey()
{
    return QStringLiteral("sales.controller");
}

bool SalesServicesHolder::holdsApprovedCardPayment(const DashboardSession& session)
{
    // The cast is unchecked, so nothing but a SaleSessionHolder may ever be kept under this key.
    const auto* holder = static_cast<const SaleSessionHolder*>(session.find(sessionKey()));
    if (!holder) return false;
    const QList<LocalSalePayment>& payments = holder->controller().state().payments;
    // One approved card payment is enough: a cash payment beside an approved card gives true,
    // while an empty list gives false.
    return std::any_of(payments.begin(), payments.end(),
                       [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
}

LocalSalesController* SalesServicesHolder::saleController(const DashboardSession& session)
{
    const auto* holder = static_cast<const SaleSessionHolder*>(session.find(sessionKey()));
    return holder ? &holder->controller() : nullptr;
}

DashboardPageFactory SalesServicesHolder::pageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        const LocalAccessState& access = context.accessState;
        // Checked before anything is made, because the controller's parts below dereference all
        // three.
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        // Made on the first visit and then reused; the pages borrow the dialogs by reference, so
        // they stay with this object.
        if (!dialogs_) dialogs_ = makeModalSaleDialogs();
        // The closure borrows the access state by reference and is valid only during this call. On
        // later visits the kept controller stays, with the terminal, employee and shift of the
        // first one. SaleSessionHolder may finish closing the controller after the session has
        // ended, so the repository, ports and draft store must last beyond the session.
        QObject* kept = context.session.keep(sessionKey(), [this, &access]() -> QObject* {
            return new SaleSessionHolder(LocalSalesControllerParts{
                .repository = salesRepository(),
                .syncStatus = ports_.syncStatus(),
                .cardTerminal = ports_.cardTerminal(),
                .receiptPrinter = ports_.receiptPrinter(),
                .creditNotes = ports_.creditNotes(),
                .creditNotePrinter = ports_.creditNotePrinter(),
                .confirmNextReceipt = {},
                .registration = *access.terminal,
                .employee = *access.employee,
                .shift = *access.shift,
                .newUuid = ports_.newTransactionId(),
                .draftStore = *resources_.saleDraftStore,
                .clock = clock_,
                .journal = ports_.moneyJournal()});
        });
        auto* holder = static_cast<SaleSessionHolder*>(kept);
        // The page is new on each visit but borrows the kept controller, so deleting the page
        // leaves the sale as it was.
        return new LocalSalesPage(holder->controller(), *dialogs_);
    };
}

LocalSalesRepository& SalesServicesHolder::salesRepository()
{
    if (!repository_) {
        // The gate's own repository stays without hooks; the copy is kept so that later callers
        // get the same object.
        repository_ =
            resources_.salesRepository->withOnlineCustomerCreation(makeOnlineCustomerHooks(resources_, sync_));
    }
    return *repository_;
}

} // namespace valtora
