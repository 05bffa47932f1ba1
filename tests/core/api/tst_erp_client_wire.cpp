// The shared ERP client, the plain session client and the session service against erp-sim over
// real TLS sockets on loopback, with the real config row in an operational database.

#include "config_fixture.h"
#include "scripted_transport.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include "core/api/erp_api_client.h"
#include "core/api/erp_session_hooks.h"
#include "core/api/native_app_auth_api.h"
#include "core/api/native_app_auth_service.h"
#include "core/api/network_http_client.h"
#include "core/config/erp_api_base_url.h"
#include "core/config/sqlite_config_repository.h"
#include "core/config/utc_time.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using erpsim::ErpSimFault;
using erpsim::ErpSimJournalEntry;
using erpsim::ErpSimulator;
using Method = erpsim::Method;

namespace {

// Holds the result of one request as data, so that a test can inspect a failure without a try
// block. `attempt` fills exactly one of the two fields.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;

    // Returns a readable placeholder when there is nothing to look up, so a failed comparison
    // prints that text and no empty value is dereferenced.
    QString code() const
    {
        if (!failure || !failure->normalizedError()) return QStringLiteral("<not a normalised failure>");
        return failure->normalizedError()->error().code();
    }
    // An empty string can also mean that there is no normalised failure, so a test that expects a
    // text does well to compare `code()` as well.
    QString message() const
    {
        if (!failure || !failure->normalizedError()) return QString();
        return failure->normalizedError()->error().message();
    }
    QByteArray description() const { return failure ? QByteArray(failure->what()) : QByteArray("succeeded"); }
};

// Turns a thrown `HttpFailure` into a value; other exceptions still reach whoever awaits the task.
// The request is taken by value and lives in the coroutine frame, but `client` is a bare pointer
// and must outlive the task.
QCoro::Task<Outcome> attempt(HttpClient* client, HttpRequest request)
{
    Outcome outcome;
    try {
        outcome.response = co_await client->send(std::move(request));
    } catch (const HttpFailure& failure) {
        outcome.failure = failure;
    }
    co_return outcome;
}

// Counts the 401 answers the transport hands up and opens a gate at the given count.
class ObservedTransport final : public HttpClient {
public:
    // Takes ownership of `inner` but not of `gate`, which has to stay alive for as long as
    // requests run through this transport.
    ObservedTransport(std::unique_ptr<HttpClient> inner, Gate* gate, int refusalsToOpen)
        : inner_(std::move(inner)), gate_(gate), refusalsToOpen_(refusalsToOpen)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override { return observe(this, std::move(request)); }
    void close() override { inner_->close(); }

private:
    // A static coroutine that reaches its object through `self`, so the transport must not be
    // destroyed while a request is suspended here. Answers pass through untouched; failures are
    // counted and then thrown on.
    static QCoro::Task<HttpResponse> observe(ObservedTransport* self, HttpRequest request)
    {
        // The failure is copied out of the handler, so the gate is opened and the exception thrown
        // again only after the handler has ended.
        std::optional<HttpFailure> failure;
        try {
            co_return co_await self->inner_->send(std::move(request));
        } catch (const HttpFailure& e) {
            failure = e;
        }
        // The left side is tested first, so failures other than 401 do not move the counter.
        // Comparing for equality opens the gate a single time: with a limit of 3, refusals 1 and 2
        // leave it shut, the third opens it and a fourth does nothing. The gate opens before the
        // caller sees its own 401, but the released refresh still has a network round trip ahead
        // of it.
        if (failure->statusCode() == 401 && ++self->refusals_ == self->refusalsToOpen_) self->gate_->open();
        throw *failure;
    }

    std::unique_ptr<HttpClient> inner_;
    Gate* gate_;
    int refusalsToOpen_;
    int refusals_ = 0;
};

// Holds a refresh back until the gate opens. This is a function with parameters and not a
// coroutine lambda because parameters are kept in the coroutine frame, whereas a lambda's captures
// vanish with the lambda object even if the coroutine is still suspended.
QCoro::Task<AccessTokenRefreshResult> refreshAfter(Gate* gate, AccessTokenRefresher refresh)
{
    co_await *gate;
    co_return co_await refresh();
}

// The wiring of the start-up gate, against erp-sim: config row, session, session service on the
// plain client, and the shared client over the row, the session and the service.
struct Wire {
    // The order of these members matters. Each is built after the ones it refers to, and
    // destruction runs backwards: the shared client goes first, then the service, its API and the
    // plain client, and only then the session, the repository, the database and the simulator.
    ErpSimulator erp;
    ConfigDatabase database;
    SqliteConfigRepository repository{database.connection()};
    NativeAppSession session;
    // Time stands still at this instant unless a test sets the clock, which makes token expiry and
    // recorded times exact values to compare with.
    FixedClock clock{parseIsoTimeWithZone(u"2024-05-01T10:00:00Z").value()};
    std::unique_ptr<HttpClient> plain;
    std::unique_ptr<HttpNativeAppAuthApi> authApi;
    std::unique_ptr<NativeAppAuthService> service;
    std::unique_ptr<HttpClient> client;

    // Both clients get the same timeouts, so a short limit meant for the shared client also
    // applies to the session refresh that runs over the plain one.
    explicit Wire(HttpTimeouts timeouts = {})
    {
        // Port 0 lets the system pick a free port, so `baseUrl()` is only meaningful once
        // listening has succeeded. A constructor cannot return an error, hence the exception.
        if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
        erp.state().addDevice(
            QString::fromLatin1(ConfigDatabase::refreshToken()),
            erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432});
        // The simulator receives a copy of the instant, not the clock itself. A test that later
        // sets `clock` moves the service's time while the simulator stays at 10:00Z.
        const QDateTime now = clock.nowUtc();
        erp.state().setClock([now] { return now; });
        // The row carries the refresh token that was just registered with the simulator as well as
        // the tenant data, so both sides agree before the first request.
        database.insertConfigRow();
        plain = createPlainApiClient(erp.baseUrl(), timeouts, {erp.caCertificate()});
        authApi = std::make_unique<HttpNativeAppAuthApi>(*plain);
        service = std::make_unique<NativeAppAuthService>(*authApi, repository, session, clock);
        // The hooks work on `session`, `service` and `repository` of this object. The session is
        // still empty at this point, so a test that wants a token in place calls
        // `ensureAccessToken` first.
        client = createApiClient(sessionAccessTokenGetter(session), sessionRefresher(*service), erp.baseUrl(),
                                 sessionInvalidator(session), configTenantSource(repository), timeouts,
                                 {erp.caCertificate()});
    }

    // The shared client over a transport that opens `gate` at the n-th 401, and a refresh that
    // waits for the gate: every refusal is in before the one refresh can end.
    void holdRefreshUntilRefusals(Gate& gate, int refusals)
    {
        // Replaces the client built by the constructor, so call this before starting any request.
        // The new transport runs with default timeouts, not with those given to the constructor.
        client = std::make_unique<ErpHttpClient>(
            std::make_unique<ObservedTransport>(
                std::make_unique<NetworkHttpClient>(HttpClientOptions{erp.baseUrl(), {}, {erp.caCertificate()}}), &gate,
                refusals),
            sessionAccessTokenGetter(session),
            [gate = &gate, refresh = sessionRefresher(*service)] { return refreshAfter(gate, refresh); },
            sessionInvalidator(session), configTenantSource(repository));
    }

    Outcome send(HttpRequest request) { return await(attempt(client.get(), std::move(request))); }
    // Counts what arrived at the simulator, whoever sent it: a refresh made by `ensureAccessToken`
    // during set-up is included, and so is one that the simulator refused.
    int refreshes() { return erp.journal().count(Method::Post, erpsim::routes::sessionRefresh); }
    // The method defaults to GET, which suits the ping route; entries of the echo and refresh
    // routes have to be asked for with `Method::Post`.
    QList<ErpSimJournalEntry> entries(const QString& path, Method method = Method::Get)
    {
        return erp.journal().entries(method, path);
    }
};

HttpRequest echo(Json body = Json{{"line", 1}})
{
    return HttpRequest::post(erpsim::routes::echo, std::move(body));
}

// A listener that accepts connections and never says a word.
class SilentServer {
public:
    // The TCP connection comes about, but the client's TLS greeting is never answered, so a client
    // hangs in the handshake.
    SilentServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is drained. The
            // sockets are children of the server and are deleted with it; the list does not own
            // them.
            while (auto* socket = server_.nextPendingConnection())
                held_.push_back(socket);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort())); }

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> held_;
};

// Obtains a port number on which nothing listens: the system assigns a free one, the number is
// read while the probe is still bound, and then the probe is closed. A connection to it is refused
// at once, with no timeout to wait for.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Tests that talk to the simulator build a `Wire` of their own, so tokens, queued faults and
// journal counts start afresh. Qt Test runs a slot whose name ends in `_data` first, to supply the
// rows for the slot of the same name.
class TestErpClientWire : public QObject {
    Q_OBJECT

private slots:
    // The session holds no token, so all three requests first go out without one and are refused.
    // The gate keeps the refresh from finishing early, which would let a late request start with
    // the new token and never be refused.
    void threeRequestsRefusedAtOnceCauseOneRefreshAndThreeResends()
    {
        Wire wire;
        Gate gate;
        wire.holdRefreshUntilRefusals(gate, 3);

        // QCoro tasks begin to run when they are called, not when they are awaited, so all three
        // requests are under way before the loop below waits for the first.
        std::vector<QCoro::Task<Outcome>> calls;
        for (int i = 0; i < 3; ++i)
            calls.push_back(attempt(wire.client.get(), HttpRequest::get(erpsim::routes::ping)));
        for (auto& call : calls) {
            const Outcome outcome = await(std::move(call));
            QVERIFY2(outcome.response, outcome.description().constData());
            QCOMPARE(outcome.response->statusCode, 200);
        }

        QCOMPARE(wire.refreshes(), 1);
        // Three refused sends and three resends make six entries. The two counters below prove
        // that split, since a total of six could also come from another mix.
        const auto pings = wire.entries(erpsim::routes::ping);
        QCOMPARE(pings.size(), 6);
        int refused = 0, resentWithNewToken = 0;
        for (const auto& ping : pings) {
            if (!ping.authorizationPresent && ping.status == 401) ++refused;
            if (ping.accessTokenId == 1 && ping.status == 200) ++resentWithNewToken;
        }
        QCOMPARE(refused, 3);
        QCOMPARE(resentWithNewToken, 3);
        // The session endpoint is called with neither tenant headers nor a bearer token.
        const auto refresh = wire.entries(erpsim::routes::sessionRefresh, Method::Post).first();
        QVERIFY(!refresh.authorizationPresent);
        QVERIFY(!refresh.hasHeader("X-Tenant-Database-Name"));
        QVERIFY(Json::parse(refresh.body.toStdString()) == Json({{"refreshToken", ConfigDatabase::refreshToken()}}));
    }

    // A body written out by the caller goes out byte for byte, as JSON, on the resend after a
    // refresh as well.
    void aJsonTextBodyIsSentAsItStandsAndAgainAfterARefresh()
    {
        Wire wire;
        wire.erp.faults().push(Method::Post, erpsim::routes::echo, ErpSimFault::respond(401));
        // Parsing this text and writing it again would alter it: 2.50 would become 2.5 and the
        // escape would turn into the character itself. In a raw string the backslash sequence
        // stays as six plain characters.
        const QByteArray text = R"({"b":1,"a":[2.50,"\u00e9"],"c":{}})";
        const Outcome outcome = wire.send(HttpRequest::postJsonText(erpsim::routes::echo, text));
        QVERIFY2(outcome.response, outcome.description().constData());

        const auto posts = wire.entries(erpsim::routes::echo, Method::Post);
        // The queued 401 uses up the first send and the resend is the second. Both go through the
        // checks in the loop, so the body must survive being sent once.
        QCOMPARE(posts.size(), 2);
        for (const auto& post : posts) {
            QCOMPARE(post.body, text);
            QVERIFY(post.hasHeader("Content-Type"));
            QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        }
        QCOMPARE(posts.at(1).status, 200);
    }

    // Two queued faults refuse the first send and the resend. The client stops there and hands the
    // second 401 up; without that limit, a server that keeps refusing would cause an endless loop
    // of refreshes.
    void aResendRefusedAgainIsNotRefreshedAgain()
    {
        Wire wire;
        wire.erp.faults().push(Method::Get, erpsim::routes::ping, ErpSimFault::respond(401));
        wire.erp.faults().push(Method::Get, erpsim::routes::ping, ErpSimFault::respond(401));
        const Outcome outcome = wire.send(HttpRequest::get(erpsim::routes::ping));

        QCOMPARE(outcome.code(), QStringLiteral("AUTH_INVALID"));
        QCOMPARE(outcome.failure->statusCode(), 401);
        QCOMPARE(wire.refreshes(), 1);
        QCOMPARE(wire.entries(erpsim::routes::ping).size(), 2);
        // The resend did carry the new token, so the second refusal is not caused by a stale or
        // absent one.
        QVERIFY(wire.entries(erpsim::routes::ping).at(1).accessTokenId == 1);
        // The refresh itself succeeded: the session keeps its new token.
        QVERIFY(wire.session.currentAccessToken());
    }

    void skipBearerTokenSendsNoTokenAndIsNotRefreshed()
    {
        Wire wire;
        // Puts a valid token into the session, so its absence on the wire can only come from the
        // flag. This call is also the single refresh counted below.
        await(wire.service->ensureAccessToken());
        HttpRequest request = HttpRequest::get(erpsim::routes::ping);
        request.flags.skipBearerToken = true;
        const Outcome outcome = wire.send(request);

        QCOMPARE(outcome.code(), QStringLiteral("AUTH_INVALID"));
        QCOMPARE(outcome.message(), QStringLiteral("The request carries no access token."));
        QCOMPARE(wire.refreshes(), 1);
        QCOMPARE(wire.entries(erpsim::routes::ping).size(), 1);
        QVERIFY(!wire.entries(erpsim::routes::ping).first().authorizationPresent);
    }

    void tenantHeadersComeFromTheConfigRow()
    {
        Wire wire;
        // The session has no token yet, so the echo may be sent more than once; the check at the
        // end therefore looks at the last entry. The port is the number 5432 in the simulator's
        // tenant and the text "5432" in the header.
        const Outcome outcome = wire.send(echo());
        QVERIFY2(outcome.response, outcome.description().constData());
        const Json expected{{"X-Tenant-Database-Name", "tenant_db"},
                            {"X-Tenant-Database-Host", "db.tenant.internal"},
                            {"X-Tenant-Database-Port", "5432"}};
        // Compared without order: the simulator writes its keys sorted.
        QVERIFY2(nlohmann::json(outcome.response->data["tenantHeaders"]) == nlohmann::json(expected),
                 outcome.response->data.dump().c_str());
        QVERIFY(outcome.response->data["echo"] == Json({{"line", 1}}));
        QCOMPARE(wire.entries(erpsim::routes::echo, Method::Post).last().header("X-Tenant-Database-Port"),
                 QByteArray("5432"));
    }

    void withoutAConfigRowNoTenantHeadersAreSentAndTheSessionIsRefused()
    {
        Wire wire;
        // The token must be fetched while the row still exists, because the refresh token comes
        // from there. Afterwards the request does go out with a bearer token and lacks just the
        // tenant headers.
        await(wire.service->ensureAccessToken());
        wire.database.deleteConfigRow();
        // The spy is created after the set-up, so it records only what the request below causes.
        QSignalSpy invalidated(&wire.session, &NativeAppSession::invalidated);

        const Outcome outcome = wire.send(echo());
        QCOMPARE(outcome.code(), QStringLiteral("AUTH_INVALID"));
        const auto sent = wire.entries(erpsim::routes::echo, Method::Post);
        QCOMPARE(sent.size(), 1);
        for (const char* name : {"X-Tenant-Database-Name", "X-Tenant-Database-Host", "X-Tenant-Database-Port"}) {
            QVERIFY2(!sent.first().hasHeader(name), name);
        }
        QVERIFY(sent.first().authorizationPresent);
        // The refresh found no row: a refused session, invalidated once, without asking the ERP.
        QCOMPARE(wire.refreshes(), 1);
        QCOMPARE(invalidated.count(), 1);
        QVERIFY(!wire.session.currentAccessToken());
    }

    // The refusal is not remembered: a second request tries another refresh, is refused again and
    // signals again. Two requests therefore give two refreshes and two signals, not one signal for
    // the lifetime of the session.
    void aRevokedDeviceIsInvalidatedOncePerRefusedRefresh()
    {
        Wire wire;
        wire.erp.state().revokeRefreshToken(QString::fromLatin1(ConfigDatabase::refreshToken()));
        QSignalSpy invalidated(&wire.session, &NativeAppSession::invalidated);
        const Outcome first = wire.send(HttpRequest::get(erpsim::routes::ping));
        QCOMPARE(first.code(), QStringLiteral("AUTH_INVALID"));
        QCOMPARE(first.failure->statusCode(), 401);
        QCOMPARE(invalidated.count(), 1);
        const Outcome second = wire.send(HttpRequest::get(erpsim::routes::ping));
        QCOMPARE(second.code(), QStringLiteral("AUTH_INVALID"));
        QCOMPARE(invalidated.count(), 2);
        QCOMPARE(wire.refreshes(), 2);
    }

    void anUnreachableSessionEndpointLeavesTheSessionAlone()
    {
        Wire wire;
        await(wire.service->ensureAccessToken());
        // The session still holds its token, but the simulator no longer accepts it, so the ping
        // is refused and a refresh is attempted. That refresh meets the queued 503.
        wire.erp.state().expireAccessTokens();
        wire.erp.faults().push(Method::Post, erpsim::routes::sessionRefresh, ErpSimFault::respond(503));
        QSignalSpy invalidated(&wire.session, &NativeAppSession::invalidated);
        const Outcome outcome = wire.send(HttpRequest::get(erpsim::routes::ping));
        // A 503 says nothing about the device's right to a session. The code is therefore
        // AUTH_EXPIRED and not AUTH_INVALID, no signal is sent, and the old token stays where it
        // is.
        QCOMPARE(outcome.code(), QStringLiteral("AUTH_EXPIRED"));
        QCOMPARE(invalidated.count(), 0);
        QVERIFY(wire.session.currentAccessToken());
    }

    // A 409 with this code means that the work was already done earlier, so it arrives as a
    // response and not as a failure. The status stays 409: a caller has to read `code` to tell it
    // from a first success.
    void duplicateSuccessIsHandedBackAsSuccess()
    {
        Wire wire;
        await(wire.service->ensureAccessToken());
        wire.erp.faults().push(
            Method::Post, erpsim::routes::echo,
            ErpSimFault::duplicateSuccess({{QStringLiteral("invoiceNo"), QStringLiteral("INV3Z2")}}));
        const Outcome outcome = wire.send(echo());
        QVERIFY2(outcome.response, outcome.description().constData());
        QCOMPARE(outcome.response->statusCode, 409);
        QVERIFY2(outcome.response->data["code"] == "DUPLICATE_SUCCESS", outcome.response->data.dump().c_str());
        QVERIFY2(outcome.response->data["invoiceNo"] == "INV3Z2", outcome.response->data.dump().c_str());
    }

    void serverErrorsAreNormalised()
    {
        Wire wire;
        await(wire.service->ensureAccessToken());
        // The code is queued in lower case and expected in upper case below, which shows that the
        // client normalises it. The message text passes through unchanged.
        wire.erp.faults().push(Method::Post, erpsim::routes::echo,
                               ErpSimFault::respond(erpsim::ErpSimResponse::error(
                                   422, QStringLiteral("pricing_mismatch"), QStringLiteral("Price changed."))));
        const Outcome outcome = wire.send(echo());
        QCOMPARE(outcome.code(), QStringLiteral("PRICING_MISMATCH"));
        QCOMPARE(outcome.message(), QStringLiteral("Price changed."));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::badResponse);
        QCOMPARE(outcome.failure->normalizedError()->error().recoverability(), Recoverability::permanent);
    }

    // In one row the simulator drops the request before doing the work, in the other after it. The
    // client sees the same broken connection in both and must report the same failure.
    void aDroppedPostIsNeitherResentNorTakenForSuccess_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("dropped before the work") << false;
        QTest::newRow("work done, then dropped") << true;
    }

    void aDroppedPostIsNeitherResentNorTakenForSuccess()
    {
        QFETCH(bool, committed);
        Wire wire;
        await(wire.service->ensureAccessToken());
        wire.erp.faults().push(Method::Post, erpsim::routes::echo,
                               committed ? ErpSimFault::commitThenDrop() : ErpSimFault::closeWithoutAnswer());
        const Outcome outcome = wire.send(echo());
        // If the request unexpectedly succeeds, the message shows how many POSTs arrived, which
        // tells a hidden resend apart from a single answered one.
        QVERIFY2(outcome.failure,
                 QByteArray::number(wire.entries(erpsim::routes::echo, Method::Post).size()).constData());
        QCOMPARE(outcome.code(), QStringLiteral("TRANSIENT_SERVER"));
        QCOMPARE(outcome.message(), QStringLiteral("The server could not be reached."));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::connectionError);
        // A money-changing POST must reach the ERP once: no silent resend by the transport.
        QCOMPARE(wire.entries(erpsim::routes::echo, Method::Post).size(), 1);
    }

    // The upload loop goes on with its own work once the request is on its way: the hook comes
    // once for a body far larger than one write, and never for a request that could not go out.
    void writtenComesOnceTheRequestIsOnItsWay()
    {
        Wire wire;
        await(wire.service->ensureAccessToken());
        // Each line takes roughly 50 bytes as JSON, so 20000 of them make a body of about one
        // megabyte, which has to leave in many pieces.
        Json lines = Json::array();
        for (int i = 0; i < 20000; ++i)
            lines.push_back(Json{{"line", i}, {"text", "one line of a large document"}});
        HttpRequest request = echo(Json{{"lines", std::move(lines)}});
        int written = 0;
        // The hook refers to a local counter, so `written` has to outlive both requests.
        request.written = [&written] { ++written; };
        const Outcome outcome = wire.send(std::move(request));
        QVERIFY2(outcome.response, outcome.description().constData());
        QCOMPARE(written, 1);

        auto unreachable = createPlainApiClient(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort())));
        HttpRequest refused = echo();
        refused.written = [&written] { ++written; };
        QVERIFY(await(attempt(unreachable.get(), std::move(refused))).failure);
        // The counter is shared with the first request: still 1 means that the refused connection
        // never called its hook.
        QCOMPARE(written, 1);
    }

    void aSlowAnswerTimesOut()
    {
        // The third value limits the wait for an answer. At 200 ms it is far below the queued
        // delay of 3 s, while the first two values leave ample time to connect and send.
        Wire wire(HttpTimeouts{2s, 2s, 200ms});
        await(wire.service->ensureAccessToken());
        wire.erp.faults().push(Method::Get, erpsim::routes::ping, ErpSimFault::delayBy(3s));
        const Outcome outcome = wire.send(HttpRequest::get(erpsim::routes::ping));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::receiveTimeout);
        QCOMPARE(outcome.code(), QStringLiteral("TIMEOUT"));
        QCOMPARE(outcome.message(), QStringLiteral("The request timed out."));
        // No answer arrived, so there is no HTTP status to report.
        QCOMPARE(outcome.failure->normalizedError()->error().httpStatus(), std::nullopt);
    }

    void aServerThatNeverHandshakesTimesOutConnecting()
    {
        SilentServer silent;
        // Here the first value is the short one. Since the TCP connection itself succeeds, this
        // shows that the connect limit covers the TLS handshake too.
        NetworkHttpClient client(HttpClientOptions{silent.url(), HttpTimeouts{200ms, 2s, 2s}, {}});
        const Outcome outcome = await(attempt(&client, HttpRequest::get(erpsim::routes::ping)));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::connectionTimeout);
    }

    // A refused connection gives the same code and text as a connection dropped midway, so callers
    // cannot tell the two apart by the normalised error.
    void aRefusedConnectionIsUnreachable()
    {
        Wire wire;
        auto client = createApiClient(sessionAccessTokenGetter(wire.session), sessionRefresher(*wire.service),
                                      QUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort())),
                                      sessionInvalidator(wire.session), configTenantSource(wire.repository));
        const Outcome outcome = await(attempt(client.get(), HttpRequest::get(erpsim::routes::ping)));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::connectionError);
        QCOMPARE(outcome.code(), QStringLiteral("TRANSIENT_SERVER"));
        QCOMPARE(outcome.message(), QStringLiteral("The server could not be reached."));
    }

    void anUntrustedCertificateIsRefused()
    {
        Wire wire;
        // The last, empty list means that no extra certificate authority is accepted, so the
        // simulator's own certificate does not pass.
        NetworkHttpClient untrusting(HttpClientOptions{wire.erp.baseUrl(), {}, {}});
        const Outcome outcome = await(attempt(&untrusting, HttpRequest::get(erpsim::routes::ping)));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::badCertificate);
        // The handshake ended before any HTTP was sent, so the refresh token or other content of a
        // request would not have left the client either.
        QCOMPARE(wire.erp.journal().size(), 0);
    }

    void aTrustedCaFileLetsTheClientReachADevelopmentServer()
    {
        Wire wire;
        QTemporaryDir folder;
        const QString pem = folder.filePath(QStringLiteral("erp-dev-ca.pem"));
        QFile file(pem);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wire.erp.caCertificate().toPem());
        // Closing flushes the buffered text to disk; the loader below opens the file by its path
        // and would otherwise risk reading an incomplete one.
        file.close();

        NetworkHttpClient client(HttpClientOptions{wire.erp.baseUrl(), {}, loadTrustedCaFile(pem)});
        // The refresh route is chosen because it needs no bearer token: a bare `NetworkHttpClient`
        // has no session from which to take one.
        HttpRequest request =
            HttpRequest::post(erpsim::routes::sessionRefresh, Json{{"refreshToken", ConfigDatabase::refreshToken()}});
        const Outcome outcome = await(attempt(&client, request));
        QVERIFY2(outcome.response, outcome.description().constData());

        // A missing file throws instead of yielding an empty list, so a wrong path shows up here
        // and not later as a puzzling certificate failure.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, loadTrustedCaFile(folder.filePath(QStringLiteral("absent.pem"))));
        QVERIFY(erpTrustedCaCertificates().isEmpty()); // this build names no development CA
    }

    void closingAbortsRequestsInFlightAndRefusesLaterOnes()
    {
        Wire wire;
        await(wire.service->ensureAccessToken());
        wire.erp.faults().push(Method::Get, erpsim::routes::ping, ErpSimFault::delayBy(2s));
        auto call = attempt(wire.client.get(), HttpRequest::get(erpsim::routes::ping));
        // Waits until the simulator has logged the ping. Closing sooner could cancel a request
        // that had not left yet, which would not test the abort of one in flight.
        QTRY_COMPARE(wire.entries(erpsim::routes::ping).size(), 1);
        wire.client->close();
        const Outcome outcome = await(std::move(call));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::cancelled);
        QCOMPARE(outcome.message(), QStringLiteral("The request was cancelled."));
        // The client stays closed: a later request ends as cancelled too.
        QCOMPARE(wire.send(HttpRequest::get(erpsim::routes::ping)).failure->kind(), HttpFailureKind::cancelled);
    }

    void onlyHttpsBaseUrlsAreAccepted_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://127.0.0.1:8443" << false;
        QTest::newRow("no scheme") << "127.0.0.1:8443/api" << false;
        QTest::newRow("https without host") << "https:///api" << false;
        QTest::newRow("ftp") << "ftp://erp.example.com" << false;
        QTest::newRow("not a URL") << "https://exa mple.com" << false;
        QTest::newRow("https") << "https://erp.example.com:8443/base" << true;
        // Accepted because `QUrl` turns the scheme into lower case when it parses the address.
        QTest::newRow("HTTPS upper case") << "HTTPS://erp.example.com" << true;
    }

    void onlyHttpsBaseUrlsAreAccepted()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const QString refusal = QStringLiteral("ERP_API_BASE_URL must be HTTPS in release builds.");
        // Gives back the refusal text, or an empty string if the action did not throw. Only this
        // one exception type is caught, so any other error still fails the test.
        auto message = [](const std::function<void()>& action) {
            try {
                action();
            } catch (const InvalidErpApiBaseUrlException& e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // The same rule is checked at three entrances: the address parser and both client
        // factories. A factory that skipped it would accept an address that the parser turns down.
        QCOMPARE(message([&url] { erpApiBaseUri(url); }), accepted ? QString() : refusal);
        NativeAppSession session;
        QCOMPARE(message([&] {
                     createApiClient(
                         sessionAccessTokenGetter(session), [] { return refused(); }, QUrl(url),
                         sessionInvalidator(session), [] { return noTenant(); });
                 }),
                 accepted ? QString() : refusal);
        QCOMPARE(message([&url] { createPlainApiClient(QUrl(url)); }), accepted ? QString() : refusal);
    }

    void theBuildSettingIsAnHttpsUrl() { QCOMPARE(erpApiBaseUri().scheme(), QStringLiteral("https")); }

    // ---- the session endpoint and the service over the wire ----

    void ensureAccessTokenKeepsATokenThatLastsLongerThan30Seconds_data()
    {
        // The clock does not move between the two calls, so the time left equals the full
        // lifetime. The limit is strict: 31 seconds is more than 30 and the token is kept, one
        // refresh in all; exactly 30 is not, so the second call fetches another.
        QTest::addColumn<int>("lifetimeSeconds");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("31 seconds: kept") << 31 << 1;
        QTest::newRow("30 seconds: refreshed") << 30 << 2;
    }

    void ensureAccessTokenKeepsATokenThatLastsLongerThan30Seconds()
    {
        QFETCH(int, lifetimeSeconds);
        QFETCH(int, refreshes);
        Wire wire;
        wire.erp.state().setAccessTokenLifetime(std::chrono::seconds(lifetimeSeconds));
        await(wire.service->ensureAccessToken());
        await(wire.service->ensureAccessToken());
        QCOMPARE(wire.refreshes(), refreshes);
        QCOMPARE(*wire.session.accessTokenExpiry(), wire.clock.nowUtc().addSecs(lifetimeSeconds));
    }

    void aRefreshRecordsTheTimeAndKeepsTheRefreshToken()
    {
        Wire wire;
        // 12:30 at +02:00 is 10:30 UTC, the form expected in the column. The simulator still
        // stands at 10:00Z, so the recorded time is seen to come from the service's clock.
        wire.clock.set(parseIsoTimeWithZone(u"2024-05-01T12:30:00+02:00").value());
        await(wire.service->refreshAccessToken());
        QCOMPARE(wire.database.column("last_online_check_at").toText(),
                 std::optional<std::string>("2024-05-01T10:30:00.000Z"));
        QCOMPARE(wire.database.column("refresh_token").toText(),
                 std::optional<std::string>(ConfigDatabase::refreshToken()));
        QVERIFY(wire.session.currentAccessToken());
    }

    void sessionEndpointFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the fault's own error body
        QTest::addColumn<QString>("failure");
        QTest::newRow("401 refuses the session") << 401 << QByteArray() << "The ERP refused the device session.";
        QTest::newRow("500 is unavailable") << 500 << QByteArray() << "The ERP session service is unavailable.";
        // This body has all its fields, so parsing succeeds and the refusal itself is reported.
        // The next row leaves out `accessToken` and gets the parsing error instead: the fields are
        // checked before `success` is judged.
        QTest::newRow("success false is refused")
            << 200
            << QByteArray(R"({"success":false,"accessToken":"-","accessTokenExpiresUtc":"2024-05-01T10:00:00Z"})")
            << "The ERP refused the device session.";
        QTest::newRow("success false without accessToken is malformed")
            << 200 << QByteArray(R"({"success":false})") << "Invalid native-app response field: accessToken.";
        // The same kind of timestamp without its final Z is rejected, not read as UTC or local
        // time.
        QTest::newRow("expiry without zone is malformed")
            << 200 << QByteArray(R"({"success":true,"accessToken":"t","accessTokenExpiresUtc":"2024-05-01T10:00:00"})")
            << "Invalid native-app response field: accessTokenExpiresUtc.";
        // The text in angle brackets is a marker, needed because an empty `body` already selects
        // the fault's standard error body.
        QTest::newRow("empty answer") << 200 << QByteArray("<empty>") << "Empty native-app response.";
    }

    void sessionEndpointFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        Wire wire;
        if (body.isEmpty()) {
            wire.erp.faults().push(Method::Post, erpsim::routes::sessionRefresh, ErpSimFault::respond(status));
        } else {
            erpsim::ErpSimResponse response;
            response.status = status;
            response.body = body == "<empty>" ? QByteArray() : body;
            wire.erp.faults().push(Method::Post, erpsim::routes::sessionRefresh, ErpSimFault::respond(response));
        }
        // Stays empty if nothing is thrown, and then the comparison fails, since no row expects an
        // empty text.
        QString message;
        try {
            await(wire.service->refreshAccessToken());
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, failure);
        // Whatever the kind of failure, neither a token nor an online check time may be left
        // behind; both were empty at the start.
        QVERIFY(!wire.session.currentAccessToken());
        QVERIFY(wire.database.column("last_online_check_at").isNull());
    }

    // A client released once the event loop has stopped (as the till's are when it closes) leaves no
    // network thread running past the application: the thread's next timer would crash the program
    // on its way out.
    void noNetworkThreadOutlivesTheApplication()
    {
        // A crash on the way out can only be observed from outside, so the scenario runs in a
        // separate program.
        QProcess child;
        child.start(QStringLiteral(VALTORA_HTTP_CLIENT_EXIT_CHILD), {});
        QVERIFY2(child.waitForFinished(60000), "the child did not end");
        // Both conditions are needed: the exit status tells a crash from an orderly end, and the
        // exit code is only meaningful after the latter.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
    }

private:
    // This stub and the next only fill parameters that `createApiClient` requires; the address
    // test sends no request.
    static QCoro::Task<AccessTokenRefreshResult> refused() { co_return AccessTokenRefreshResult::invalidSession; }
    static QCoro::Task<std::optional<TenantDatabaseProfile>> noTenant() { co_return std::nullopt; }
};

// Runs with a core application only: sockets and timers need an event loop, but no display.
QTEST_GUILESS_MAIN(TestErpClientWire)
#include "tst_erp_client_wire.moc"
