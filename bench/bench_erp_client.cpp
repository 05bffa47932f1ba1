// 1,000 sequential JSON requests to erp-sim on loopback: through the shared ERP client (tenant
// headers read from the config row for every request, bearer token from the device session, error
// normalisation on the way back) against a bare QNetworkAccessManager sending the same request
// with fixed headers and decoding the same JSON. The simulator serves from its own thread.

#include "bench_support.h"

#include "core/api/erp_session_hooks.h"
#include "core/api/native_app_auth_api.h"
#include "core/api/native_app_auth_service.h"
#include "core/config/sqlite_config_repository.h"
#include "core/database/sqlite.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator_thread.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace valtora;

namespace {

// One benchmark iteration is a whole run of this many requests, and the same number is the success
// count that both benchmarks expect back.
constexpr int requestsPerRun = 1000;
// The simulator's device and the config row both use this token, so the session refresh finds a
// device it knows.
const char* const refreshToken = "bench-refresh-token";

// Everything both benchmarks share: erp-sim in its thread, an operational database with a config
// row, the device session with a token, and the shared client wired as the start-up gate wires it.
struct Setup {
    // Members are destroyed in reverse order of declaration. The client goes first, then the
    // service, API and repository it was built on, and the simulator thread last, so keep this
    // order when adding a member.
    erpsim::ErpSimulatorThread erp;
    QTemporaryDir folder;
    sqlite::Connection database;
    std::unique_ptr<SqliteConfigRepository> repository;
    NativeAppSession session;
    SystemClock clock;
    std::unique_ptr<HttpClient> plain;
    std::unique_ptr<HttpNativeAppAuthApi> authApi;
    std::unique_ptr<NativeAppAuthService> service;
    std::unique_ptr<HttpClient> client;

    // Each step relies on the one before it: the simulator gives the address and certificate, the
    // config row gives the tenant and refresh token, and the service needs both. A failed step
    // throws, so no benchmark runs on a half-built setup.
    Setup()
    {
        erp.state().addDevice(QString::fromLatin1(refreshToken),
                              erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        if (!erp.start()) throw std::runtime_error("erp-sim did not start");
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        // QFile::copy carries over the permissions of the source, so a read-only schema file would
        // give a copy that the insert below could not write to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
        // The tenant name, host and port repeat those registered with the simulator above, and the
        // two sets must stay equal.
        database.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port) "
                         "VALUES (1, 1, ?, 'bench-device', 'tenant_db', 'db.internal', 5432)",
                         {refreshToken});
        repository = std::make_unique<SqliteConfigRepository>(database);
        // The token service talks through this separate client, because the shared client below
        // needs the service for its refresh hook and could not be built first.
        plain = createPlainApiClient(erp.baseUrl(), {}, {erp.caCertificate()});
        authApi = std::make_unique<HttpNativeAppAuthApi>(*plain);
        service = std::make_unique<NativeAppAuthService>(*authApi, *repository, session, clock);
        client =
            createApiClient(sessionAccessTokenGetter(session), sessionRefresher(*service), erp.baseUrl(),
                            sessionInvalidator(session), configTenantSource(*repository), {}, {erp.caCertificate()});
        // Fetching the token here keeps the refresh out of the first timed run, and it gives the
        // bare benchmark a token to read from the session.
        if (!QCoro::waitFor(firstToken(service.get()))) throw std::runtime_error("erp-sim refused the device");
    }

    // QCoro::waitFor does not return when the awaited task throws; this one does not throw.
    static QCoro::Task<bool> firstToken(NativeAppAuthService* service)
    {
        try {
            co_await service->ensureAccessToken();
            co_return true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "session refresh failed: %s\n", e.what());
            co_return false;
        }
    }
};

// The static is built on the first call, which comes from a benchmark body before its timed loop
// and after main has made the application object.
Setup& setup()
{
    static Setup instance;
    return instance;
}

// Both sides send this body. The ordered JSON type keeps the keys in the order written, and the
// line number makes each request of a run different.
nlohmann::ordered_json line(int i)
{
    return {{"line", i}, {"sku", "6001234567890"}, {"quantity", "1.000"}};
}

QCoro::Task<int> throughSharedClient(HttpClient* client)
{
    int ok = 0;
    // An exception ends the run early with a count below 1,000, which the benchmark then reports
    // as an error.
    try {
        for (int i = 0; i < requestsPerRun; ++i) {
            const auto response = co_await client->send(HttpRequest::post(erpsim::routes::echo, line(i)));
            // An answer without a success field counts as a failure.
            if (response.data.value("success", false)) ++ok;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "request failed: %s\n", e.what());
    }
    co_return ok;
}

// The request is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<int> throughBareManager(QNetworkAccessManager* manager, QNetworkRequest request)
{
    int ok = 0;
    for (int i = 0; i < requestsPerRun; ++i) {
        QNetworkReply* reply = manager->post(request, QByteArray::fromStdString(line(i).dump()));
        co_await reply;
        const QByteArray body = reply->readAll();
        // The manager leaves finished replies to the caller, so without this a run would pile up
        // 1,000 of them.
        reply->deleteLater();
        // Exceptions are switched off for the parser, so malformed JSON gives a discarded value,
        // which is tested before any field is read.
        const auto json = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (!json.is_discarded() && json.value("success", false)) ++ok;
    }
    co_return ok;
}

void BM_SharedErpClientSequentialJson(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const int ok = QCoro::waitFor(throughSharedClient(s.client.get()));
        if (ok != requestsPerRun) state.SkipWithError("erp-sim refused requests");
    }
    state.SetItemsProcessed(state.iterations() * requestsPerRun);
}

void BM_BareNetworkAccessManagerSequentialJson(benchmark::State& state)
{
    Setup& s = setup();
    // One manager serves all iterations, so connections can be reused from one run to the next.
    QNetworkAccessManager manager;
    // The headers, token included, are set once here and not per request, which is the work the
    // shared client is compared against.
    const QNetworkRequest request = bench::bareErpRequest(s.erp.baseUrl(), erpsim::routes::echo, s.erp.caCertificate(),
                                                          s.session.currentAccessToken().value_or(QString()));
    for (auto _ : state) {
        const int ok = QCoro::waitFor(throughBareManager(&manager, request));
        if (ok != requestsPerRun) state.SkipWithError("erp-sim refused requests");
    }
    state.SetItemsProcessed(state.iterations() * requestsPerRun);
}

// The iteration count is fixed, so each side sends 5,000 requests.
BENCHMARK(BM_SharedErpClientSequentialJson)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareNetworkAccessManagerSequentialJson)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(
        argc, argv, {{"BM_SharedErpClientSequentialJson", "BM_BareNetworkAccessManagerSequentialJson", "<= 1.5"}});
}
