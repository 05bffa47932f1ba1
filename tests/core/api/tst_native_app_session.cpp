// The device session, the session endpoint's answer, NativeAppAuthService over the real config row
// and the hooks the shared client takes from them.

#include "config_fixture.h"
#include "scripted_transport.h"

#include "core/api/erp_session_hooks.h"
#include "core/api/native_app_auth_api.h"
#include "core/api/native_app_auth_service.h"
#include "core/api/native_app_session.h"
#include "core/config/sqlite_config_repository.h"
#include "core/config/utc_time.h"
#include "core/database/schema_fingerprint.h"

#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace valtora;
using namespace valtora::test;
using Json = nlohmann::ordered_json;

namespace {

// A literal that does not parse makes value() throw, so a typing mistake in a test time shows up
// as an error and not as a wrong time.
QDateTime utc(const char* iso)
{
    return parseIsoTimeWithZone(QString::fromLatin1(iso)).value();
}

// The clock of ServiceFixture stands at this time, and token expiries are written as offsets from
// it, so no test depends on the wall clock.
const QDateTime now = utc("2024-05-01T10:00:00Z");

// The session endpoint as a test scripts it.
class ScriptedAuthApi final : public NativeAppAuthApi {
public:
    // Succeeds by default with a token that expires one hour after now. Tests replace the function
    // to refuse, to throw, or to change the database in the middle of a refresh.
    std::function<NativeAppRefreshResponse(const NativeAppRefreshRequest&)> answer = [](const auto&) {
        return NativeAppRefreshResponse{true, QStringLiteral("new-access-token"), utc("2024-05-01T11:00:00Z")};
    };
    std::vector<QString> refreshTokensSent;

    QCoro::Task<NativeAppRefreshResponse> refresh(NativeAppRefreshRequest request) override
    {
        // Recorded before the answer is made, so a call whose answer throws still counts as sent.
        // The exception itself is kept in the task and appears when the caller awaits it.
        refreshTokensSent.push_back(request.refreshToken);
        co_return answer(request);
    }
};

// The declaration order matters: the repository is built from the database's connection, and the
// service from the four members before it. The database starts without a config row, so a test
// that needs one inserts it first.
struct ServiceFixture {
    ConfigDatabase database;
    SqliteConfigRepository repository{database.connection()};
    NativeAppSession session;
    FixedClock clock{now};
    ScriptedAuthApi api;
    NativeAppAuthService service{api, repository, session, clock};
};

// Catches the named exception type alone; a different one passes through and fails the test. If
// nothing is thrown, the returned marker makes the comparison fail with readable text instead of
// an empty string.
template <typename Exception> QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestNativeAppSession : public QObject {
    Q_OBJECT

private slots:
    // ---- the session ----

    void invalidateClearsAndTellsTheListenersOnce()
    {
        NativeAppSession session;
        // 12:00 at +02:00 is 10:00 UTC, the instant the next check expects from the session.
        session.replace(QStringLiteral("t"), utc("2024-05-01T12:00:00+02:00"));
        QCOMPARE(session.accessTokenExpiry(), std::optional<QDateTime>(utc("2024-05-01T10:00:00Z")));
        QCOMPARE(await(session.accessToken()), std::optional<QString>(QStringLiteral("t")));

        QSignalSpy spy(&session, &NativeAppSession::invalidated);
        session.invalidate();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!await(session.accessToken()));
        QVERIFY(!session.accessTokenExpiry());

        // After close(), a replace followed by an invalidate must leave no token behind and send
        // no further signal, so the spy still counts the one from before.
        session.close();
        session.replace(QStringLiteral("u"), now);
        session.invalidate();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!session.currentAccessToken());
    }

    // ---- the session endpoint's answer ----

    void readsTheRefreshAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // null: reads

        QTest::newRow("valid, offset converted to UTC")
            << QByteArray(
                   R"({"success": true, "accessToken": "a", "accessTokenExpiresUtc": "2024-05-01T12:00:00+02:00"})")
            << QString();
        QTest::newRow("no body") << QByteArray("null") << "Empty native-app response.";
        // A refusal does not excuse the other members. success is read first and is valid here, so
        // the complaint names accessToken, the next one in order.
        QTest::newRow("success false without accessToken is malformed")
            << QByteArray(R"({"success": false})") << "Invalid native-app response field: accessToken.";
        QTest::newRow("success as text") << QByteArray(R"({"success": "true", "accessToken": "a",
                                                 "accessTokenExpiresUtc": "2024-05-01T10:00:00Z"})")
                                         << "Invalid native-app response field: success.";
        QTest::newRow("success missing") << QByteArray(R"({})") << "Invalid native-app response field: success.";
        // A JSON text is not null, so it does not count as an empty response. It fails at the
        // first member looked for, which is success.
        QTest::newRow("a text body") << QByteArray(R"("Service Unavailable")")
                                     << "Invalid native-app response field: success.";
        QTest::newRow("empty accessToken")
            << QByteArray(R"({"success": true, "accessToken": "", "accessTokenExpiresUtc": "2024-05-01T10:00:00Z"})")
            << "Invalid native-app response field: accessToken.";
        QTest::newRow("numeric accessToken")
            << QByteArray(R"({"success": true, "accessToken": 12, "accessTokenExpiresUtc": "2024-05-01T10:00:00Z"})")
            << "Invalid native-app response field: accessToken.";
        // The zone is required here, unlike in the config row, where a time without one is read as
        // UTC.
        QTest::newRow("expiry without zone is rejected")
            << QByteArray(R"({"success": true, "accessToken": "a", "accessTokenExpiresUtc": "2024-05-01T10:00:00"})")
            << "Invalid native-app response field: accessTokenExpiresUtc.";
        QTest::newRow("expiry empty") << QByteArray(
                                             R"({"success": true, "accessToken": "a", "accessTokenExpiresUtc": ""})")
                                      << "Invalid native-app response field: accessTokenExpiresUtc.";
        QTest::newRow("expiry not a time")
            << QByteArray(R"({"success": true, "accessToken": "a", "accessTokenExpiresUtc": "tomorrow Z"})")
            << "Invalid native-app response field: accessTokenExpiresUtc.";
        // A complete refusal reads without an error and yields success == false. Turning that into
        // an exception is left to the service.
        QTest::newRow("refused, with every member")
            << QByteArray(R"({"success": false, "accessToken": "-", "accessTokenExpiresUtc": "2024-05-01T10:00:00Z"})")
            << QString();
    }

    void readsTheRefreshAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const Json json = Json::parse(body.toStdString());
        if (error.isNull()) {
            const auto response = NativeAppRefreshResponse::fromJson(json);
            // Comparing two QDateTime values compares instants, so 12:00+02:00 would equal 10:00Z
            // even if the offset had been kept. The time spec is therefore checked separately.
            QCOMPARE(response.accessTokenExpiresUtc.timeSpec(), Qt::UTC);
            QCOMPARE(response.success, json["success"].get<bool>());
            QCOMPARE(response.accessTokenExpiresUtc, utc("2024-05-01T10:00:00Z"));
        } else {
            QCOMPARE(messageOf<NativeAppResponseFormatException>([&json] { NativeAppRefreshResponse::fromJson(json); }),
                     error);
        }
    }

    // The API object sits directly on the transport, without the shared client's hooks. The
    // request must carry neither a bearer token nor tenant headers, and the refresh token travels
    // in the body as its one member.
    void refreshCallGoesToTheSessionEndpointWithoutSessionHeaders()
    {
        ScriptedTransport transport;
        transport.script = [](const HttpRequest&) {
            return ScriptedAnswer::ok(
                Json{{"success", true}, {"accessToken", "a"}, {"accessTokenExpiresUtc", "2024-05-01T10:00:00Z"}});
        };
        HttpNativeAppAuthApi api(transport);
        const auto response = await(api.refresh(NativeAppRefreshRequest{QStringLiteral("rt-1")}));
        QVERIFY(response.success);
        QCOMPARE(transport.requests.size(), std::size_t(1));
        const HttpRequest& sent = transport.requests[0];
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QStringLiteral("/api/native-apps/refresh"));
        QVERIFY(sent.body && *sent.body == Json({{"refreshToken", "rt-1"}}));
        QVERIFY(sent.headers.isEmpty());
    }

    // A 401 is the one answer here that means the session is refused. A 403, a 500 and the
    // transport failures leave its state unknown and count as an unavailable service. The
    // difference matters later, because a refused session is invalidated and an unavailable
    // service is not.
    void refreshCallFailuresByKind_data()
    {
        QTest::addColumn<int>("status"); // 0: transport failure
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("refused");
        // In the status rows the kind is a filler: the script reads it when the status is 0.
        QTest::newRow("401") << 401 << 0 << true;
        QTest::newRow("403") << 403 << 0 << false;
        QTest::newRow("500") << 500 << 0 << false;
        QTest::newRow("no answer") << 0 << int(HttpFailureKind::connectionError) << false;
        QTest::newRow("time-out") << 0 << int(HttpFailureKind::receiveTimeout) << false;
    }

    void refreshCallFailuresByKind()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(bool, refused);
        ScriptedTransport transport;
        transport.script = [status, kind](const HttpRequest&) {
            return status ? ScriptedAnswer::withStatus(status) : ScriptedAnswer::fail(HttpFailureKind(kind));
        };
        HttpNativeAppAuthApi api(transport);
        auto call = [&api] { await(api.refresh(NativeAppRefreshRequest{QStringLiteral("rt")})); };
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(InvalidNativeAppSessionException, call());
        } else {
            QVERIFY_THROWS_EXCEPTION(NativeAppServiceUnavailableException, call());
        }
    }

    // A 204 is a success status with nothing to read, so it must not pass as a refresh. It gives
    // the same message as a JSON null body.
    void anEmptySuccessfulAnswerIsAFormatError()
    {
        ScriptedTransport transport;
        transport.script = [](const HttpRequest&) { return ScriptedAnswer::withStatus(204); };
        HttpNativeAppAuthApi api(transport);
        QCOMPARE(messageOf<NativeAppResponseFormatException>(
                     [&api] { await(api.refresh(NativeAppRefreshRequest{QStringLiteral("rt")})); }),
                 QStringLiteral("Empty native-app response."));
    }

    // ---- the service ----

    void ensureAccessTokenRefreshesWithin30Seconds_data()
    {
        // The limit is inclusive. With 31 seconds left the held token is used, with 30 it is
        // refreshed. A missing or empty token, or an unknown expiry, leads to a refresh whatever
        // the seconds column says.
        QTest::addColumn<QString>("token");        // null: none
        QTest::addColumn<int>("expiresInSeconds"); // -1000: no expiry
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("31 seconds away is used") << "held" << 31 << false;
        QTest::newRow("exactly 30 seconds away is refreshed") << "held" << 30 << true;
        QTest::newRow("29 seconds away is refreshed") << "held" << 29 << true;
        QTest::newRow("expired") << "held" << -5 << true;
        QTest::newRow("no token") << QString() << 3600 << true;
        QTest::newRow("empty token") << "" << 3600 << true;
        QTest::newRow("no expiry") << "held" << -1000 << true;
    }

    void ensureAccessTokenRefreshesWithin30Seconds()
    {
        QFETCH(QString, token);
        QFETCH(int, expiresInSeconds);
        QFETCH(bool, refreshes);
        ServiceFixture f;
        // The refresh token comes from the config row, so without this row the refreshing cases
        // would end in a refused session.
        f.database.insertConfigRow();
        if (!token.isNull()) {
            f.session.replace(token, now.addSecs(expiresInSeconds));
            // -1000 is a marker, not an offset. The token is stored again with a null time, which
            // replaces the expiry set on the line before.
            if (expiresInSeconds == -1000) f.session.replace(token, QDateTime());
        }
        await(f.service.ensureAccessToken());
        QCOMPARE(f.api.refreshTokensSent.size(), std::size_t(refreshes ? 1 : 0));
        QCOMPARE(f.session.currentAccessToken(),
                 std::optional<QString>(refreshes ? QStringLiteral("new-access-token") : token));
    }

    void refreshStoresTheTokenAndTheTimeAndKeepsTheRefreshToken()
    {
        ServiceFixture f;
        f.database.insertConfigRow();
        // The clock reads 12:15:30.250 at +02:00, so the row must show 10:15:30.250Z: converted to
        // UTC, with the milliseconds kept. This time is taken from the clock, while the token's
        // expiry of 11:00 comes from the answer.
        f.clock.set(utc("2024-05-01T12:15:30.250+02:00"));
        await(f.service.refreshAccessToken());

        QCOMPARE(f.api.refreshTokensSent, std::vector<QString>{QString::fromLatin1(ConfigDatabase::refreshToken())});
        QCOMPARE(f.session.currentAccessToken(), std::optional<QString>(QStringLiteral("new-access-token")));
        QCOMPARE(f.session.accessTokenExpiry(), std::optional<QDateTime>(utc("2024-05-01T11:00:00Z")));
        QCOMPARE(f.database.column("last_online_check_at").toText(),
                 std::optional<std::string>("2024-05-01T10:15:30.250Z"));
        // The refresh token in the row stays as it was; a refresh renews the access token alone.
        QCOMPARE(f.database.column("refresh_token").toText(),
                 std::optional<std::string>(ConfigDatabase::refreshToken()));
    }

    void aRefusedRefreshChangesNothing()
    {
        ServiceFixture f;
        f.database.insertConfigRow();
        // Ten seconds left is inside the 30 second limit, so ensureAccessToken() does ask the
        // endpoint.
        f.session.replace(QStringLiteral("old"), now.addSecs(10));
        f.api.answer = [](const auto&) {
            return NativeAppRefreshResponse{false, QStringLiteral("ignored"), utc("2024-05-01T11:00:00Z")};
        };
        QVERIFY_THROWS_EXCEPTION(InvalidNativeAppSessionException, await(f.service.ensureAccessToken()));
        // The service reports the refusal but leaves the old token in place and ignores the one in
        // the answer. Clearing the session is the work of the shared client's invalidator hook.
        QCOMPARE(f.session.currentAccessToken(), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(f.database.column("last_online_check_at").isNull());
    }

    void withoutAConfigRowTheSessionIsRefused()
    {
        ServiceFixture f;
        QVERIFY_THROWS_EXCEPTION(InvalidNativeAppSessionException, await(f.service.refreshAccessToken()));
        // No row means no refresh token, so the refusal is decided locally, before the endpoint is
        // called.
        QVERIFY(f.api.refreshTokensSent.empty());
    }

    void anUnavailableEndpointLeavesTokenAndRowAlone()
    {
        ServiceFixture f;
        f.database.insertConfigRow();
        f.session.replace(QStringLiteral("old"), now.addSecs(10));
        // The return type is written out because the body does nothing but throw; it would
        // otherwise be deduced as void, which does not fit the function's signature.
        f.api.answer = [](const auto&) -> NativeAppRefreshResponse { throw NativeAppServiceUnavailableException(); };
        QVERIFY_THROWS_EXCEPTION(NativeAppServiceUnavailableException, await(f.service.refreshAccessToken()));
        QCOMPARE(f.session.currentAccessToken(), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(f.database.column("last_online_check_at").isNull());
    }

    void aRowThatCannotBeUpdatedKeepsTheNewTokenOut()
    {
        ServiceFixture f;
        f.database.insertConfigRow();
        ConfigDatabase* database = &f.database;
        f.api.answer = [database](const auto&) {
            // Deleting here is what places the loss between the two steps, since the service has
            // already read the refresh token by the time the endpoint answers.
            database->deleteConfigRow(); // gone between the load and the update
            return NativeAppRefreshResponse{true, QStringLiteral("new"), utc("2024-05-01T11:00:00Z")};
        };
        QVERIFY_THROWS_EXCEPTION(StateError, await(f.service.refreshAccessToken()));
        // The row is updated before the token goes into the session. In the opposite order the
        // failed update would leave a new token in use with no record of the check.
        QVERIFY(!f.session.currentAccessToken());
    }

    // ---- the hooks of the shared client ----

    void refresherMapsTheServiceOutcome_data()
    {
        // invalidSession makes the shared client invalidate the session, while unavailable leaves
        // it alone. So a missing row ends the session, but a malformed answer or a malformed row
        // does not, as neither proves that the session was refused.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("result");
        QTest::newRow("refreshed") << "ok" << int(AccessTokenRefreshResult::refreshed);
        QTest::newRow("refused") << "refused" << int(AccessTokenRefreshResult::invalidSession);
        QTest::newRow("no config row") << "no row" << int(AccessTokenRefreshResult::invalidSession);
        QTest::newRow("endpoint unavailable") << "unavailable" << int(AccessTokenRefreshResult::unavailable);
        QTest::newRow("malformed answer") << "malformed" << int(AccessTokenRefreshResult::unavailable);
        QTest::newRow("malformed config row") << "bad row" << int(AccessTokenRefreshResult::unavailable);
    }

    void refresherMapsTheServiceOutcome()
    {
        QFETCH(QString, situation);
        QFETCH(int, result);
        ServiceFixture f;
        if (situation == QLatin1String("bad row")) {
            f.database.insertConfigRow({{"db_port", "not a port"}});
        } else if (situation != QLatin1String("no row")) {
            f.database.insertConfigRow();
        }
        // The one scripted answer serves all situations. The refused case returns a complete
        // answer with success == false, so it tests the service's own refusal and not an HTTP
        // error.
        f.api.answer = [situation](const auto&) {
            if (situation == QLatin1String("unavailable")) throw NativeAppServiceUnavailableException();
            if (situation == QLatin1String("malformed"))
                throw NativeAppResponseFormatException("Empty native-app response.");
            return NativeAppRefreshResponse{situation != QLatin1String("refused"), QStringLiteral("n"),
                                            utc("2024-05-01T11:00:00Z")};
        };
        const auto refresher = sessionRefresher(f.service);
        QCOMPARE(int(await(refresher())), result);
    }

    void tenantSourceReadsTheRowAfreshEachTime()
    {
        ConfigDatabase database;
        SqliteConfigRepository repository(database.connection());
        const auto tenant = configTenantSource(repository);
        // The source is made and called before the row exists. That it returns the row on the next
        // call shows that the earlier empty result was not kept.
        QVERIFY(!await(tenant()));
        database.insertConfigRow({{"db_port", 6543}});
        QCOMPARE(await(tenant()), std::optional<TenantDatabaseProfile>(TenantDatabaseProfile{
                                      QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 6543}));
    }

    // The hooks are copied out and may be called after the session is gone, for example by a
    // request that finishes late. The getter must then yield no token and the invalidator must do
    // nothing, so neither may rely on a plain reference to the session.
    void sessionHooksOutliveTheSessionSafely()
    {
        auto session = std::make_unique<NativeAppSession>();
        session->replace(QStringLiteral("tok"), now);
        const auto getter = sessionAccessTokenGetter(*session);
        const auto invalidate = sessionInvalidator(*session);
        QCOMPARE(await(getter()), std::optional<QString>(QStringLiteral("tok")));
        QSignalSpy spy(session.get(), &NativeAppSession::invalidated);
        invalidate();
        QCOMPARE(spy.count(), 1);
        session.reset();
        QVERIFY(!await(getter()));
        // There is nothing left to compare here; the call passes by returning normally.
        invalidate();
    }
};

QTEST_GUILESS_MAIN(TestNativeAppSession)
#include "tst_native_app_session.moc"
