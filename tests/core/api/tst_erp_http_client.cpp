// The shared ERP client's hooks over a scripted transport: tenant headers, bearer token, the one
// shared refresh after 401 and its single resend, session invalidation, normalisation and the
// duplicate-success answer. The same behaviour over real sockets is in tst_erp_client_wire.

#include "scripted_transport.h"

#include "core/api/refresh_coordinator.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTest>

#include <stdexcept>

using namespace valtora;
using namespace valtora::test;
using Json = nlohmann::ordered_json;

namespace {

// After attempt() finishes, one member is set and the other is empty: the response when send()
// returned, the failure when it threw HttpFailure. Any other exception leaves no Outcome at all,
// because it passes through the task to whoever awaits it.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
};

// The request is taken by value because a coroutine keeps its parameters in its own frame, so it
// outlives the caller's temporary across each suspension. The client is held by pointer and must
// stay alive until the task has finished. A QCoro task starts running when it is called, so
// several attempts can be in flight before the first is awaited.
QCoro::Task<Outcome> attempt(HttpClient* client, HttpRequest request)
{
    Outcome outcome;
    try {
        outcome.response = co_await client->send(std::move(request));
    } catch (const HttpFailure& failure) {
        // Copied, since the caught exception object ends with this handler while the tests read
        // the failure later.
        outcome.failure = failure;
    }
    co_return outcome;
}

Outcome sendAndWait(HttpClient& client, HttpRequest request)
{
    return await(attempt(&client, std::move(request)));
}

// The ERP's side: a request is accepted only with the refreshed token.
ScriptedAnswer acceptOnlyRefreshedToken(const HttpRequest& request)
{
    // A missing header and a stale token are both refused, so a test reaches the 200 answer by
    // going through a refresh first. The literal has to match the token that the fake session
    // holds after a successful refresh.
    if (header(request, "Authorization") == QLatin1String("Bearer token-after-refresh")) {
        return ScriptedAnswer::ok(Json{{"path", request.path.toStdString()}});
    }
    return ScriptedAnswer::withStatus(401);
}

// Members are destroyed in reverse order, so the client goes before the session that was handed to
// clientOver(). A test changes the session's public fields to steer the hooks and reads its
// counters to see how often they ran.
struct Fixture {
    FakeSession session;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ErpHttpClient> client;

    Fixture()
    {
        auto owned = std::make_unique<ScriptedTransport>();
        // The raw pointer is taken before ownership moves into the client. It stays usable for as
        // long as the client keeps the transport, which is how the tests set the script and read
        // the recorded requests.
        transport = owned.get();
        client = clientOver(std::move(owned), session);
    }
};

// Returns a reference into the given outcome, so the outcome must be a named variable that
// outlives the use. It throws instead of using QVERIFY because that macro returns without a value,
// which does not compile in a function that returns a reference.
const NormalizedApiException& normalized(const Outcome& outcome)
{
    if (!outcome.failure) throw std::logic_error("the call succeeded where it should have failed");
    if (!outcome.failure->normalizedError()) throw std::logic_error("the failure was not normalised");
    return *outcome.failure->normalizedError();
}

} // namespace

// Each slot without the _data suffix is one test, and QTest runs it once for each row its _data
// partner adds. The class has no data members, so no state passes from one test to the next.
class TestErpHttpClient : public QObject {
    Q_OBJECT

private slots:
    void tenantHeadersFollowTheConfigRowOnEveryRequest()
    {
        Fixture f;
        HttpRequest request = HttpRequest::get(QStringLiteral("/api/ping"));
        // A tenant header set by the caller must not survive: with no config row, all three
        // headers are expected to be absent from the sent request, this one included.
        request.headers.set("X-Tenant-Database-Name", "set-by-caller");

        QVERIFY(sendAndWait(*f.client, request).response);
        for (const char* name : {"X-Tenant-Database-Name", "X-Tenant-Database-Host", "X-Tenant-Database-Port"}) {
            QVERIFY2(header(f.transport->requests.back(), name).isNull(), name);
        }

        // The same request object is sent again, caller's header included. Now the row's values
        // must replace it, and the numeric port 5432 has to arrive as the text "5432".
        f.session.tenant = TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("10.1.2.3"), 5432};
        QVERIFY(sendAndWait(*f.client, request).response);
        const auto& withRow = f.transport->requests.back();
        QCOMPARE(header(withRow, "X-Tenant-Database-Name"), QStringLiteral("tenant_db"));
        QCOMPARE(header(withRow, "X-Tenant-Database-Host"), QStringLiteral("10.1.2.3"));
        QCOMPARE(header(withRow, "X-Tenant-Database-Port"), QStringLiteral("5432"));

        // A change of the row applies to the very next request.
        f.session.tenant->databaseName = QStringLiteral("moved_db");
        QVERIFY(sendAndWait(*f.client, request).response);
        QCOMPARE(header(f.transport->requests.back(), "X-Tenant-Database-Name"), QStringLiteral("moved_db"));
        // Three sends gave three reads, the first one without a row among them. A cached profile
        // would lower this count and would also miss the move to moved_db.
        QCOMPARE(f.session.tenantReads, 3);
    }

    void bearerTokenIsAddedOnlyWhenATokenIsHeld_data()
    {
        QTest::addColumn<QString>("token"); // null: none held
        QTest::addColumn<QString>("authorization");
        QTest::newRow("none held") << QString() << QString();
        QTest::newRow("empty token") << QStringLiteral("") << QString();
        QTest::newRow("token held") << QStringLiteral("abc.def") << QStringLiteral("Bearer abc.def");
    }

    void bearerTokenIsAddedOnlyWhenATokenIsHeld()
    {
        QFETCH(QString, token);
        QFETCH(QString, authorization);
        Fixture f;
        // A null column leaves the session's token as the fixture made it, while the empty row
        // stores an empty string. That one counts as no token, so no bare "Bearer " may be sent.
        if (!token.isNull()) f.session.token = token;
        QVERIFY(sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/ping"))).response);
        QCOMPARE(header(f.transport->requests.back(), "Authorization"), authorization);
        QCOMPARE(f.session.refreshCalls, 0);
    }

    // Each call is sent, refused with 401, and then waits for the refresh that the first refusal
    // started. The gate holds that refresh open until all three are waiting. Once it opens, each
    // call is sent one more time, which makes 3 first sends + 3 resends = 6 requests.
    void threeRequestsRefusedTogetherShareOneRefreshAndResendOnceEach()
    {
        Fixture f;
        Gate refreshGate;
        f.session.token = QStringLiteral("stale");
        f.session.refreshGate = &refreshGate;
        f.transport->script = acceptOnlyRefreshedToken;

        std::vector<QCoro::Task<Outcome>> calls;
        for (const char* path : {"/api/a", "/api/b", "/api/c"}) {
            calls.push_back(attempt(f.client.get(), HttpRequest::get(QString::fromLatin1(path))));
        }
        // All three are refused while the one refresh is still running.
        QTRY_COMPARE(f.transport->answered, 3);
        // Checked while the gate is still closed, so it proves that the second and third refusals
        // joined the running refresh. The same check after the loop shows that the resends started
        // no further one.
        QCOMPARE(f.session.refreshCalls, 1);
        refreshGate.open();

        for (auto& call : calls) {
            const Outcome outcome = await(std::move(call));
            QVERIFY2(outcome.response, outcome.failure ? outcome.failure->what() : "no outcome");
        }
        QCOMPARE(f.session.refreshCalls, 1);
        QCOMPARE(f.transport->requests.size(), std::size_t(6));
        QStringList resent;
        // Indexes 0 to 2 are the refused first sends and 3 to 5 the resends. The order in which
        // the waiting calls resume is not part of the contract, so the paths are sorted before
        // they are compared.
        for (std::size_t i = 3; i < 6; ++i) {
            const auto& request = f.transport->requests[i];
            QVERIFY(request.flags.retriedAfterAccessTokenRefresh);
            QCOMPARE(header(request, "Authorization"), QStringLiteral("Bearer token-after-refresh"));
            resent << request.path;
        }
        resent.sort();
        QCOMPARE(resent, (QStringList{"/api/a", "/api/b", "/api/c"}));
    }

    // The fixture's starting token is refused as well, so the first call already costs one
    // refresh. Overwriting the token then plays an expiry, and the second 401 must start a refresh
    // of its own instead of taking the result of the finished one: 1 + 1 = 2.
    void aLater401StartsANewRefresh()
    {
        Fixture f;
        f.transport->script = acceptOnlyRefreshedToken;
        QVERIFY(sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/a"))).response);
        f.session.token = QStringLiteral("expired-again");
        QVERIFY(sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/b"))).response);
        QCOMPARE(f.session.refreshCalls, 2);
    }

    // The script refuses whatever token it sees. The first 401 leads to a refresh and a flagged
    // resend, and the 401 on that flagged request is final. Without the flag as a stop, this
    // script would keep the client refreshing and resending without end.
    void aResendRefusedAgainIsNotRefreshedAgain()
    {
        Fixture f;
        f.session.token = QStringLiteral("stale");
        f.transport->script = [](const HttpRequest&) {
            return ScriptedAnswer::withStatus(401, Json{{"title", "Unauthorized"}});
        };
        const Outcome outcome = sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/ping")));

        QCOMPARE(f.session.refreshCalls, 1);
        QCOMPARE(f.transport->requests.size(), std::size_t(2));
        QVERIFY(f.transport->requests[1].flags.retriedAfterAccessTokenRefresh);
        const ApiError& error = normalized(outcome).error();
        QCOMPARE(error.code(), QStringLiteral("AUTH_INVALID"));
        QCOMPARE(error.httpStatus(), 401);
        QCOMPARE(error.message(), QStringLiteral("Unauthorized"));
        QCOMPARE(outcome.failure->kind(), HttpFailureKind::badResponse);
        // The failure carries the request that was sent last, so the caller can tell from the flag
        // that a refresh had already been tried.
        QVERIFY(outcome.failure->request().flags.retriedAfterAccessTokenRefresh);
        // The refresh itself succeeded, so a second 401 says nothing against the session and must
        // not end it.
        QCOMPARE(f.session.invalidations, 0);
    }

    // The flag turns off both halves of the token handling. The token is not even read, and the
    // 401 goes straight to the caller, normalised but without a refresh or a resend.
    void skipBearerTokenSendsNoTokenAndIsNotRefreshed()
    {
        Fixture f;
        f.session.token = QStringLiteral("held");
        f.transport->script = [](const HttpRequest&) { return ScriptedAnswer::withStatus(401); };
        HttpRequest request = HttpRequest::get(QStringLiteral("/api/ping"));
        request.flags.skipBearerToken = true;
        const Outcome outcome = sendAndWait(*f.client, request);

        QCOMPARE(f.transport->requests.size(), std::size_t(1));
        QVERIFY(header(f.transport->requests[0], "Authorization").isNull());
        QCOMPARE(f.session.tokenReads, 0);
        QCOMPARE(f.session.refreshCalls, 0);
        QCOMPARE(normalized(outcome).error().code(), QStringLiteral("AUTH_INVALID"));
    }

    // Invalidation belongs to the refresh, not to the requests waiting for it. Two refused
    // requests share one refused refresh and so cause one invalidation. Neither is sent again,
    // which is why the transport still holds 2 requests.
    void aRefusedSessionIsInvalidatedOncePerRefusedRefresh()
    {
        Fixture f;
        Gate refreshGate;
        f.session.token = QStringLiteral("stale");
        f.session.refreshResult = AccessTokenRefreshResult::invalidSession;
        f.session.refreshGate = &refreshGate;
        f.transport->script = [](const HttpRequest&) { return ScriptedAnswer::withStatus(401); };

        // Two requests wait for the same refused refresh: one invalidation.
        auto first = attempt(f.client.get(), HttpRequest::get(QStringLiteral("/api/a")));
        auto second = attempt(f.client.get(), HttpRequest::get(QStringLiteral("/api/b")));
        QTRY_COMPARE(f.transport->answered, 2);
        refreshGate.open();
        for (auto* call : {&first, &second}) {
            const Outcome outcome = await(std::move(*call));
            QCOMPARE(normalized(outcome).error().code(), QStringLiteral("AUTH_INVALID"));
        }
        QCOMPARE(f.session.refreshCalls, 1);
        QCOMPARE(f.session.invalidations, 1);
        QCOMPARE(f.transport->requests.size(), std::size_t(2));

        // The invalidated session sends no token; the next refused refresh invalidates again.
        const Outcome third = sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/c")));
        QVERIFY(header(f.transport->requests.back(), "Authorization").isNull());
        QCOMPARE(normalized(third).error().code(), QStringLiteral("AUTH_INVALID"));
        // A request that went out without a token is refreshed after its 401 too, so each later
        // call asks the session again. This second refused refresh brings the second invalidation.
        QCOMPARE(f.session.refreshCalls, 2);
        QCOMPARE(f.session.invalidations, 2);
    }

    void anUnavailableRefreshLeavesTheSessionAlone_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refresh answers unavailable") << false;
        QTest::newRow("refresh fails") << true;
    }

    // When the refresh gives no verdict, either by answering unavailable or by throwing, the
    // stored token may still be good and has to stay. The caller gets the first 401 with the
    // server's own code AUTH_EXPIRED, not an error about the refresh, and nothing is resent.
    void anUnavailableRefreshLeavesTheSessionAlone()
    {
        QFETCH(bool, throws);
        Fixture f;
        f.session.token = QStringLiteral("stale");
        f.session.refreshResult = AccessTokenRefreshResult::unavailable;
        f.session.refreshThrows = throws;
        f.transport->script = [](const HttpRequest&) {
            return ScriptedAnswer::withStatus(401, Json{{"code", "AUTH_EXPIRED"}});
        };
        const Outcome outcome = sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/ping")));
        QCOMPARE(normalized(outcome).error().code(), QStringLiteral("AUTH_EXPIRED"));
        QCOMPARE(f.session.invalidations, 0);
        QCOMPARE(f.session.token.value_or(QStringLiteral("<none>")), QStringLiteral("stale"));
        QCOMPARE(f.transport->requests.size(), std::size_t(1));
    }

    void duplicateSuccessReachesTheCallerAsASuccessfulAnswer()
    {
        Fixture f;
        // The code is in lower case with spaces around it, so the match has to trim and ignore
        // case. The body must still reach the caller unchanged, spaces included.
        const Json body{{"code", " duplicate_success "}, {"invoiceNo", "INV001Z000042"}};
        f.transport->script = [body](const HttpRequest&) { return ScriptedAnswer::withStatus(409, body); };
        const Outcome outcome = sendAndWait(*f.client, HttpRequest::post(QStringLiteral("/api/post"), Json{}));
        QVERIFY2(outcome.response, outcome.failure ? outcome.failure->what() : "");
        // The status stays 409 although the call counts as a success, so callers must not take a
        // returned response to mean a 2xx status.
        QCOMPARE(outcome.response->statusCode, 409);
        QVERIFY(outcome.response->data == body);
    }

    void failuresKeepTheirKindRequestAndResponse_data()
    {
        QTest::addColumn<int>("status"); // 0: transport failure of `kind`
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("recoverability");
        QTest::newRow("pricing mismatch")
            << 422 << int(HttpFailureKind::badResponse) << "PRICING_MISMATCH" << int(Recoverability::permanent);
        // The 503 comes without a body, so its code and recoverability are derived from the status
        // alone. The 422 row above takes its code from the body instead.
        QTest::newRow("server error") << 503 << int(HttpFailureKind::badResponse) << "TRANSIENT_SERVER"
                                      << int(Recoverability::retry);
        QTest::newRow("refused connection")
            << 0 << int(HttpFailureKind::connectionError) << "TRANSIENT_SERVER" << int(Recoverability::retry);
        QTest::newRow("receive time-out")
            << 0 << int(HttpFailureKind::receiveTimeout) << "TIMEOUT" << int(Recoverability::retry);
    }

    void failuresKeepTheirKindRequestAndResponse()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(int, recoverability);
        Fixture f;
        // The kind travels through the table as an int and is cast back here. For the status rows
        // it is not used by the script, only compared with the kind the client reports.
        f.transport->script = [status, kind](const HttpRequest&) {
            if (status == 0) return ScriptedAnswer::fail(HttpFailureKind(kind));
            return ScriptedAnswer::withStatus(
                status, status == 422 ? Json{{"code", "PRICING_MISMATCH"}, {"detail", "Price changed."}} : Json());
        };
        const Outcome outcome = sendAndWait(*f.client, HttpRequest::get(QStringLiteral("/api/x")));
        const ApiError& error = normalized(outcome).error();
        QCOMPARE(error.code(), code);
        QCOMPARE(int(error.recoverability()), recoverability);
        QCOMPARE(int(outcome.failure->kind()), kind);
        QCOMPARE(outcome.failure->request().path, QStringLiteral("/api/x"));
        // A transport failure has no response to carry, while a bad status keeps its response for
        // the caller.
        QCOMPARE(outcome.failure->response().has_value(), status != 0);
        if (status != 0) QCOMPARE(outcome.failure->response()->statusCode, status);
        QCOMPARE(f.session.refreshCalls, 0);
    }

    void aFailingConfigRowFailsTheCallBeforeAnythingIsSent()
    {
        ScriptedTransport* transport = nullptr;
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        // The hooks are, in order, the token getter, the refresher, the invalidator and the tenant
        // source. The last one fails, and its exception must come out as it is, not as an
        // HttpFailure, with no request recorded.
        ErpHttpClient client(
            std::move(owned), [] { return QCoro::Task<std::optional<QString>>(noToken()); },
            [] { return refreshedNow(); }, [] {}, [] { return brokenTenant(); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(client.send(HttpRequest::get(QStringLiteral("/api/ping")))));
        QVERIFY(transport->requests.empty());
    }

    void closeClosesTheTransport()
    {
        Fixture f;
        f.client->close();
        QVERIFY(f.transport->closed);
    }

    // ---- the coordinator on its own ----

    void coordinatorHandsAFailureToEveryWaiterAndThenForgetsIt()
    {
        // Both runs start before the gate opens, so the second joins the first and its own
        // function is not called: calls stays 1. The one exception still has to reach both
        // waiters, and afterwards the coordinator must be idle and able to run a new refresh.
        RefreshCoordinator coordinator;
        Gate gate;
        int calls = 0;
        // An ordinary lambda that counts and then hands over to a coroutine function. Were the
        // lambda itself a coroutine, its captures would live in the lambda object and could be
        // gone by the time it resumes.
        auto failing = [&gate, &calls]() {
            ++calls;
            return failAfter(&gate);
        };
        auto first = coordinator.run(failing);
        auto second = coordinator.run(failing);
        QVERIFY(coordinator.isRefreshing());
        gate.open();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(second)));
        QCOMPARE(calls, 1);
        QVERIFY(!coordinator.isRefreshing());
        QCOMPARE(await(coordinator.run([] { return refreshedNow(); })), AccessTokenRefreshResult::refreshed);
    }

private:
    static QCoro::Task<std::optional<QString>> noToken() { co_return std::nullopt; }
    static QCoro::Task<AccessTokenRefreshResult> refreshedNow() { co_return AccessTokenRefreshResult::refreshed; }
    static QCoro::Task<std::optional<TenantDatabaseProfile>> brokenTenant()
    {
        throw std::runtime_error("Invalid config row column: db_port.");
        // Not reached, but the co_return is what makes this function a coroutine. Without it the
        // exception would leave the call itself instead of being stored in the task and thrown
        // when the task is awaited.
        co_return std::nullopt;
    }
    // The gate is passed by pointer and has to outlive the suspended task. The exception is thrown
    // after the gate opens, so callers can pile up on the pending refresh first.
    static QCoro::Task<AccessTokenRefreshResult> failAfter(Gate* gate)
    {
        co_await *gate;
        throw std::runtime_error("session endpoint unreachable");
    }
};

// Creates a QCoreApplication, which supplies the event loop the awaited tasks need, without
// requiring a display. The moc include below is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestErpHttpClient)
#include "tst_erp_http_client.moc"
