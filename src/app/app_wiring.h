#pragma once

// The dependency wiring, made by the gate once the start-up attempt has succeeded. It chooses the
// implementation of every port over the gate's resources, makes the one synchronisation engine and
// the access controller, starts the controller's start-up decision and makes the access flow, the
// view the gate shows, which leads to the dashboard.
//
// The wiring owns nothing that needs closing: the gate owns and closes the resources. It owns what it
// makes (the engine, the controllers and the feature services, each living as long as the wiring)
// and deletes the access flow before them, since the flow's pages borrow them; the flow itself is a
// widget of the gate's pages.

#include "app/operational_resources.h"
#include "core/support/clock.h"
#include "features/access/view/local_access_flow.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace valtora {

class LocalAccessController;
class LocalSalesRepository;
class IbtServicesHolder;
class JournalPaidOutCardRefunds;
class MoneyWorkflowsHolder;
class OperationsReportServicesHolder;
class BarcodeServicesHolder;
class ReprintsServicesHolder;
class LocalOperationsRepository;
class OperationsServicesHolder;
class SalesServicesHolder;
class SharedTillPorts;
class SyncServicesHolder;
class ShiftManagementServicesHolder;
class LocalAccessSync;
class ExternalSyncStatusPort;
class SyncController;
class SyncControllerScreenStatus;
class SyncEngine;
class TillSync;
class TransactionIdSource;

class AppWiring : public QObject {
    Q_OBJECT

public:
    // The upload batch of the application's synchronisation engine.
    static constexpr int syncBatchSize = 100;

    // Makes the engine, the till's shared ports (with `transactionIds` as the one source of
    // transaction keys), the access controller and the access flow, and starts the controller's
    // start-up decision. Without a dashboard factory the dashboard stage shows the
    // application's dashboard (dashboardFactory()).
    AppWiring(OperationalResources resources, std::shared_ptr<TransactionIdSource> transactionIds,
              AccessDashboardFactory dashboard = {}, QObject* parent = nullptr);
    // Deletes the access flow, then closes the access controller (its session subscription) before
    // anything it borrows goes.
    ~AppWiring() override;

    const OperationalResources& resources() const { return resources_; }
    SyncEngine& syncEngine() const { return *engine_; }
    // The engine as the rest of the till reaches it.
    TillSync& tillSync() const;
    LocalAccessController& accessController() const { return *controller_; }
    ShiftManagementServicesHolder& shiftManagement() const { return *shiftServices_; }
    SalesServicesHolder& salesServices() const { return *salesServices_; }
    // The card terminal, status port, credit-note service, printers and transaction keys that the
    // sale screen and the money workflows share.
    SharedTillPorts& tillPorts() const { return *tillPorts_; }
    // The holder of the money workflows, made on first use and the same one on every later ask.
    MoneyWorkflowsHolder& moneyWorkflows();
    bool hasMoneyWorkflows() const { return moneyWorkflows_ != nullptr; }
    // The view the gate shows: the access screens, then the dashboard. Made without a parent; the
    // gate takes it into its pages.
    LocalAccessFlow* accessFlow() const { return flow_; }
    // The application's one synchronisation controller, made on first use (the dashboard asks for it
    // when it first opens): the engine, the runtime configuration's interval and the store.
    SyncController& syncController();
    // The synchronisation status the money screens show: the status strip's, read from the same
    // controller, made on first use.
    ExternalSyncStatusPort& screenSyncStatus();
    // The sales repository the sale session uses: the gate's, with the ERP's customer hooks (the
    // customer search, selection and creation), made on first use.
    LocalSalesRepository& salesRepository();
    // The operations store the back-office screens use, with the RFID refresh.
    LocalOperationsRepository& operationsStore();
    // The dashboard of the signed-in employee: the synchronisation controller behind its status
    // strip and its configure and resume calls, the access controller's logout, and the feature
    // pages present in this build.
    AccessDashboardFactory dashboardFactory();

private:
    OperationalResources resources_;
    SystemClock clock_;
    std::unique_ptr<SyncEngine> engine_;
    // Shared with the callables the feature services make, which may be left suspended.
    std::shared_ptr<TillSync> tillSync_;
    std::unique_ptr<LocalAccessSync> accessSync_;
    std::unique_ptr<LocalAccessController> controller_;
    std::unique_ptr<SyncController> syncController_;
    std::unique_ptr<SyncControllerScreenStatus> screenSyncStatus_;
    std::unique_ptr<SharedTillPorts> tillPorts_;
    // Over the till ports' journal; the shift and reprints holders borrow it.
    std::unique_ptr<JournalPaidOutCardRefunds> paidOutCardRefunds_;
    std::unique_ptr<MoneyWorkflowsHolder> moneyWorkflows_;
    std::unique_ptr<ShiftManagementServicesHolder> shiftServices_;
    std::unique_ptr<SalesServicesHolder> salesServices_;
    std::unique_ptr<IbtServicesHolder> ibtServices_;
    std::unique_ptr<OperationsReportServicesHolder> operationsReportServices_;
    std::unique_ptr<BarcodeServicesHolder> barcodeServices_;
    std::unique_ptr<ReprintsServicesHolder> reprintsServices_;
    std::unique_ptr<OperationsServicesHolder> operationsServices_;
    std::unique_ptr<SyncServicesHolder> syncServices_;
    QPointer<LocalAccessFlow> flow_;
};

} // namespace valtora
