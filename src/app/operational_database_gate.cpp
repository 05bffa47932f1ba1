#include "app/operational_database_gate.h"

#include "app/app_wiring.h"
#include "core/api/erp_session_hooks.h"
#include "core/api/native_app_auth_api.h"
#include "core/config/erp_api_base_url.h"
#include "core/config/sqlite_config_repository.h"
#include "core/database/operational/money_journal_record.h"
#include "core/database/recovery/database_key_store.h"
#include "core/database/recovery/recovery_database_opener.h"
#include "core/support/caught_error.h"
#include "core/support/clock.h"
#include "core/support/logging.h"
#include "features/access/data/sqlite_local_access_repository.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "ui/pages/database_loading_page.h"
#include "ui/pages/database_unavailable_page.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QStackedLayout>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace valtora {

// What the gate shares with its attempts, which may outlive the widget.
struct OperationalGateState {
    // Recorded by an attempt once it has opened all five; closed by dispose().
    OperationalGateHandles owned;
    bool disposed = false;
};

namespace {

using GateState = std::shared_ptr<OperationalGateState>;

// ---- What the attempt builds, each holding what it borrows ---------------------------------------
// Repositories and services borrow by reference; these holders keep the lender alive as long as
// the borrower is reachable through the resources, whatever order the holders are released in.

struct ConfigRepositoryHolder {
    explicit ConfigRepositoryHolder(std::shared_ptr<OperationalDatabase> database)
        : database(std::move(database)), repository(this->database->connection())
    {
    }

    std::shared_ptr<OperationalDatabase> database;
    SqliteConfigRepository repository;
};

std::shared_ptr<ConfigRepository> makeConfigRepository(std::shared_ptr<OperationalDatabase> database)
{
    auto holder = std::make_shared<ConfigRepositoryHolder>(std::move(database));
    return std::shared_ptr<ConfigRepository>(holder, &holder->repository);
}

// The transaction repository stamps what it records with the system clock, which it borrows.
struct TransactionRepositoryHolder {
    explicit TransactionRepositoryHolder(std::shared_ptr<OperationalDatabase> database)
        : database(std::move(database)), repository(checkedOpen(*this->database), clock)
    {
    }

    static OperationalDatabase& checkedOpen(OperationalDatabase& database)
    {
        database.connection(); // a closed handle fails here, as for every repository
        return database;
    }

    std::shared_ptr<OperationalDatabase> database;
    SystemClock clock;
    SqliteLocalTransactionRepository repository;
};

std::shared_ptr<SqliteLocalTransactionRepository>
makeTransactionRepository(std::shared_ptr<OperationalDatabase> database)
{
    auto holder = std::make_shared<TransactionRepositoryHolder>(std::move(database));
    return std::shared_ptr<SqliteLocalTransactionRepository>(holder, &holder->repository);
}

// A repository, store or client over a lender (the operational database or the shared ERP client),
// holding the lender alive as long as itself.
template <typename Value, typename Lender> struct BorrowingHolder {
    template <typename Make>
    BorrowingHolder(std::shared_ptr<Lender> lender, Make make) : lender(std::move(lender)), value(make(*this->lender))
    {
    }

    std::shared_ptr<Lender> lender;
    Value value;
};

template <typename Port, typename Value, typename Lender, typename Make>
std::shared_ptr<Port> makeBorrowing(std::shared_ptr<Lender> lender, Make make)
{
    auto holder = std::make_shared<BorrowingHolder<Value, Lender>>(std::move(lender), std::move(make));
    return std::shared_ptr<Port>(holder, &holder->value);
}

struct SessionServiceHolder {
    SessionServiceHolder(std::shared_ptr<HttpClient> plainClient, std::shared_ptr<ConfigRepository> configRepository,
                         std::shared_ptr<NativeAppSession> deviceSession)
        : plainClient(std::move(plainClient)), configRepository(std::move(configRepository)),
          deviceSession(std::move(deviceSession)), api(*this->plainClient),
          service(api, *this->configRepository, *this->deviceSession, clock)
    {
    }

    std::shared_ptr<HttpClient> plainClient;
    std::shared_ptr<ConfigRepository> configRepository;
    std::shared_ptr<NativeAppSession> deviceSession;
    SystemClock clock;
    HttpNativeAppAuthApi api;
    NativeAppAuthService service;
};

std::shared_ptr<NativeAppAuthService> makeSessionService(std::shared_ptr<HttpClient> plainClient,
                                                         std::shared_ptr<ConfigRepository> configRepository,
                                                         std::shared_ptr<NativeAppSession> deviceSession)
{
    auto holder = std::make_shared<SessionServiceHolder>(std::move(plainClient), std::move(configRepository),
                                                         std::move(deviceSession));
    return std::shared_ptr<NativeAppAuthService>(holder, &holder->service);
}

struct ErpClientHolder {
    std::shared_ptr<NativeAppAuthService> sessionService;
    std::shared_ptr<ConfigRepository> configRepository;
    std::shared_ptr<NativeAppSession> deviceSession;
    // Declared last, so it goes first: its hooks point at the three above.
    std::unique_ptr<HttpClient> client;
};

std::shared_ptr<HttpClient>
makeErpClient(const OperationalDatabaseGateEnvironment& environment, const SyncRuntimeConfig& runtime,
              const QList<QSslCertificate>& trustedCaCertificates, std::shared_ptr<NativeAppAuthService> sessionService,
              std::shared_ptr<ConfigRepository> configRepository, std::shared_ptr<NativeAppSession> deviceSession)
{
    auto holder = std::make_shared<ErpClientHolder>();
    holder->sessionService = std::move(sessionService);
    holder->configRepository = std::move(configRepository);
    holder->deviceSession = std::move(deviceSession);
    holder->client = environment.erpClient(
        sessionAccessTokenGetter(*holder->deviceSession), sessionRefresher(*holder->sessionService), runtime.baseUri,
        sessionInvalidator(*holder->deviceSession), configTenantSource(*holder->configRepository),
        environment.httpTimeouts, trustedCaCertificates);
    if (!holder->client) throw std::logic_error("The ERP client factory answered no client.");
    HttpClient* client = holder->client.get();
    return std::shared_ptr<HttpClient>(std::move(holder), client);
}

// The folder the provisioner is given: the one step 1 found, not a second lookup.
QCoro::Task<QString> folderAt(QString folder)
{
    co_return folder;
}

// ---- Closing ----------------------------------------------------------------------------------------

QCoro::Task<> closeRecoveryDatabase(std::shared_ptr<AppDatabase> database)
{
    try {
        co_await database->close();
    } catch (const std::exception& e) {
        qCWarning(logging::database) << "closing the sales-recovery database failed:" << e.what();
    }
}

// After a failed attempt, before the failure is shown; awaits the recovery database's close.
QCoro::Task<> closeAfterFailure(OperationalGateHandles opened)
{
    if (opened.recoveryDatabase) co_await closeRecoveryDatabase(opened.recoveryDatabase);
    if (opened.deviceSession) opened.deviceSession->close();
    if (opened.plainClient) opened.plainClient->close();
    if (opened.erpClient) opened.erpClient->close();
    if (opened.operationalDatabase) opened.operationalDatabase->close();
}

// dispose(): every close started, none awaited.
void closeOwned(const OperationalGateHandles& owned)
{
    if (owned.operationalDatabase) owned.operationalDatabase->close();
    if (owned.recoveryDatabase) closeRecoveryDatabase(owned.recoveryDatabase);
    if (owned.deviceSession) owned.deviceSession->close();
    if (owned.plainClient) owned.plainClient->close();
    if (owned.erpClient) owned.erpClient->close();
}

// ---- The attempt ------------------------------------------------------------------------------------

QCoro::Task<OperationalAttempt> attemptOperationalResources(OperationalDatabaseGateEnvironment environment,
                                                            GateState state)
{
    OperationalGateHandles opened;
    QString folder;
    std::optional<CaughtError> failure;
    try {
        // 1. The per-user application-support folder.
        folder = co_await environment.applicationSupportFolder();
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            throw ProvisioningException("The application-support folder could not be created.");
        }

        // 2. The operational database file: the configured one, or the provisioned copy.
        const OperationalDatabaseProvisioner provisioner(
            environment.configuredDatabasePath, [folder] { return folderAt(folder); }, environment.assetLoader);
        const QString path = co_await provisioner.resolve();

        // 3. Opened and checked. A handle that fails its checks is closed by the factory, and
        //    nothing else is open yet: the failure ends the attempt at once. The integrity checks
        //    read the whole file, seconds on a terminal's; they run off this thread, so the loading
        //    page stays live, while the connection itself stays here.
        opened.operationalDatabase = co_await OperationalDatabaseFactory(path).openAsync();
    } catch (...) {
        failure = CaughtError::current();
    }
    if (failure) {
        if (environment.attemptEnded) environment.attemptEnded(opened, false);
        co_return OperationalAttemptFailure{OperationalAttemptFailure::Kind::failed, *failure};
    }

    // From here on, a failure closes what the attempt opened before it is reported.
    std::shared_ptr<ConfigRepository> configRepository;
    SyncRuntimeConfig runtime;
    std::shared_ptr<NativeAppAuthService> sessionService;
    try {
        // 4. The configuration row's repository, on the operational connection.
        configRepository = makeConfigRepository(opened.operationalDatabase);

        // 5. Synchronisation settings from the ERP address; the address must be absolute https
        //    with a host, since the device's bearer token and the tenant headers travel to it.
        runtime = environment.erpBaseUrl ? SyncRuntimeConfig::fromValues(*environment.erpBaseUrl)
                                         : SyncRuntimeConfig::fromEnvironment();
        requireHttpsBaseUrl(runtime.baseUri);

        // 6. The device session and its invalidation channel.
        opened.deviceSession = std::make_shared<NativeAppSession>();

        // 7. The plain client of the session endpoint.
        const QList<QSslCertificate> trustedCaCertificates = environment.trustedCaCertificates();
        opened.plainClient = environment.plainClient(runtime.baseUri, environment.httpTimeouts, trustedCaCertificates);
        if (!opened.plainClient) throw std::logic_error("The plain client factory answered no client.");

        // 8. The session endpoint and the session service.
        sessionService = makeSessionService(opened.plainClient, configRepository, opened.deviceSession);

        // 9. The shared ERP client with the session's hooks and the tenant of the config row.
        opened.erpClient = makeErpClient(environment, runtime, trustedCaCertificates, sessionService, configRepository,
                                         opened.deviceSession);

        // 10. The secret store.
        const std::shared_ptr<SecretStore> secrets = environment.secretStore();
        if (!secrets) throw std::logic_error("The secret store factory answered no store.");

        // 11, 12. The recovery database's key, then the database itself, forced open with
        //     "SELECT 1" so that the key, the cipher check and the upgrade run now. The money
        //     journal it holds is checked against the one the operational database recorded (a
        //     database and key lost together are a lost journal, not a first start), and recorded
        //     once any loss is written.
        const std::optional<MoneyJournalIdentity> recordedJournal = recordedMoneyJournal(*opened.operationalDatabase);
        OpenedRecoveryDatabase recovery = co_await openRecoveryDatabase(folder, DatabaseKeyStore(recoveryKeyNamespace),
                                                                        *secrets, recordedJournal);
        opened.recoveryDatabase = std::move(recovery.database);
        if (recovery.journal != recordedJournal) recordMoneyJournal(*opened.operationalDatabase, recovery.journal);
    } catch (...) {
        failure = CaughtError::current();
    }

    // 13. The five handles become the gate's. A gate disposed meanwhile, or one that already holds
    //     a set, takes none: this attempt closes its own below.
    std::optional<OperationalAttemptFailure> ended;
    if (failure) {
        ended = OperationalAttemptFailure{OperationalAttemptFailure::Kind::failed, *failure};
    } else if (state->disposed) {
        ended = OperationalAttemptFailure{OperationalAttemptFailure::Kind::disposed, {}};
    } else if (!state->owned.isEmpty()) {
        ended = OperationalAttemptFailure{OperationalAttemptFailure::Kind::resourcesHeld, {}};
    }

    if (!ended) {
        state->owned = opened;
        try {
            // 14. What is built on the operational connection and the shared ERP client. The
            //     repositories of the features join here as they arrive, each asking the database
            //     handle for its connection (a closed handle fails).
            const SyncRuntimeConfig storeRuntime = runtime;
            auto syncStore = makeBorrowing<SqliteSyncStorage, SqliteSyncStorage>(
                opened.operationalDatabase, [&storeRuntime](OperationalDatabase& database) -> SqliteSyncStorage {
                    return SqliteSyncStorage(database.connection(), storeRuntime);
                });
            auto syncApi = std::make_shared<HttpSyncApi>(runtime, ErpApiClient(opened.erpClient));
            auto accessRepository = makeBorrowing<LocalAccessRepository, SqliteLocalAccessRepository>(
                opened.operationalDatabase, [](OperationalDatabase& database) -> SqliteLocalAccessRepository {
                    return SqliteLocalAccessRepository(database);
                });
            auto shiftRepository = makeBorrowing<LocalShiftRepository, SqliteLocalShiftRepository>(
                opened.operationalDatabase, [](OperationalDatabase& database) -> SqliteLocalShiftRepository {
                    return SqliteLocalShiftRepository(database);
                });
            auto salesRepository = makeBorrowing<SqliteLocalSalesRepository, SqliteLocalSalesRepository>(
                opened.operationalDatabase, [](OperationalDatabase& database) -> SqliteLocalSalesRepository {
                    database.connection(); // a closed handle fails here, as for every repository
                    return SqliteLocalSalesRepository(database);
                });
            auto saleDraftStore = makeBorrowing<LocalSalesDraftStore, RecoveryLocalSalesDraftStore>(
                opened.recoveryDatabase, [](AppDatabase& database) -> RecoveryLocalSalesDraftStore {
                    return RecoveryLocalSalesDraftStore(database);
                });
            auto transactionRepository = makeTransactionRepository(opened.operationalDatabase);
            auto erpApiClient = std::make_shared<ErpApiClient>(opened.erpClient);

            // 15. Everything the wiring is given, as one value.
            OperationalResources resources{
                .operationalDatabase = opened.operationalDatabase,
                .recoveryDatabase = opened.recoveryDatabase,
                .accessRepository = std::move(accessRepository),
                .shiftRepository = std::move(shiftRepository),
                .salesRepository = std::move(salesRepository),
                .saleDraftStore = std::move(saleDraftStore),
                .transactionRepository = std::move(transactionRepository),
                .syncStore = std::move(syncStore),
                .syncApi = std::move(syncApi),
                .syncRuntimeConfig = std::move(runtime),
                .configRepository = std::move(configRepository),
                .sessionService = std::move(sessionService),
                .deviceSession = opened.deviceSession,
                .erpApiClient = std::move(erpApiClient),
            };
            if (environment.attemptEnded) environment.attemptEnded(opened, true);
            co_return resources;
        } catch (...) {
            ended = OperationalAttemptFailure{OperationalAttemptFailure::Kind::failed, CaughtError::current()};
        }
    }

    // A failure after step 3: close what was opened, then report it.
    if (state->owned.operationalDatabase == opened.operationalDatabase) state->owned = {};
    co_await closeAfterFailure(opened);
    if (environment.attemptEnded) environment.attemptEnded(opened, false);
    co_return *ended;
}

// What createResources() raises for an attempt that ended without the resources.
[[noreturn]] void raiseAttemptFailure(const OperationalAttemptFailure& failure)
{
    switch (failure.kind) {
    case OperationalAttemptFailure::Kind::disposed:
        throw OperationalGateDisposedException();
    case OperationalAttemptFailure::Kind::resourcesHeld:
        throw OperationalGateResourcesHeldException();
    case OperationalAttemptFailure::Kind::failed:
        break;
    }
    throw OperationalGateAttemptFailedException(failure.error.type, failure.error.text);
}

} // namespace

// ---- The gate ---------------------------------------------------------------------------------------

OperationalDatabaseGate::OperationalDatabaseGate(OperationalDatabaseGateEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), state_(std::make_shared<OperationalGateState>()),
      stack_(new QStackedLayout(this)), loading_(new DatabaseLoadingPage)
{
    setObjectName(QStringLiteral("operational_database_gate"));
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(loading_);
    render();
}

OperationalDatabaseGate::~OperationalDatabaseGate()
{
    // The wiring's pages and state holders (the sale controller among them) go before the
    // resources they borrow are closed.
    wiring_.reset();
    dispose();
}

void OperationalDatabaseGate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // From the event loop, so the first frame is drawn before the attempt's synchronous steps.
    if (!opened_) QMetaObject::invokeMethod(this, &OperationalDatabaseGate::open, Qt::QueuedConnection);
}

void OperationalDatabaseGate::open()
{
    if (opened_ || disposed_) return;
    opened_ = true;
    startAttempt();
}

bool OperationalDatabaseGate::retry()
{
    if (status_ != Status::failed || disposed_) return false;
    startAttempt();
    return true;
}

QCoro::Task<OperationalResources> OperationalDatabaseGate::createResources()
{
    OperationalAttempt attempt = co_await attemptOperationalResources(environment_, state_);
    if (auto* resources = std::get_if<OperationalResources>(&attempt)) co_return std::move(*resources);
    raiseAttemptFailure(std::get<OperationalAttemptFailure>(attempt));
}

void OperationalDatabaseGate::dispose()
{
    if (disposed_) return;
    disposed_ = true;
    state_->disposed = true;
    closeOwned(state_->owned);
}

const OperationalGateHandles& OperationalDatabaseGate::ownedHandles() const
{
    return state_->owned;
}

QWidget* OperationalDatabaseGate::currentPage() const
{
    return stack_->currentWidget();
}

void OperationalDatabaseGate::startAttempt()
{
    const quint64 attempt = ++attempt_;
    setStatus(Status::attemptRunning);
    render();
    // The attempt may end before this returns; finishAttempt then has already drawn its outcome.
    runAttempt(QPointer<OperationalDatabaseGate>(this), attemptOperationalResources(environment_, state_), attempt);
}

QCoro::Task<> OperationalDatabaseGate::runAttempt(QPointer<OperationalDatabaseGate> gate,
                                                  QCoro::Task<OperationalAttempt> attempt, quint64 attemptId)
{
    OperationalAttempt ended = co_await std::move(attempt);
    // Every failure leads to the same page, which shows no detail of it.
    std::optional<OperationalResources> resources;
    if (auto* yielded = std::get_if<OperationalResources>(&ended)) resources.emplace(std::move(*yielded));
    // The wiring and the access flow's first page are built on a later turn of the event loop
    // than the attempt's last steps, so the screen is served in between.
    if (resources) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // A gate destroyed meanwhile was disposed: the attempt closed what it opened, or dispose()
    // closed what the attempt had recorded.
    if (gate) gate->finishAttempt(attemptId, std::move(resources));
}

void OperationalDatabaseGate::finishAttempt(quint64 attempt, std::optional<OperationalResources> resources)
{
    if (attempt != attempt_) return;
    if (resources) {
        resources_ = std::move(resources);
        failureKnown_ = false;
        wiring_ = std::make_unique<AppWiring>(*resources_, environment_.transactionIds());
        ready_ = wiring_->accessFlow();
        stack_->addWidget(ready_);
        setStatus(Status::ready);
    } else {
        failureKnown_ = true;
        setStatus(Status::failed);
    }
    render();
    emit attemptFinished(status_ == Status::ready);
}

void OperationalDatabaseGate::render()
{
    // Made at the first failure: a start that succeeds, nearly every one, never pays for it before
    // its first frame.
    if (failureKnown_ && !unavailable_) {
        unavailable_ = new DatabaseUnavailablePage;
        stack_->addWidget(unavailable_);
        connect(unavailable_, &DatabaseUnavailablePage::retryRequested, this, &OperationalDatabaseGate::retry);
    }
    if (unavailable_) unavailable_->setBusy(status_ == Status::attemptRunning);
    if (status_ == Status::ready && ready_) {
        stack_->setCurrentWidget(ready_);
    } else if (failureKnown_) {
        // Also while a retry runs: the loading page belongs to the first attempt only.
        stack_->setCurrentWidget(unavailable_);
    } else {
        stack_->setCurrentWidget(loading_);
    }
}

void OperationalDatabaseGate::setStatus(Status status)
{
    if (status_ == status) return;
    status_ = status;
    emit statusChanged(status);
}

} // namespace valtora
