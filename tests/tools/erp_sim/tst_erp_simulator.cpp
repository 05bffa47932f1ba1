/*
 * Drives a simulated ERP server over real TLS sockets and checks what a client sees against what
 * the server records. Before each test and each data row a new simulator, two known devices and a
 * posting endpoint with a counter are set up, and then a small client sends requests to it. A test
 * usually signs in first, scripts a fault if it needs one, sends its request, and then compares
 * the answer, the counter and the journal. Simulator and client share the test's thread, so
 * waiting has to keep the event loop running. The thread test is the exception: it blocks on a
 * plain socket. The layby test calls the posting function directly on its own tables.
 */
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/erp_simulator_thread.h"
#include "erp-sim/server/client_trust.h"
#include "erp-sim/sync/sync_layby_posting.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace valtora::erpsim;
using namespace std::chrono_literals;

namespace {

// The two tenants differ in name, host and port, so a header taken from one never matches the
// other by chance.
const ErpSimTenant tenantA{QStringLiteral("valtora_branch_a"), QStringLiteral("db-a.internal"), 5432};
const ErpSimTenant tenantB{QStringLiteral("valtora_branch_b"), QStringLiteral("db-b.internal"), 6432};
const QString deviceA = QStringLiteral("refresh-token-device-a");
const QString deviceB = QStringLiteral("refresh-token-device-b");
// The path init() registers the counting handler under. Faults are queued and journal entries
// looked up with this same string.
const QString commitPath = QStringLiteral("/api/test/commit");

// What is left of one request once its reply object is gone. A request that got no HTTP answer has
// status 0 and the reason in error; sslErrors is filled as well when certificate verification
// objected.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    QList<QSslError> sslErrors;

    // An empty or non-JSON body gives an empty object, so a key looked up in it reads as undefined
    // or as an empty string and the comparison in the test fails without a crash.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString code() const { return json().value(QStringLiteral("code")).toString(); }
};

// The order name, host, port matters: guardChecksBearerTokenAndTenant_data() overwrites entries by
// index 0, 1 and 2. QByteArray::number writes the port without padding, which is the form the
// guard accepts.
HeaderList tenantHeaders(const ErpSimTenant& tenant)
{
    return {{"X-Tenant-Database-Name", tenant.databaseName.toUtf8()},
            {"X-Tenant-Database-Host", tenant.databaseHost.toUtf8()},
            {"X-Tenant-Database-Port", QByteArray::number(tenant.databasePort)}};
}

HeaderList bearer(const QString& token)
{
    return {{"Authorization", "Bearer " + token.toUtf8()}};
}

// Works on a copy of the default configuration, so the added authority holds for the returned
// value and does not leak into tlsFailsWithoutTheSimulatorCa(), which relies on the defaults
// lacking it.
QSslConfiguration trusting(const QSslCertificate& authority)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    trustCertificateAuthority(tls, authority);
    return tls;
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A plain client over QNetworkAccessManager, the way the terminal talks to the ERP.
class Client {
public:
    Client(QUrl baseUrl, QSslConfiguration tls) : baseUrl_(std::move(baseUrl)), tls_(std::move(tls)) {}

    // waitFor() runs an event loop until the coroutine ends. The fixture's simulator lives in the
    // same thread and answers from that loop; a plain blocking wait here would starve it. A
    // timeout of 0 means none is set.
    Answer send(const QByteArray& method, const QString& path, const HeaderList& headers = {},
                const QByteArray& body = {}, std::chrono::milliseconds timeout = 0ms)
    {
        return QCoro::waitFor(sendAsync(method, path, headers, body, timeout));
    }

private:
    // The parameters are taken by value because the coroutine is suspended at co_await and its
    // frame has to own what it still uses afterwards.
    QCoro::Task<Answer> sendAsync(QByteArray method, QString path, HeaderList headers, QByteArray body,
                                  std::chrono::milliseconds timeout)
    {
        QUrl url = baseUrl_;
        // setPath() would encode a question mark as part of the path, so the query is split off
        // first. "/x?attempt=1" has its mark at 2, giving "/x" and "attempt=1". Without a mark the
        // index is -1, and left(-1) returns the whole string.
        const qsizetype question = path.indexOf(u'?');
        url.setPath(path.left(question));
        if (question >= 0) url.setQuery(path.mid(question + 1));
        QNetworkRequest request(url);
        request.setSslConfiguration(tls_);
        // Set before the caller's headers, so a Content-Type among those would replace it.
        // setRawHeader() likewise keeps just the last value when the list holds a name twice.
        if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        if (timeout > 0ms) request.setTransferTimeout(static_cast<int>(timeout.count()));

        std::unique_ptr<QNetworkReply> reply(network_.sendCustomRequest(request, method, body));
        Answer answer;
        // The reply offers no getter for its SSL errors, so they are collected from the signal,
        // connected before the wait begins. Nothing here calls ignoreSslErrors(), so a certificate
        // that fails verification still ends the request.
        QObject::connect(reply.get(), &QNetworkReply::sslErrors,
                         [&answer](const QList<QSslError>& errors) { answer.sslErrors = errors; });
        co_await qCoro(reply.get()).waitForFinished();
        answer.error = reply->error();
        // Without an HTTP answer the attribute is an invalid QVariant, and toInt() turns that into
        // the 0 that Answer::status documents.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A request that failed can leave the reply closed, and reading a closed device only
        // produces a warning; body then stays empty.
        if (reply->isOpen()) answer.body = reply->readAll();
        co_return answer;
    }

    QUrl baseUrl_;
    QSslConfiguration tls_;
    // Kept for the client's lifetime, so that consecutive requests can reuse a connection.
    QNetworkAccessManager network_;
};

// Writes one HTTP request and blocks until its whole answer (headers and Content-Length body) is read.
QByteArray exchange(QSslSocket& socket, const QByteArray& request)
{
    socket.write(request);
    QByteArray received;
    for (;;) {
        // Searched again from the start after each read, since the blank line that ends the
        // headers may arrive split over two reads.
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            // Lower-casing keeps the length, so a position found in the copy is valid in the
            // original. The 15 is the length of "content-length:". With "Content-Length: 27" the
            // number parsed is 27, and the answer is complete at headerEnd + 4 + 27 bytes, the 4
            // being the blank line's "\r\n\r\n".
            const qsizetype lengthAt = received.toLower().indexOf("content-length:");
            const qsizetype lineEnd = received.indexOf("\r\n", lengthAt);
            const qsizetype length = received.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
            if (lengthAt >= 0 && received.size() >= headerEnd + 4 + length) return received;
        }
        // Ten seconds without new data ends the wait and returns whatever came. The caller's check
        // of the status line then reports it. An answer without a Content-Length header also ends
        // here, as its end cannot be computed.
        if (!socket.waitForReadyRead(10000)) return received;
        received += socket.readAll();
    }
}

} // namespace

// Lets a fault be a test data column and be read back with QFETCH. The macro has to stand at
// global scope, hence the fully qualified name and its place outside the unnamed namespace.
Q_DECLARE_METATYPE(valtora::erpsim::ErpSimFault)

class TestErpSimulator : public QObject {
    Q_OBJECT

    std::unique_ptr<ErpSimulator> sim;
    // Bound to the address and certificate authority of the current simulator, so it is rebuilt
    // together with it.
    std::unique_ptr<Client> client;
    int commits = 0; // runs of the handler of POST /api/test/commit

    // Signs in through the real endpoint, so each call adds a journal entry and, when it succeeds,
    // issues a token; tests that compare journal sizes or token ids must count it. A refusal is
    // logged and yields an empty token, and the test then fails at the request that uses it.
    QString refresh(const QString& refreshToken)
    {
        const Answer answer = client->send("POST", routes::sessionRefresh, {}, json({{"refreshToken", refreshToken}}));
        if (answer.status != 200) qWarning("refresh answered %d", answer.status);
        return answer.json().value(QStringLiteral("accessToken")).toString();
    }

    // Headers of a well-behaved device A request with a fresh token.
    HeaderList signedInAsA() { return bearer(refresh(deviceA)) + tenantHeaders(tenantA); }

private slots:
    // Qt Test calls this before each data row too, so journal, queued faults, tokens and counter
    // start from nothing and token ids start at 1 again.
    void init()
    {
        sim = std::make_unique<ErpSimulator>();
        QVERIFY(sim->listen());
        sim->state().addDevice(deviceA, tenantA);
        sim->state().addDevice(deviceB, tenantB);
        // An endpoint with an effect the tests can count, standing for the ERP's posting endpoints.
        commits = 0;
        // The number in the answer is the counter after this run, so the first posting of a test
        // gives INV-1. The handler needs a device session, and a request refused by the guard
        // leaves the counter alone.
        sim->route(Method::Post, commitPath, Access::deviceSession, [this](const ErpSimRequest&) {
            ++commits;
            return ErpSimResponse::json(200,
                                        {{"success", true}, {"documentNumber", QStringLiteral("INV-%1").arg(commits)}});
        });
        // Built last because it takes the address and authority of a simulator that is already
        // listening.
        client = std::make_unique<Client>(sim->baseUrl(), trusting(sim->caCertificate()));
    }

    void cleanup()
    {
        // The client goes first so that its connections are closed while the server they lead to
        // still exists.
        client.reset();
        sim.reset();
    }

    // ---- device session ----

    void refreshIssuesAnAccessTokenWithItsUtcExpiry()
    {
        // A fixed clock makes the expiry exact: 10:00:00 plus 600 seconds is 10:10:00.000Z. The
        // simulator keeps using this clock, so the token is still valid for the ping below
        // whatever the machine's date is.
        sim->state().setClock([] { return QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC); });
        sim->state().setAccessTokenLifetime(600s);

        const Answer answer = client->send("POST", routes::sessionRefresh, {}, json({{"refreshToken", deviceA}}));

        QCOMPARE(answer.status, 200);
        const QJsonObject body = answer.json();
        QCOMPARE(body.value("success"), QJsonValue(true));
        QVERIFY(!body.value("accessToken").toString().isEmpty());
        QCOMPARE(body.value("accessTokenExpiresUtc").toString(), QStringLiteral("2025-03-01T10:10:00.000Z"));
        const QString token = body.value("accessToken").toString();
        // An issued token counts for something only if the guard takes it, so it is used once.
        QCOMPARE(client->send("GET", routes::ping, bearer(token) + tenantHeaders(tenantA)).status, 200);
    }

    void refreshRefusesWhatItCannotAccept_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("revokeDeviceA");
        QTest::addColumn<int>("status");

        // The status separates two kinds of refusal: 401 for a token that is present but not
        // valid, 400 for a request that carries no usable token because it is empty, missing or
        // not in a JSON body.
        QTest::newRow("unknown refresh token") << json({{"refreshToken", "never-issued"}}) << false << 401;
        QTest::newRow("revoked refresh token") << json({{"refreshToken", deviceA}}) << true << 401;
        QTest::newRow("empty refresh token") << json({{"refreshToken", ""}}) << false << 400;
        QTest::newRow("refresh token missing") << json({{"token", deviceA}}) << false << 400;
        QTest::newRow("body not JSON") << QByteArray("refreshToken=x") << false << 400;
    }

    void refreshRefusesWhatItCannotAccept()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, revokeDeviceA);
        QFETCH(int, status);
        // Has to come before the request: the row shows that a token registered in init() stops
        // working once revoked.
        if (revokeDeviceA) sim->state().revokeRefreshToken(deviceA);

        const Answer answer = client->send("POST", routes::sessionRefresh, {}, body);

        QCOMPARE(answer.status, status);
        QCOMPARE(answer.json().value("success"), QJsonValue(false));
        QVERIFY(!answer.json().contains("accessToken"));
        // A refusal must have no side effect either: no token was issued that the answer merely
        // failed to mention.
        QCOMPARE(sim->state().issuedAccessTokenCount(), 0);
    }

    // ---- the common guard ----

    void guardChecksBearerTokenAndTenant_data()
    {
        QTest::addColumn<QString>("tokenOf");  // "A", "B", "expired A", "forged" or "" (no Authorization)
        QTest::addColumn<HeaderList>("extra"); // tenant headers and any odd Authorization
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        const HeaderList a = tenantHeaders(tenantA);
        // Each copy is wrong in exactly one field, so a guard that skipped one comparison would
        // let that row through with 200. Port 5433 belongs to neither tenant.
        HeaderList otherName = a, otherHost = a, otherPort = a, paddedPort = a;
        otherName[0].second = "valtora_branch_b";
        otherHost[1].second = "db-b.internal";
        otherPort[2].second = "5433";
        // The same number in another spelling. A guard that parsed the header as an integer would
        // accept it, while the expected 401 demands the exact decimal text.
        paddedPort[2].second = "05432";

        QTest::newRow("token and tenant of the device") << "A" << a << 200 << QString();
        QTest::newRow("no Authorization") << "" << a << 401 << "AUTH_INVALID";
        QTest::newRow("token never issued") << "forged" << a << 401 << "AUTH_INVALID";
        QTest::newRow("expired token") << "expired A" << a << 401 << "AUTH_EXPIRED";
        // The header travels in the extra column because an empty tokenOf adds no Authorization of
        // its own.
        QTest::newRow("Basic instead of Bearer")
            << "" << (a + HeaderList{{"Authorization", "Basic dXNlcjpwdw=="}}) << 401 << "AUTH_INVALID";
        QTest::newRow("no tenant headers") << "A" << HeaderList{} << 401 << "AUTH_INVALID";
        QTest::newRow("other database name") << "A" << otherName << 401 << "AUTH_INVALID";
        QTest::newRow("other database host") << "A" << otherHost << 401 << "AUTH_INVALID";
        QTest::newRow("other database port") << "A" << otherPort << 401 << "AUTH_INVALID";
        QTest::newRow("port not plain decimal") << "A" << paddedPort << 401 << "AUTH_INVALID";
        // Both halves are valid by themselves. The row is refused because a token is tied to the
        // tenant of the device it was issued to.
        QTest::newRow("token of device B with tenant of A") << "B" << a << 401 << "AUTH_INVALID";
    }

    void guardChecksBearerTokenAndTenant()
    {
        QFETCH(QString, tokenOf);
        QFETCH(HeaderList, extra);
        QFETCH(int, status);
        QFETCH(QString, code);

        HeaderList headers = extra;
        // The data function runs before init() and has no simulator to ask for a token, so a row
        // just names the kind it wants and the token is fetched here.
        if (tokenOf == "A") headers += bearer(refresh(deviceA));
        if (tokenOf == "B") headers += bearer(refresh(deviceB));
        if (tokenOf == "forged") headers += bearer(QStringLiteral("not-a-token-of-the-erp"));
        if (tokenOf == "expired A") {
            headers += bearer(refresh(deviceA));
            // Follows the refresh because it has to act on a token already issued. The guard still
            // recognises such a token, which is why it answers AUTH_EXPIRED where a forged one
            // gets AUTH_INVALID.
            sim->state().expireAccessTokens();
        }

        const Answer answer = client->send("GET", routes::ping, headers);

        QCOMPARE(answer.status, status);
        QCOMPARE(answer.json().value("success"), QJsonValue(status == 200));
        // An empty code column marks the accepted row, which has no error code to compare.
        if (!code.isEmpty()) QCOMPARE(answer.code(), code);
    }

    void echoAnswersTheBodyAndTheTenantHeadersItSaw()
    {
        // Mixes a string, an integer, a fraction and an array, so a body rebuilt with changed
        // types or order would not compare equal.
        const QJsonObject sent{{"invoice", "INV0010102Z000001"}, {"lines", QJsonArray{1, 2.5, "three"}}};

        const Answer answer = client->send("POST", routes::echo, signedInAsA(), json(sent));

        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json().value("echo").toObject(), sent);
        const QJsonObject seen = answer.json().value("tenantHeaders").toObject();
        QCOMPARE(seen.value("X-Tenant-Database-Name").toString(), tenantA.databaseName);
        QCOMPARE(seen.value("X-Tenant-Database-Host").toString(), tenantA.databaseHost);
        // The port comes back as a string, since the endpoint reports the header text it received.
        QCOMPARE(seen.value("X-Tenant-Database-Port").toString(), QStringLiteral("5432"));
    }

    // ---- routing ----

    void unknownEndpointsAnswerJsonErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");

        // A path nobody registered gives 404. A path registered for another method gives 405, and
        // in both cases the body is still JSON with success false.
        QTest::newRow("no such path") << QByteArray("GET") << "/api/nothing-here" << 404;
        QTest::newRow("known path, other method") << QByteArray("POST") << QString(routes::ping) << 405;
    }

    void unknownEndpointsAnswerJsonErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);

        const Answer answer = client->send(method, path, signedInAsA(), "{}");

        QCOMPARE(answer.status, status);
        QCOMPARE(answer.json().value("success"), QJsonValue(false));
    }

    void laterEndpointsGetPathParametersAndLiteralSegmentsWin()
    {
        // Builds a handler that reports which route ran. The name is captured by value because the
        // argument is gone by the time a request arrives. A request without a device session would
        // report token id 0.
        const auto answerWith = [](const QString& what) {
            return [what](const ErpSimRequest& request) {
                return ErpSimResponse::json(200, {{"what", what},
                                                  {"id", request.pathParameters.value("id")},
                                                  {"tokenId", request.caller ? request.caller->accessTokenId : 0}});
            };
        };
        sim->route(Method::Get, "/api/test/items/{id}", Access::deviceSession, answerWith("item"));
        // Registered after the pattern that also matches this path, and with a different answer,
        // so the test shows that the literal segment wins by rule and not by being first.
        sim->route(Method::Get, "/api/test/items/new", Access::deviceSession, answerWith("form"));
        const HeaderList headers = signedInAsA();

        const QJsonObject item = client->send("GET", "/api/test/items/42", headers).json();
        const QJsonObject form = client->send("GET", "/api/test/items/new", headers).json();

        QCOMPARE(item.value("what").toString(), QStringLiteral("item"));
        QCOMPARE(item.value("id").toString(), QStringLiteral("42"));
        // The first token this simulator issued, fetched by signedInAsA() above.
        QCOMPARE(item.value("tokenId").toInt(), 1);
        QCOMPARE(form.value("what").toString(), QStringLiteral("form"));
        // The same method and path cannot be registered twice, even with another access level, and
        // a brace that is never closed is refused as well. Both throw at registration, before any
        // request could meet them.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sim->route(Method::Get, "/api/test/items/new",
                                                                   Access::anonymous, answerWith("again")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 sim->route(Method::Get, "/api/test/{broken", Access::anonymous, answerWith("x")));
    }

    // ---- scripted faults ----

    void scriptedAnswerReplacesOneAnswer_data()
    {
        QTest::addColumn<ErpSimFault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        // A fault built from a bare status is expected to carry no code, so the column is empty;
        // the last row shows that a complete error answer is passed on with its code.
        QTest::newRow("401 once") << ErpSimFault::respond(401) << 401 << QString();
        QTest::newRow("500") << ErpSimFault::respond(500) << 500 << QString();
        QTest::newRow("503 with a code") << ErpSimFault::respond(
                                                ErpSimResponse::error(503, "TRANSIENT_SERVER", "Maintenance."))
                                         << 503 << "TRANSIENT_SERVER";
    }

    void scriptedAnswerReplacesOneAnswer()
    {
        QFETCH(ErpSimFault, fault);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Signing in sends a request of its own, so it is done before the two postings that are
        // compared.
        const HeaderList headers = signedInAsA();
        sim->faults().push(Method::Post, commitPath, fault);

        // Two identical requests: the first uses up the fault, the second reaches the handler.
        // That gives the scripted status, then 200, and a counter of 1.
        const Answer scripted = client->send("POST", commitPath, headers, "{}");
        const Answer next = client->send("POST", commitPath, headers, "{}");

        QCOMPARE(scripted.status, status);
        QCOMPARE(scripted.json().value("success"), QJsonValue(false));
        QCOMPARE(scripted.code(), code);
        QCOMPARE(next.status, 200);
        QCOMPARE(commits, 1); // the scripted answer did not post anything
    }

    void faultsAreQueuedPerEndpointFirstInFirstOut()
    {
        const HeaderList headers = signedInAsA();
        sim->faults().push(Method::Post, routes::echo, ErpSimFault::respond(500));
        sim->faults().push(Method::Post, routes::echo, ErpSimFault::respond(401));
        sim->faults().push(Method::Get, routes::ping, ErpSimFault::respond(503));
        // Counts both queues together: two faults for the echo endpoint and one for ping.
        QCOMPARE(sim->faults().pending(), 3);

        // The calls alternate between the endpoints on purpose. Echo takes 500, then 401, then is
        // served normally; ping takes 503, then is served normally. A single shared queue would
        // have handed ping the 401.
        QList<int> statuses;
        statuses << client->send("POST", routes::echo, headers, "{}").status;
        statuses << client->send("GET", routes::ping, headers).status;
        statuses << client->send("POST", routes::echo, headers, "{}").status;
        statuses << client->send("POST", routes::echo, headers, "{}").status;
        statuses << client->send("GET", routes::ping, headers).status;

        // The extra parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(statuses, (QList<int>{500, 503, 401, 200, 200}));
        QCOMPARE(sim->faults().pending(), 0);
    }

    void faultQueuedOnAPatternHitsTheNextMatchingPath()
    {
        sim->route(Method::Get, "/api/test/items/{id}", Access::deviceSession, [](const ErpSimRequest&) {
            return ErpSimResponse::json(200, {{"success", true}});
        });
        const HeaderList headers = signedInAsA();
        // The fault is queued under the pattern as registered, not under a concrete path. Item 7
        // matches it first and uses it up, so item 8 gets the normal answer.
        sim->faults().push(Method::Get, "/api/test/items/{id}", ErpSimFault::respond(500));

        QCOMPARE(client->send("GET", "/api/test/items/7", headers).status, 500);
        QCOMPARE(client->send("GET", "/api/test/items/8", headers).status, 200);
    }

    void delayedAnswerStillArrives()
    {
        const HeaderList headers = signedInAsA();
        sim->faults().push(Method::Post, commitPath, ErpSimFault::delayBy(50ms));

        const Answer answer = client->send("POST", commitPath, headers, "{}");

        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json().value("documentNumber").toString(), QStringLiteral("INV-1"));
        // The sign-in was journalled under its own path, so the first entry found for this path is
        // the posting itself.
        const ErpSimJournalEntry entry = sim->journal().entries(Method::Post, commitPath).constFirst();
        QVERIFY(entry.fault == ErpSimFault::Kind::delay);
        QCOMPARE(entry.outcome, ErpSimJournalEntry::Outcome::answered);
    }

    // The client gives up; the slow server still posts, and its answer goes nowhere.
    void delayBeyondTheClientTimeoutStillPosts()
    {
        const HeaderList headers = signedInAsA();
        // The delay is far longer than the client's 500 ms limit, leaving a clear gap in which the
        // client has given up and the server has not yet acted.
        sim->faults().push(Method::Post, commitPath, ErpSimFault::delayBy(2000ms));

        const Answer answer = client->send("POST", commitPath, headers, "{}", 500ms);

        QCOMPARE(answer.status, 0);
        QCOMPARE(answer.error, QNetworkReply::OperationCanceledError);
        // Still 0 just after the client gave up, so the handler runs after the delay and not
        // before it. The next line keeps the event loop turning until the posting happens.
        QCOMPARE(commits, 0);
        QTRY_COMPARE_WITH_TIMEOUT(commits, 1, 10000);
        const ErpSimJournalEntry entry = sim->journal().entries(Method::Post, commitPath).constFirst();
        QCOMPARE(entry.outcome, ErpSimJournalEntry::Outcome::dropped);
        // The journal keeps the status of the answer the handler produced, even though the outcome
        // says it was not delivered.
        QCOMPARE(entry.status, 200);
    }

    // Checked on the wire with a bare socket: QNetworkAccessManager resends a POST whose connection
    // closed before any answer on its own, which would hide what the simulator did.
    void droppedConnectionsCarryNoAnswer_data()
    {
        QTest::addColumn<ErpSimFault>("fault");
        QTest::addColumn<int>("commitsAfterDrop");
        QTest::addColumn<int>("journalledStatus");

        // The two faults look the same to the client. The difference is on the server: the first
        // never runs the handler and journals status 0, the second runs it once and journals the
        // 200 that was lost.
        QTest::newRow("close without answer") << ErpSimFault::closeWithoutAnswer() << 0 << 0;
        QTest::newRow("commit then drop") << ErpSimFault::commitThenDrop() << 1 << 200;
    }

    void droppedConnectionsCarryNoAnswer()
    {
        QFETCH(ErpSimFault, fault);
        QFETCH(int, commitsAfterDrop);
        QFETCH(int, journalledStatus);
        const HeaderList headers = signedInAsA();
        sim->faults().push(Method::Post, commitPath, fault);

        QByteArray request = "POST " + commitPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers)
            request += name + ": " + value + "\r\n";
        // Content-Length has to match the two bytes of "{}", or the server would wait for more or
        // cut the body short.
        request += "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
        QSslSocket socket;
        socket.setSslConfiguration(trusting(sim->caCertificate()));
        // The spies exist before the connection starts, so neither signal can be missed. Their
        // wait() also runs the event loop, which the simulator in this thread needs for the
        // handshake; the socket's own blocking waits would stall it.
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        QSignalSpy disconnected(&socket, &QSslSocket::disconnected);
        socket.connectToHostEncrypted("127.0.0.1", sim->port());
        QVERIFY(encrypted.wait(10000));
        socket.write(request);
        QVERIFY(disconnected.wait(10000));

        // Not even a status line may have been sent before the connection closed.
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(commits, commitsAfterDrop);
        const ErpSimJournalEntry entry = sim->journal().entries(Method::Post, commitPath).constFirst();
        QCOMPARE(entry.outcome, ErpSimJournalEntry::Outcome::dropped);
        QCOMPARE(entry.status, journalledStatus);
        // The fault was used up: the next request is answered as usual.
        QCOMPARE(client->send("POST", commitPath, headers, "{}").status, 200);
        // Counted from the row's own value: 0 + 1 after a close without an answer, 1 + 1 after a
        // commit whose answer was dropped.
        QCOMPARE(commits, commitsAfterDrop + 1);
    }

    void duplicateSuccessAnswersWithoutPostingAgain()
    {
        const HeaderList headers = signedInAsA();
        sim->faults().push(Method::Post, commitPath,
                           ErpSimFault::duplicateSuccess({{"documentNumber", "INV0010102Z000007"}}));

        const Answer answer = client->send("POST", commitPath, headers, "{}");

        // The status is that of a conflict while the body says success, so a client has to read
        // the body to tell a repeated posting from a real conflict. The number given to the fault
        // appears beside the standard fields, and the counter stays at 0 because the handler is
        // skipped.
        QCOMPARE(answer.status, 409);
        QCOMPARE(answer.error, QNetworkReply::ContentConflictError);
        const QJsonObject body = answer.json();
        QCOMPARE(body.value("success"), QJsonValue(true));
        QCOMPARE(body.value("code").toString(), QStringLiteral("DUPLICATE_SUCCESS"));
        QVERIFY(!body.value("message").toString().isEmpty());
        QCOMPARE(body.value("documentNumber").toString(), QStringLiteral("INV0010102Z000007"));
        QCOMPARE(commits, 0);
    }

    void duplicateSuccessStillNeedsTheDeviceSession()
    {
        // The tenant headers are right but there is no bearer token. The guard's 401 wins over the
        // queued fault, so a scripted success cannot hide a missing sign-in.
        sim->faults().push(Method::Post, commitPath, ErpSimFault::duplicateSuccess());

        const Answer answer = client->send("POST", commitPath, tenantHeaders(tenantA), "{}");

        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.code(), QStringLiteral("AUTH_INVALID"));
    }

    // ---- journal ----

    void journalCountsRequestsAndKeepsNoBearerToken()
    {
        const QString token = refresh(deviceA);
        const HeaderList headers = bearer(token) + tenantHeaders(tenantA);
        for (int i = 0; i < 3; ++i)
            client->send("GET", routes::ping + QStringLiteral("?attempt=") + QString::number(i), headers);
        // Sent without a token on purpose: a refused request must be journalled too, with its
        // body.
        client->send("POST", routes::echo, tenantHeaders(tenantA), json({{"amount", "12.50"}}));

        const ErpSimJournal& journal = sim->journal();
        // One sign-in, three pings and one echo. The pings are counted under the bare path, so the
        // query is not part of what is matched.
        QCOMPARE(journal.size(), 5);
        QCOMPARE(journal.count(Method::Post, routes::sessionRefresh), 1);
        QCOMPARE(journal.count(Method::Get, routes::ping), 3);

        const QList<ErpSimJournalEntry> entries = journal.entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Compared with the first entry's number, so the test needs the sequence to have no
            // gaps but does not fix where it starts.
            QCOMPARE(entries[i].sequence, entries.constFirst().sequence + i);
            // The token must not survive under its own header or inside the value of another one.
            // What the journal keeps instead is whether the header was present and the id of the
            // token.
            QVERIFY(!entries[i].hasHeader("Authorization"));
            for (const auto& header : entries[i].headers)
                QVERIFY(!header.second.contains(token.toUtf8()));
        }
        const ErpSimJournalEntry& refreshEntry = entries[0];
        QVERIFY(!refreshEntry.authorizationPresent);
        QVERIFY(!refreshEntry.hasHeader("X-Tenant-Database-Name"));
        QCOMPARE(refreshEntry.status, 200);

        // Index 0 is the sign-in and 1 to 3 are the pings with attempt 0 to 2, so this entry is
        // attempt 1.
        const ErpSimJournalEntry& ping = entries[2];
        QVERIFY(ping.authorizationPresent);
        QCOMPARE(ping.accessTokenId, 1);
        QCOMPARE(ping.query, QStringLiteral("attempt=1"));
        QCOMPARE(ping.header("X-Tenant-Database-Port"), QByteArray("5432"));
        QCOMPARE(ping.outcome, ErpSimJournalEntry::Outcome::answered);

        const ErpSimJournalEntry& echo = entries[4];
        QVERIFY(!echo.authorizationPresent);
        QCOMPARE(echo.accessTokenId, 0);
        QCOMPARE(echo.status, 401);
        QCOMPARE(QJsonDocument::fromJson(echo.body).object().value("amount").toString(), QStringLiteral("12.50"));
    }

    // ---- TLS ----

    void tlsVerifiesAgainstTheSimulatorCa_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("fromPemFile");

        // The client verifies the host name it connected to, so the simulator's certificate has to
        // be valid for both the address and the name.
        QTest::newRow("127.0.0.1, CA in memory") << "127.0.0.1" << false;
        QTest::newRow("localhost, CA in memory") << "localhost" << false;
        QTest::newRow("127.0.0.1, CA from PEM file") << "127.0.0.1" << true;
    }

    void tlsVerifiesAgainstTheSimulatorCa()
    {
        QFETCH(QString, host);
        QFETCH(bool, fromPemFile);
        QUrl url = sim->baseUrl();
        url.setHost(host);
        QSslConfiguration tls = trusting(sim->caCertificate());
        if (fromPemFile) {
            // The directory is deleted at the end of this block, before the request is sent, so
            // the configuration must hold the certificate itself and not depend on the file.
            QTemporaryDir dir;
            const QString pem = dir.filePath("erp-sim-ca.pem");
            QFile file(pem);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sim->caCertificate().toPem());
            file.close();
            // Starts again from the defaults; otherwise the authority added from memory above
            // would let the request succeed even if the file had not been loaded.
            tls = QSslConfiguration::defaultConfiguration();
            // A missing file is reported by the return value, and the same configuration can still
            // be given a good file afterwards.
            QVERIFY(!trustCertificateAuthorityFile(tls, dir.filePath("missing.pem")));
            QVERIFY(trustCertificateAuthorityFile(tls, pem));
        }
        Client client(url, tls);

        const Answer answer = client.send("POST", routes::sessionRefresh, {}, json({{"refreshToken", deviceA}}));

        // value(0) returns a default error when the list is empty, so building the message does
        // not read past the end.
        QVERIFY2(answer.sslErrors.isEmpty(), qPrintable(answer.sslErrors.value(0).errorString()));
        QCOMPARE(answer.status, 200);
    }

    void tlsFailsWithoutTheSimulatorCa()
    {
        Client untrusting(sim->baseUrl(), QSslConfiguration::defaultConfiguration());

        const Answer answer = untrusting.send("POST", routes::sessionRefresh, {}, json({{"refreshToken", deviceA}}));

        QCOMPARE(answer.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(answer.status, 0);
        QVERIFY(!answer.sslErrors.isEmpty());
        // The handshake fails before any HTTP is sent, so the server has neither a request to
        // journal nor a token to issue.
        QCOMPARE(sim->journal().size(), 0);
        QCOMPARE(sim->state().issuedAccessTokenCount(), 0);
    }

    // ---- own thread ----

    // The main thread blocks on a synchronous socket; only a simulator in its own thread answers.
    void simulatorThreadServesWhileTheCallerBlocks()
    {
        ErpSimulatorThread threaded;
        threaded.state().addDevice(deviceA, tenantA);
        QVERIFY(threaded.start());
        int pings = 0;
        threaded.run([&pings](ErpSimulator& simulator) {
            // Open to anonymous callers, so the hand-written request below needs neither token nor
            // tenant headers.
            simulator.route(Method::Get, "/api/test/thread", Access::anonymous, [&pings](const ErpSimRequest&) {
                ++pings;
                return ErpSimResponse::json(200, {{"success", true}});
            });
        });

        QSslSocket socket;
        socket.setSslConfiguration(trusting(threaded.caCertificate()));
        socket.connectToHostEncrypted("127.0.0.1", threaded.baseUrl().port());
        // The waits on this socket do not run the main event loop, yet each has a limit, so a
        // simulator that did not answer fails the test and does not hang it.
        QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));
        const QByteArray body = json({{"refreshToken", deviceA}});
        // Both requests go over one connection. exchange() reads the first answer to its end,
        // otherwise its remainder would turn up at the front of the second one.
        const QByteArray refreshAnswer = exchange(socket, "POST " + QString(routes::sessionRefresh).toUtf8() +
                                                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                              "Content-Type: application/json\r\nContent-Length: " +
                                                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const QByteArray threadAnswer =
            exchange(socket, "GET /api/test/thread HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");

        QVERIFY2(refreshAnswer.startsWith("HTTP/1.1 200 OK"), refreshAnswer.constData());
        QVERIFY(refreshAnswer.contains("\"accessToken\""));
        QVERIFY2(threadAnswer.startsWith("HTTP/1.1 200 OK"), threadAnswer.constData());
        QCOMPARE(threaded.journal().size(), 2);
        QCOMPARE(threaded.state().issuedAccessTokenCount(), 1);
        QCOMPARE(pings, 1);
    }

    void postedLaybyIsDatedWhenTheErpPostsItAndItsPaymentsKeepTheCustomer()
    {
        ErpSimSyncTables tables;
        const QJsonObject payload{
            {QStringLiteral("type"), QStringLiteral("LBY")},
            {QStringLiteral("status"), QStringLiteral("E")},
            {QStringLiteral("customer_id"), 4},
            {QStringLiteral("shift_no"), QStringLiteral("SFT1")},
            {QStringLiteral("terminal_no"), 1},
            {QStringLiteral("total_at"), 479.99},
            {QStringLiteral("payments"), QJsonArray{QJsonObject{{QStringLiteral("amount"), 100},
                                                                {QStringLiteral("pay_type"), QStringLiteral("CA")}}}}};
        // Given as local time but passed on in UTC. The booked date is expected to read 09:30
        // again, so the posting has to convert back to local time, and the test gives the same
        // result in any time zone.
        const QDateTime postedAt(QDate(2027, 3, 1), QTime(9, 30), Qt::LocalTime);
        // The 3 passed here reappears in the document number, followed by a counter that starts at
        // 00001 in these empty tables.
        const QString number = postLaybyInvoice(
            QJsonObject{{QStringLiteral("recordGuid"), QStringLiteral("lay-1")}, {QStringLiteral("payload"), payload}},
            3, postedAt.toUTC(), 90011, tables);
        QCOMPARE(number, QStringLiteral("LB3-00001"));

        const QList<ErpSimSyncRow> headers = tables.rows(QStringLiteral("invoice_header"));
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers[0].payload.value(QStringLiteral("date")).toString(), QStringLiteral("2027-03-01 09:30:00"));
        const QList<ErpSimSyncRow> payments = tables.rows(QStringLiteral("invoice_payment"));
        QCOMPARE(payments.size(), 1);
        // The payment sent holds just an amount and a pay type. Its date, customer and shift have
        // to be filled in from the layby when it is posted.
        const QJsonObject paid = payments[0].payload;
        QCOMPARE(paid.value(QStringLiteral("invoice_payment_no")).toString(), QStringLiteral("LB3-00001-P1"));
        QCOMPARE(paid.value(QStringLiteral("date")).toString(), QStringLiteral("2027-03-01 09:30:00"));
        QCOMPARE(paid.value(QStringLiteral("customer_id")).toInt(), 4);
        QCOMPARE(paid.value(QStringLiteral("shift_no")).toString(), QStringLiteral("SFT1"));

        // A date the terminal sent is kept.
        QJsonObject dated = payload;
        // Changes a copy that differs from the first layby in its date, and posts it under another
        // record guid so that find() below can tell the two apart.
        dated.insert(QStringLiteral("date"), QStringLiteral("2027-02-27 16:00:00"));
        postLaybyInvoice(
            QJsonObject{{QStringLiteral("recordGuid"), QStringLiteral("lay-2")}, {QStringLiteral("payload"), dated}}, 3,
            postedAt.toUTC(), 90012, tables);
        QCOMPARE(tables.find(QStringLiteral("invoice_header"), QStringLiteral("lay-2"))
                     ->payload.value(QStringLiteral("date"))
                     .toString(),
                 QStringLiteral("2027-02-27 16:00:00"));
    }
};

// Runs the tests with a core application and no GUI, which is enough for the event loop that
// sockets and timers need.
QTEST_GUILESS_MAIN(TestErpSimulator)
#include "tst_erp_simulator.moc"
