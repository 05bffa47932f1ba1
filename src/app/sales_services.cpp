#include "app/sales_services.h"

#include "core/printing/qt_print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/api/http_credit_note_service.h"
#include "features/sales/data/api/http_online_customer_creation.h"
#include "features/sales/data/card_terminal/kavo_card_payment_terminal.h"
#include "features/sales/data/receipts/native_pdf_credit_note_printer.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/data/sales_customer_row.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sync/application/external_sync_status.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/domain/sync_errors.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace valtora {

namespace {

// The coroutines take their state by value: the hooks' closures only forward to them.

QCoro::Task<> refreshCustomer(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                              TerminalRegistration registration, qint64 customerId)
{
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(registration.branchId, registration.id);
    co_await engine->refreshCustomer(identity, customerId);
}

QCoro::Task<std::vector<sqlite::Row>> searchCustomers(std::shared_ptr<LocalAccessRepository> access,
                                                      std::shared_ptr<SqliteSyncStorage> store,
                                                      QPointer<SyncEngine> engine, QString query)
{
    const std::optional<TerminalRegistration> registration = co_await access->loadTerminalRegistration();
    if (!registration) throw SyncStateError("The registered terminal is unavailable.");
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(registration->branchId, registration->id);
    const std::vector<ServerChange> changes = co_await engine->searchCustomers(identity, query.toStdString());
    std::vector<sqlite::Row> rows;
    rows.reserve(changes.size());
    for (const ServerChange& change : changes)
        rows.push_back(sales_row::customerRowFromJson(change.payload));
    co_return rows;
}

QCoro::Task<CreatedCustomerIdentity> createOnline(std::shared_ptr<HttpOnlineCustomerCreation> creation,
                                                  LocalCustomerDraft draft, QString requestId)
{
    co_return co_await creation->create(std::move(draft), std::move(requestId));
}

// What the dashboard keeps of the sale screen: the sale controller of the signed-in session. It
// closes the controller (its queued draft saves end first) before the controller goes.
class SaleSessionHolder final : public QObject {
public:
    explicit SaleSessionHolder(LocalSalesControllerParts parts)
        : controller_(std::make_unique<LocalSalesController>(std::move(parts)))
    {
        QCoro::connect(controller_->initialize(), this, [] {});
    }
    ~SaleSessionHolder() override { QCoro::connect(controller_->close(), this, [] {}); }

    LocalSalesController& controller() const { return *controller_; }

private:
    std::unique_ptr<LocalSalesController> controller_;
};

} // namespace

OnlineCustomerHooks makeOnlineCustomerHooks(const OperationalResources& resources, SyncEngine& engine)
{
    const auto creation = std::make_shared<HttpOnlineCustomerCreation>(*resources.erpApiClient);
    const std::shared_ptr<SqliteSyncStorage> store = resources.syncStore;
    const std::shared_ptr<LocalAccessRepository> access = resources.accessRepository;
    const QPointer<SyncEngine> sync(&engine);

    OnlineCustomerHooks hooks;
    hooks.onlineCustomerCreation = [creation](LocalCustomerDraft draft, QString requestId) {
        return createOnline(creation, std::move(draft), std::move(requestId));
    };
    hooks.afterOnlineCustomerCreation = [store, sync](TerminalRegistration registration,
                                                      CreatedCustomerIdentity identity) {
        return refreshCustomer(store, sync, registration, identity.id);
    };
    hooks.onlineCustomerSearch = [access, store, sync](QString query) {
        return searchCustomers(access, store, sync, std::move(query));
    };
    hooks.afterCustomerSelection = [store, sync](TerminalRegistration registration, qint64 customerId) {
        return refreshCustomer(store, sync, registration, customerId);
    };
    return hooks;
}

SalesServicesHolder::SalesServicesHolder(const OperationalResources& resources, SyncEngine& engine)
    : resources_(resources), engine_(engine)
{
}

SalesServicesHolder::~SalesServicesHolder() = default;

QString SalesServicesHolder::sessionKey()
{
    return QStringLiteral("sales.controller");
}

bool SalesServicesHolder::holdsApprovedCardPayment(const DashboardSession& session)
{
    const auto* holder = static_cast<const SaleSessionHolder*>(session.find(sessionKey()));
    if (!holder) return false;
    const QList<LocalSalePayment>& payments = holder->controller().state().payments;
    return std::any_of(payments.begin(), payments.end(),
                       [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
}

void SalesServicesHolder::ensurePorts()
{
    if (dialogs_) return;
    syncStatus_ = std::make_unique<ApiExternalSyncStatus>(*resources_.syncApi);
    cardTerminal_ = std::make_unique<KavoCardPaymentTerminal>();
    const auto printService = std::make_shared<QtPrintService>();
    receiptPrinter_ = std::make_unique<NativePdfReceiptPrinter>(makeSlipPrintJob(printService));
    creditNotes_ = std::make_unique<HttpCreditNoteService>(*resources_.erpApiClient);
    creditNotePrinter_ = std::make_unique<NativePdfCreditNotePrinter>(makeSlipPrintJob(printService));
    dialogs_ = makeModalSaleDialogs();
}

DashboardPageFactory SalesServicesHolder::pageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        const LocalAccessState& access = context.accessState;
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        ensurePorts();
        QObject* kept = context.session.keep(sessionKey(), [this, &access]() -> QObject* {
            return new SaleSessionHolder(LocalSalesControllerParts{
                .repository = salesRepository(),
                .syncStatus = *syncStatus_,
                .cardTerminal = *cardTerminal_,
                .receiptPrinter = *receiptPrinter_,
                .creditNotes = *creditNotes_,
                .creditNotePrinter = *creditNotePrinter_,
                .confirmNextReceipt = {},
                .registration = *access.terminal,
                .employee = *access.employee,
                .shift = *access.shift,
                .newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                .draftStore = *resources_.saleDraftStore,
                .clock = clock_});
        });
        auto* holder = static_cast<SaleSessionHolder*>(kept);
        return new LocalSalesPage(holder->controller(), *dialogs_);
    };
}

const CardPaymentTerminal& SalesServicesHolder::cardTerminal()
{
    ensurePorts();
    return *cardTerminal_;
}

NativeReceiptPrinter& SalesServicesHolder::receiptPrinter()
{
    ensurePorts();
    return *receiptPrinter_;
}

CreditNotePrinter& SalesServicesHolder::creditNotePrinter()
{
    ensurePorts();
    return *creditNotePrinter_;
}

LocalSalesRepository& SalesServicesHolder::salesRepository()
{
    if (!repository_) {
        repository_ =
            resources_.salesRepository->withOnlineCustomerCreation(makeOnlineCustomerHooks(resources_, engine_));
    }
    return *repository_;
}

} // namespace valtora
