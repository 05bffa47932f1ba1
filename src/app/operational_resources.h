#pragma once

// What a successful start-up attempt yields: the shared, long-lived resources every repository,
// workflow and screen below the gate is built on. The record only lends them: the gate opened the
// databases, the device session and the two HTTP clients and is the one that closes them.

#include "core/api/erp_api_client.h"
#include "core/api/http_client.h"
#include "core/api/native_app_auth_service.h"
#include "core/api/native_app_session.h"
#include "core/config/config_repository.h"
#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "features/access/domain/local_access_repository.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_draft_store.h"
#include "features/shift/domain/local_shift_repository.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/sync/data/sync_runtime_config.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"

#include <memory>

namespace valtora {

struct OperationalResources {
    // The open, checked operational database; every repository borrows its connection.
    std::shared_ptr<OperationalDatabase> operationalDatabase;
    // The encrypted sales-recovery database, open and at the current schema; the sale draft store
    // is made over it.
    std::shared_ptr<AppDatabase> recoveryDatabase;
    // The operations repository and the online transfer repository join this record with the
    // features that bring them; each is made on the connections above, in one fixed order.
    std::shared_ptr<LocalAccessRepository> accessRepository;
    std::shared_ptr<LocalShiftRepository> shiftRepository;
    // The sales engine on the operational connection, without the ERP's customer hooks: the
    // wiring hands out the copy that has them (withOnlineCustomerCreation).
    std::shared_ptr<SqliteLocalSalesRepository> salesRepository;
    // The sale draft store on the sales-recovery database.
    std::shared_ptr<LocalSalesDraftStore> saleDraftStore;
    // The one transaction repository of the money workflows (returns, payments on account,
    // lay-bys) on the operational connection, with the system clock; its reserved return numbers
    // live as long as the application.
    std::shared_ptr<SqliteLocalTransactionRepository> transactionRepository;
    // The synchronisation bookkeeping on the operational connection, and the ERP's synchronisation
    // API on the shared ERP client; the wiring makes the one engine over both.
    std::shared_ptr<SqliteSyncStorage> syncStore;
    std::shared_ptr<HttpSyncApi> syncApi;
    SyncRuntimeConfig syncRuntimeConfig;
    std::shared_ptr<ConfigRepository> configRepository;
    std::shared_ptr<NativeAppAuthService> sessionService;
    std::shared_ptr<NativeAppSession> deviceSession;
    // Holds the one shared, authenticated ERP HTTP client; no gateway makes a client of its own.
    std::shared_ptr<ErpApiClient> erpApiClient;
};

// The five handles a start-up attempt opens and the gate closes: on failure (in clean-up order)
// before the unavailable page is shown, after a success only when the gate is disposed.
struct OperationalGateHandles {
    std::shared_ptr<OperationalDatabase> operationalDatabase;
    std::shared_ptr<AppDatabase> recoveryDatabase;
    std::shared_ptr<NativeAppSession> deviceSession;
    // The plain client of the session endpoint (no tenant headers, no bearer token).
    std::shared_ptr<HttpClient> plainClient;
    // The shared ERP HTTP client that ErpApiClient holds.
    std::shared_ptr<HttpClient> erpClient;

    bool isEmpty() const
    {
        return !operationalDatabase && !recoveryDatabase && !deviceSession && !plainClient && !erpClient;
    }
};

} // namespace valtora
