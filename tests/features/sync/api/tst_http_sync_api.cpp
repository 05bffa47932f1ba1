// The synchronisation API client against erp-sim over real TLS: what each request looks like on
// the wire, which answers it accepts and which it refuses with which text, how failed exchanges
// reach the caller, and the one log line per upload.

#include "sync_api_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using erpsim::ErpSimFault;
using Method = erpsim::Method;

namespace {

// The failure a task ends with, as "<type>: <text>", or "succeeded".
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // The awaited value is dropped, as the callers compare how the task ended and not what it
    // returned. Handlers are tried from top to bottom, so the three sync error types stand before
    // std::exception. Anything else derived from it comes out as "other: ...", which shows up as a
    // readable mismatch in QCOMPARE.
    try {
        // A QCoro task can be moved but not copied, hence the std::move. The wait ends before
        // outcomeOf returns, so temporaries a caller passes in the same expression, such as
        // {invoiceItem()}, outlive the request.
        await(std::move(task));
    } catch (const SyncApiException& e) {
        return QStringLiteral("SyncApiException: ") + QString::fromUtf8(e.what());
    } catch (const SyncFormatError& e) {
        return QStringLiteral("SyncFormatError: ") + QString::fromUtf8(e.what());
    } catch (const SyncArgumentError& e) {
        return QStringLiteral("SyncArgumentError: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("succeeded");
}

// Builds a queued row with fixed bookkeeping values that the upload test looks for again in the
// request body: localId 41, INSERT, localVersion 2 and baseServerVersion 0. Change one of them
// here and the expectations in uploadSendsEveryItemInBatchOrderWithTheInvoiceMarker must follow.
SyncQueueItem queueItem(SyncProcedureCommand command, const std::string& table, const std::string& guid, Json payload)
{
    SyncQueueItem item;
    item.id = 1;
    item.command = command;
    item.tableName = table;
    item.localId = 41;
    item.recordGuid = guid;
    item.operation = SyncOperation::insert;
    item.payload = std::move(payload);
    item.localVersion = 2;
    item.baseServerVersion = 0;
    // The guid goes in twice and the closing "2" repeats localVersion as plain text, so it must be
    // edited together with item.localVersion. Two items with the same command, table and guid get
    // the same key, so a batch of distinct items needs distinct guids or tables.
    item.idempotencyKey = "device-7f3a:" + std::string(toWire(command)) + ":" + guid + ":" + table + ":" + guid + ":2";
    return item;
}

// The payload holds "pos" as the JSON boolean false, in third place. The upload test needs exactly
// that to see the value replaced by the text "true" without the key moving.
SyncQueueItem invoiceItem(const std::string& guid = "inv-guid-1")
{
    return queueItem(
        SyncProcedureCommand::postInvoice, "invoice_header", guid,
        Json{{"transaction_uuid", guid}, {"invoice_no", "INV0301Z000007"}, {"pos", false}, {"type", "INV"}});
}

// The payload has no "pos" key at all, so a marker found in the sent quotation can have come from
// nowhere but the client.
SyncQueueItem quotationItem()
{
    return queueItem(SyncProcedureCommand::postQuotation, "quotation_header", "qte-guid-1",
                     Json{{"transaction_uuid", "qte-guid-1"}, {"type", "QTE"}});
}

// A change that the client accepts as it stands. The check tests copy it and erase or overwrite
// one key, so that each row breaks one rule and the error text can be tied to it.
Json change(const std::string& table, const std::string& guid, Json payload = Json{{"id", 1}})
{
    // nlohmann reads a brace list made up of pairs that start with a string as an object. Where a
    // list is meant, the tests write Json::array, because a list of such pairs would otherwise
    // turn into an object.
    return Json{{"cursor", "7"},         {"tableName", table}, {"recordGuid", guid},
                {"operation", "UPDATE"}, {"payload", payload}, {"serverVersion", 3}};
}

// Runs the named endpoint with plain valid arguments.
QString callEndpoint(SyncApiWire& wire, const QString& endpoint)
{
    // Each branch awaits its task inside outcomeOf, so the answer to compare is a text even when
    // the call throws. Nothing is queued or registered here; a test that needs a certain answer
    // must arrange it on the wire first.
    HttpSyncApi& api = *wire.api;
    const SyncDeviceIdentity& id = wire.identity;
    if (endpoint == QLatin1String("register")) return outcomeOf(api.registerDevice(id));
    if (endpoint == QLatin1String("readiness")) return outcomeOf(api.readiness());
    if (endpoint == QLatin1String("upload")) return outcomeOf(api.upload(id, {invoiceItem()}));
    if (endpoint == QLatin1String("summary")) return outcomeOf(api.changeSummary(id));
    if (endpoint == QLatin1String("changes")) return outcomeOf(api.changes(id, "brand", "BOOTSTRAP"));
    if (endpoint == QLatin1String("branchHistory"))
        return outcomeOf(api.historyPage(id, HttpSyncApi::branchHistoryPath, "pay_out", "0"));
    if (endpoint == QLatin1String("invoiceHistory"))
        return outcomeOf(api.invoiceHistory(id, "invoice_header", "0", {"INV1"}));
    if (endpoint == QLatin1String("customers")) return outcomeOf(api.customers(id, 7, std::nullopt));
    if (endpoint == QLatin1String("bootstrap")) return outcomeOf(api.terminalBootstrap(id.deviceId));
    // Equal to no outcome the tests expect, so a misspelt endpoint name in a data row fails the
    // comparison instead of passing unnoticed.
    return QStringLiteral("unknown endpoint");
}

// Ties a name understood by callEndpoint to the method and route under which an answer has to be
// queued for that call.
struct Endpoint {
    const char* name;
    Method method;
    QString path;
};

// Each entry gives one "<name> list" row in everyAnswerMustBeAnObject. A new entry also needs a
// branch in callEndpoint, or its row ends with "unknown endpoint".
const std::vector<Endpoint> endpoints{
    {"register", Method::Post, erpsim::routes::registerDevice},
    {"readiness", Method::Get, erpsim::routes::syncReadiness},
    {"upload", Method::Post, erpsim::routes::syncUpload},
    {"summary", Method::Get, erpsim::routes::syncSummary},
    {"changes", Method::Get, erpsim::routes::syncChanges},
    {"branchHistory", Method::Get, erpsim::routes::syncBranchHistory},
    {"invoiceHistory", Method::Get, erpsim::routes::syncInvoiceHistory},
    {"customers", Method::Get, erpsim::routes::syncCustomers},
    {"bootstrap", Method::Get, erpsim::routes::syncTerminalBootstrap},
};

// Captures messages of every category, for the default upload log writer.
struct LogCapture {
    // The message handler belongs to the whole process, while the captured list is static and
    // outlives each instance. The list is therefore emptied before the handler goes in. A second
    // instance alive at the same time would wipe the lines of the first.
    LogCapture()
    {
        lines().clear();
        // The previous handler is kept for the destructor and is not called from handle, so
        // messages do not reach the usual output while a capture is alive.
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back on every way out of the test, including the early return of a
    // failed QCOMPARE.
    ~LogCapture() { qInstallMessageHandler(previous); }

    static QStringList& lines()
    {
        // Qt takes a plain function pointer as handler, with no room for an object, so the lines
        // live in a static list that handle can reach.
        static QStringList captured;
        return captured;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Stored as "category|message", so a test can select by category with an anchored pattern
        // and still search the text. The category pointer may be null, in which case the line
        // starts with the bar.
        lines().append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char('|') + message);
    }

    QtMessageHandler previous = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot named after a test with "_data" added
// supplies its rows. Each test builds its own SyncApiWire, once per row, so a row does not depend
// on what an earlier one queued.
class TestHttpSyncApi : public QObject {
    Q_OBJECT

private slots:
    // ---- Requests as the ERP receives them ----------------------------------------------------

    void registrationSendsTheIdentityAndTheInstallation()
    {
        // No answer is queued here: the simulator handles the registration itself, which lets the
        // last lines look up what it stored.
        SyncApiWire wire;
        QCOMPARE(outcomeOf(wire.api->registerDevice(wire.identity)), QStringLiteral("succeeded"));

        const auto entry = wire.last(Method::Post, erpsim::routes::registerDevice);
        const Json body = SyncApiWire::body(entry);
        // The list is compared in order, so a field that is added, dropped or moved fails here.
        // Json is ordered_json, which keeps the order of the received text; plain nlohmann::json
        // would sort the keys and hide a move.
        QCOMPARE(SyncApiWire::keys(body), (QStringList{"deviceId", "branchId", "terminalId", "deviceName", "platform",
                                                       "applicationVersion", "databaseVersion", "recoveryMode"}));
        QCOMPARE(dumped(body["deviceId"]), dumped(Json("device-7f3a")));
        QCOMPARE(dumped(body["branchId"]), dumped(Json(3)));
        QCOMPARE(dumped(body["terminalId"]), dumped(Json(12)));
        QCOMPARE(dumped(body["deviceName"]), dumped(Json("Valtora POS terminal 12")));
        QCOMPARE(dumped(body["platform"]), dumped(Json("linux")));
        QCOMPARE(dumped(body["applicationVersion"]), dumped(Json("1.0.0")));
        QCOMPARE(dumped(body["databaseVersion"]), dumped(Json(1)));
        QCOMPARE(dumped(body["recoveryMode"]), dumped(Json(false)));
        QVERIFY2(entry.authorizationPresent && entry.hasHeader("X-Tenant-Database-Name"),
                 "the request did not go through the shared, authenticated client");

        // Looks at the other end of the exchange: a well-formed body is not enough, the simulator
        // must also have filed the device under its id with the right terminal.
        const auto device = wire.sync().devices().device(QStringLiteral("device-7f3a"));
        QVERIFY(device.has_value());
        QCOMPARE(device->identity.terminalId, 12);
    }

    void uploadSendsEveryItemInBatchOrderWithTheInvoiceMarker()
    {
        SyncApiWire wire;
        // The simulator answers this upload itself, so the device is made known first. Tests that
        // queue their own upload answer, such as acknowledgementsAreReadLeniently, do without
        // this.
        wire.registerDevice();
        // The quotation goes first so that the two kinds can be told apart by position:
        // operations[0] must be the quotation and operations[1] the invoice. A client that sorted
        // or grouped the batch would fail the command checks below.
        const auto acknowledgements = await(wire.api->upload(wire.identity, {quotationItem(), invoiceItem()}));
        QCOMPARE(acknowledgements.size(), 2u);

        const Json body = SyncApiWire::body(wire.last(Method::Post, erpsim::routes::syncUpload));
        QCOMPARE(SyncApiWire::keys(body),
                 (QStringList{"deviceId", "branchId", "terminalId", "recoveryMode", "operations"}));
        QCOMPARE(dumped(body["recoveryMode"]), dumped(Json(false)));
        const Json& operations = body["operations"];
        QCOMPARE(operations.size(), 2u);
        QCOMPARE(SyncApiWire::keys(operations[1]),
                 (QStringList{"idempotencyKey", "command", "tableName", "localId", "recordGuid", "operation", "payload",
                              "localVersion", "baseServerVersion"}));
        QCOMPARE(dumped(operations[0]["command"]), dumped(Json("POST_QUOTATION")));
        // The marker belongs to invoices alone. Together with the invoice check further down, this
        // shows that it depends on the command and is not added to every payload.
        QVERIFY2(!operations[0]["payload"].contains("pos"), "a quotation was sent with the point-of-sale marker");
        const Json& invoice = operations[1];
        QCOMPARE(dumped(invoice["command"]), dumped(Json("POST_INVOICE")));
        QCOMPARE(dumped(invoice["localId"]), dumped(Json(41)));
        QCOMPARE(dumped(invoice["operation"]), dumped(Json("INSERT")));
        QCOMPARE(dumped(invoice["localVersion"]), dumped(Json(2)));
        QCOMPARE(dumped(invoice["baseServerVersion"]), dumped(Json(0)));
        // The marker is the text "true", in the place of the stored payload's own "pos".
        QCOMPARE(SyncApiWire::keys(invoice["payload"]), (QStringList{"transaction_uuid", "invoice_no", "pos", "type"}));
        QCOMPARE(dumped(invoice["payload"]["pos"]), dumped(Json("true")));
    }

    void readAndPageRequestsCarryTheirQueryInOrder_data()
    {
        // The "endpoint" column holds names for callEndpoint, apart from invoiceHistory,
        // customerById and customerSearch, for which the test makes the call itself because they
        // need other arguments.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // key=value&... as the ERP decodes it

        // An empty expectation means that readiness is asked without any query item, not even the
        // device.
        QTest::newRow("readiness") << "readiness" << QString(erpsim::routes::syncReadiness) << "";
        QTest::newRow("summary") << "summary" << QString(erpsim::routes::syncSummary)
                                 << "deviceId=device-7f3a&branchId=3&terminalId=12&recoveryMode=false";
        // The cursor is passed on as the text it was given, here BOOTSTRAP. The limit of 100 is
        // not an argument of the call; the client adds it to the changes and history requests.
        QTest::newRow("changes") << "changes" << QString(erpsim::routes::syncChanges)
                                 << "table=brand&after=BOOTSTRAP&limit=100&deviceId=device-7f3a&branchId=3&"
                                    "terminalId=12&recoveryMode=false";
        // Unlike summary and changes, the history and customer requests carry no recoveryMode, so
        // their queries end with terminalId or with their own items.
        QTest::newRow("branch history") << "branchHistory" << QString(erpsim::routes::syncBranchHistory)
                                        << "table=pay_out&after=0&limit=100&deviceId=device-7f3a&branchId=3&"
                                           "terminalId=12";
        // Each invoice number becomes an invoiceNumbers item of its own instead of one joined
        // text, so the two numbers give two items, in the order they were passed. The blank in
        // "INV 2" shows that a number is escaped and comes back whole.
        QTest::newRow("invoice history")
            << "invoiceHistory" << QString(erpsim::routes::syncInvoiceHistory)
            << "table=invoice_header&after=0&limit=100&deviceId=device-7f3a&branchId=3&terminalId=12&"
               "invoiceNumbers=INV1&invoiceNumbers=INV 2";
        QTest::newRow("customer by id") << "customerById" << QString(erpsim::routes::syncCustomers)
                                        << "deviceId=device-7f3a&branchId=3&terminalId=12&customerId=7";
        QTest::newRow("customer search") << "customerSearch" << QString(erpsim::routes::syncCustomers)
                                         << "deviceId=device-7f3a&branchId=3&terminalId=12&query=50% a+b & c=d";
        QTest::newRow("terminal setup") << "bootstrap" << QString(erpsim::routes::syncTerminalBootstrap)
                                        << "deviceId=device-7f3a";
    }

    void readAndPageRequestsCarryTheirQueryInOrder()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        SyncApiWire wire;
        // The customerById row asks for id 7, so the simulator is given a customer with that id.
        // The other rows do not use it.
        wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"),
                           {{QStringLiteral("id"), 7}, {QStringLiteral("customer_no"), QStringLiteral("C7")}});
        HttpSyncApi& api = *wire.api;
        QString outcome;
        if (endpoint == QLatin1String("invoiceHistory")) {
            outcome = outcomeOf(api.invoiceHistory(wire.identity, "invoice_header", "0", {"INV1", "INV 2"}));
        } else if (endpoint == QLatin1String("customerById")) {
            outcome = outcomeOf(api.customers(wire.identity, 7, std::nullopt));
        } else if (endpoint == QLatin1String("customerSearch")) {
            // Sent trimmed, and '%', '+', '&' and '=' arrive as typed.
            outcome = outcomeOf(api.customers(wire.identity, std::nullopt, "  50% a+b & c=d \t"));
        } else {
            outcome = callEndpoint(wire, endpoint);
        }
        // Checked before the query is read, so that a failed call is reported with its own error
        // text and not as a missing or wrong request.
        QCOMPARE(outcome, QStringLiteral("succeeded"));

        QStringList decoded;
        // QUrlQuery keeps the items in the order of the URL and keeps repeated keys, so the joined
        // text proves order and repetition as well as values.
        for (const auto& [key, value] : SyncApiWire::query(wire.last(Method::Get, path)).queryItems(QUrl::FullyDecoded))
            decoded.append(key + QLatin1Char('=') + value);
        QCOMPARE(decoded.join(QLatin1Char('&')), expected);
        // QUrlQuery leaves a '+' as it is, so a bare '+' and "%2B" both decode to the same
        // expected text above. That difference can be seen in the raw query alone, which is why it
        // is compared here before decoding.
        if (endpoint == QLatin1String("customerSearch")) {
            // Escaped on the wire, so that a form-style decoder does not read '+' as a blank.
            QVERIFY2(wire.last(Method::Get, path).query.endsWith(QLatin1String("&query=50%25%20a%2Bb%20%26%20c%3Dd")),
                     qPrintable(wire.last(Method::Get, path).query));
        }
    }

    void recoveryModeComesFromTheConfiguration()
    {
        // The second argument switches recovery mode on; the requests below take no such argument,
        // so the value can reach them through the configuration alone.
        SyncApiWire wire({}, true);
        await(wire.api->registerDevice(wire.identity));
        // An upload without items is still sent. The check of the upload body below relies on
        // that, as it reads the last request on this route.
        await(wire.api->upload(wire.identity, {}));
        await(wire.api->changeSummary(wire.identity));
        await(wire.api->changes(wire.identity, "brand", "0"));
        await(wire.api->historyPage(wire.identity, HttpSyncApi::branchHistoryPath, "pay_out", "0"));

        // In the two POST bodies the flag is the JSON boolean true, while in the two queries below
        // it is the text "true".
        QCOMPARE(dumped(SyncApiWire::body(wire.last(Method::Post, erpsim::routes::registerDevice))["recoveryMode"]),
                 dumped(Json(true)));
        QCOMPARE(dumped(SyncApiWire::body(wire.last(Method::Post, erpsim::routes::syncUpload))["recoveryMode"]),
                 dumped(Json(true)));
        QCOMPARE(SyncApiWire::query(wire.last(Method::Get, erpsim::routes::syncSummary)).queryItemValue("recoveryMode"),
                 "true");
        QCOMPARE(SyncApiWire::query(wire.last(Method::Get, erpsim::routes::syncChanges)).queryItemValue("recoveryMode"),
                 "true");
        QVERIFY2(
            !SyncApiWire::query(wire.last(Method::Get, erpsim::routes::syncBranchHistory)).hasQueryItem("recoveryMode"),
            "a history request carried recoveryMode");
    }

    // ---- Answers ------------------------------------------------------------------------------

    void everyAnswerMustBeAnObject_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        // "[{}]" is valid JSON and even holds an object, so these rows fail on the outermost shape
        // alone and not on a parse error.
        for (const auto& endpoint : endpoints) {
            QTest::newRow(QByteArray(endpoint.name) + " list")
                << QString::fromLatin1(endpoint.name) << QByteArray("[{}]");
        }
        // Two further shapes that are no object either: a JSON text, and a body with nothing in
        // it. Both answers arrive with a success status, so it is the body that is refused.
        QTest::newRow("upload text") << "upload" << QByteArray("\"accepted\"");
        QTest::newRow("readiness empty") << "readiness" << QByteArray();
    }

    void everyAnswerMustBeAnObject()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        SyncApiWire wire;
        // Finds the method and route that go with the endpoint's name, so that the queued body
        // meets exactly the request callEndpoint is about to send.
        for (const auto& candidate : endpoints) {
            if (endpoint == QLatin1String(candidate.name)) wire.answerNext(candidate.method, candidate.path, body);
        }
        // One text for all endpoints shows that the shape is tested before the checks each call
        // has of its own. A summary that skipped this step would report "invalid change summary"
        // instead.
        QCOMPARE(callEndpoint(wire, endpoint),
                 QStringLiteral("SyncApiException: The API returned an invalid response."));
    }

    void readinessFlagsCountOnlyAsJsonTrue_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("recent");
        QTest::addColumn<QString>("lastSync"); // ISO UTC, empty for none

        // The offset is applied and the milliseconds are kept: 10:00:00.250 at +02:00 becomes
        // 08:00:00.250Z.
        QTest::newRow("both true") << QByteArray(R"({"ready":true,"recentSuccessfulSync":true,
                                                     "lastSuccessfulSyncAt":"2024-05-01T10:00:00.250+02:00"})")
                                   << true << true << "2024-05-01T08:00:00.250Z";
        // The text "true" does not count, and in the next row neither does the number 1. Both
        // leave the flag false without raising an error, so a doubtful answer reads as not ready.
        QTest::newRow("text true") << QByteArray(R"({"ready":"true","recentSuccessfulSync":true})") << false << true
                                   << "";
        QTest::newRow("one") << QByteArray(R"({"ready":1,"recentSuccessfulSync":1})") << false << false << "";
        QTest::newRow("nothing") << QByteArray("{}") << false << false << "";
        // Without an offset the time is taken as UTC and not as the local time of the machine, so
        // the result is the same in every time zone.
        QTest::newRow("time without zone is UTC")
            << QByteArray(R"({"ready":true,"lastSuccessfulSyncAt":"2024-05-01T10:00:00"})") << true << false
            << "2024-05-01T10:00:00.000Z";
        // A time that cannot be read counts as no time. It does not fail the call and leaves
        // "ready" as the server sent it.
        QTest::newRow("unreadable time") << QByteArray(R"({"ready":true,"lastSuccessfulSyncAt":"yesterday"})") << true
                                         << false << "";
    }

    void readinessFlagsCountOnlyAsJsonTrue()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ready);
        QFETCH(bool, recent);
        QFETCH(QString, lastSync);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncReadiness, body);
        const SyncReadiness readiness = await(wire.api->readiness());
        QCOMPARE(readiness.ready, ready);
        QCOMPARE(readiness.recentSuccessfulSync, recent);
        // With ISODateWithMs Qt writes three decimals, and a closing "Z" only for a time held in
        // UTC. The comparison therefore checks the time specification too, not just the instant.
        QCOMPARE(readiness.lastSuccessfulSyncAt ? readiness.lastSuccessfulSyncAt->toString(Qt::ISODateWithMs)
                                                : QString(),
                 lastSync);
    }

    void acknowledgementsAreReadLeniently()
    {
        SyncApiWire wire;
        // Four cases in one answer: a status in lower case with a fractional version, a conflict
        // with a numeric id and an unusable payload, an entry with nothing but its key, and an
        // unknown status with a null version.
        wire.answerNext(
            Method::Post, erpsim::routes::syncUpload,
            Json{{"acknowledgements", Json::array({
                                          {{"idempotencyKey", "k1"},
                                           {"status", "synced"},
                                           {"serverVersion", 4.9},
                                           {"procedureResult", {{"invoice_no", "INV1"}}}},
                                          {{"idempotencyKey", "k2"},
                                           {"status", "Conflict"},
                                           {"conflictId", 17},
                                           {"serverPayload", "not an object"},
                                           {"message", "Newer row."}},
                                          {{"idempotencyKey", "k3"}},
                                          {{"idempotencyKey", "k4"}, {"status", "DONE"}, {"serverVersion", nullptr}},
                                      })}});
        // One item goes out and four acknowledgements come back. All four are returned in the
        // order of the answer, so matching them to items by idempotency key is left to the caller.
        const auto acks = await(wire.api->upload(wire.identity, {invoiceItem()}));
        QCOMPARE(acks.size(), 4u);
        QCOMPARE(acks[0].status, SyncAcknowledgementStatus::synced);
        // 4.9 is cut to 4, not rounded to 5.
        QCOMPARE(acks[0].serverVersion, std::optional<std::int64_t>(4));
        QCOMPARE(acks[0].procedureResult, std::optional<Json>(Json{{"invoice_no", "INV1"}}));
        QCOMPARE(acks[1].status, SyncAcknowledgementStatus::conflict);
        // The number 17 arrives as the text "17", since conflict ids are held as text.
        QCOMPARE(acks[1].conflictId, std::optional<std::string>("17"));
        // A server payload that is not an object is dropped, while the rest of the same
        // acknowledgement is kept.
        QVERIFY(!acks[1].serverPayload.has_value());
        QCOMPARE(acks[1].message, std::optional<std::string>("Newer row."));
        // A missing status and the unknown status "DONE" both count as failed, so an unclear
        // answer is not mistaken for a row that was stored.
        QCOMPARE(acks[2].status, SyncAcknowledgementStatus::failed);
        QCOMPARE(acks[3].status, SyncAcknowledgementStatus::failed);
        QVERIFY(!acks[3].serverVersion.has_value());
    }

    void uploadAnswerChecks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // A missing list is accepted, whereas a list of the wrong type is refused in the next row.
        // A caller must therefore be ready for fewer acknowledgements than items sent.
        QTest::newRow("no acknowledgements") << QByteArray(R"({"success":true})") << "succeeded";
        QTest::newRow("acknowledgements not a list") << QByteArray(R"({"acknowledgements":{"idempotencyKey":"k"}})")
                                                     << "SyncFormatError: The upload acknowledgements are not a list.";
        QTest::newRow("element not an object") << QByteArray(R"({"acknowledgements":["k1"]})")
                                               << "SyncFormatError: An upload acknowledgement is not an object.";
        // The status is valid here, so the refusal can come from the key alone: without a text key
        // the acknowledgement could not be matched to a queued item.
        QTest::newRow("key not a text")
            << QByteArray(R"({"acknowledgements":[{"idempotencyKey":5,"status":"SYNCED"}]})")
            << "SyncFormatError: A synchronization acknowledgement has no idempotency key text.";
        // A version given as text is refused, although null counts as no version and 4.9 is cut to
        // 4 in acknowledgementsAreReadLeniently.
        QTest::newRow("version as text")
            << QByteArray(R"({"acknowledgements":[{"idempotencyKey":"k","serverVersion":"3"}]})")
            << "SyncFormatError: A synchronization acknowledgement has a server version that is not a number.";
    }

    void uploadAnswerChecks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        SyncApiWire wire;
        wire.answerNext(Method::Post, erpsim::routes::syncUpload, body);
        QCOMPARE(outcomeOf(wire.api->upload(wire.identity, {invoiceItem()})), expected);
    }

    void changeSummaryNeedsCursorsObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The absent object and the list give the same text, and both are a SyncApiException, not
        // a SyncFormatError.
        QTest::newRow("missing") << QByteArray("{}") << "SyncApiException: The API returned an invalid change summary.";
        QTest::newRow("list") << QByteArray(R"({"cursors":["brand"]})")
                              << "SyncApiException: The API returned an invalid change summary.";
        // Every cursor becomes text: 12 turns into "12", "40" stays, and null turns into the text
        // "null" instead of being left out. The body names vat before kit, but the result comes
        // back sorted by table name.
        QTest::newRow("values as text") << QByteArray(R"({"cursors":{"brand":12,"vat":"40","kit":null}})")
                                        << "brand=12 kit=null vat=40";
    }

    void changeSummaryNeedsCursorsObject()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncSummary, body);
        QString outcome;
        // outcomeOf would throw the cursors away, so this test writes them out itself. Only
        // SyncApiException is turned into text; any other exception leaves the test function and
        // fails it.
        try {
            QStringList entries;
            for (const auto& [table, cursor] : await(wire.api->changeSummary(wire.identity)))
                entries.append(QString::fromStdString(table + "=" + cursor));
            outcome = entries.join(QLatin1Char(' '));
        } catch (const SyncApiException& e) {
            outcome = QStringLiteral("SyncApiException: ") + QString::fromUtf8(e.what());
        }
        QCOMPARE(outcome, expected);
    }

    void changePageDefaults()
    {
        SyncApiWire wire;
        // An empty object is a valid page. The next cursor falls back to the one asked for, 41, so
        // a caller that stores it neither loses its place nor skips rows.
        wire.answerNext(Method::Get, erpsim::routes::syncChanges, QByteArray("{}"));
        const SyncChangePage page = await(wire.api->changes(wire.identity, "brand", "41"));
        QCOMPARE(page.nextCursor, std::string("41"));
        QCOMPARE(page.hasMore, false);
        QVERIFY(page.changes.empty());

        // The cursor is given as a number this time and must come back as the text "57", replacing
        // the 41 that was asked for.
        wire.answerNext(
            Method::Get, erpsim::routes::syncChanges,
            Json{{"nextCursor", 57}, {"hasMore", true}, {"changes", Json::array({change("brand", "b-1")})}});
        const SyncChangePage next = await(wire.api->changes(wire.identity, "brand", "41"));
        QCOMPARE(next.nextCursor, std::string("57"));
        QCOMPARE(next.hasMore, true);
        QCOMPARE(next.changes.size(), 1u);
        QCOMPARE(next.changes[0].recordGuid, std::string("b-1"));
        QCOMPARE(next.changes[0].serverVersion, 3);
        QCOMPARE(next.changes[0].operation, SyncOperation::update);
    }

    void changePageChecks_data()
    {
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("expected");
        // Each variable is a valid change with one key spoilt, so the rows below differ from an
        // accepted page in a single point. The last two, numericCursor and lowerCase, are
        // variations that must still be accepted.
        Json withoutCursor = change("brand", "b-1");
        withoutCursor.erase("cursor");
        Json listPayload = change("brand", "b-1");
        listPayload["payload"] = Json::array();
        Json textVersion = change("brand", "b-1");
        textVersion["serverVersion"] = "3";
        Json merge = change("brand", "b-1");
        merge["operation"] = "MERGE";
        Json numericCursor = change("brand", "b-1");
        numericCursor["cursor"] = 9;
        Json lowerCase = change("brand", "b-1");
        lowerCase["operation"] = "delete";

        // A missing hasMore counts as false, as changePageDefaults shows, but one of the wrong
        // type is an error. Reading "yes" as false would end the paging too early without a word.
        QTest::newRow("hasMore as text") << Json{{"hasMore", "yes"}}
                                         << "SyncFormatError: The change page's hasMore is not a boolean.";
        QTest::newRow("changes not a list")
            << Json{{"changes", Json::object()}} << "SyncFormatError: The change page's changes are not a list.";
        QTest::newRow("change not an object") << Json{{"changes", Json::array({"b-1"})}}
                                              << "SyncFormatError: A synchronization change must be an object.";
        QTest::newRow("no cursor") << Json{{"changes", Json::array({withoutCursor})}}
                                   << "SyncFormatError: A synchronization change has no cursor.";
        QTest::newRow("payload a list") << Json{{"changes", Json::array({listPayload})}}
                                        << "SyncFormatError: A synchronization change has no payload object.";
        QTest::newRow("version as text")
            << Json{{"changes", Json::array({textVersion})}}
            << "SyncFormatError: A synchronization change has a server version that is not a number.";
        // The unknown name is repeated in the error text, so the log of a caller shows what the
        // server sent.
        QTest::newRow("unknown operation")
            << Json{{"changes", Json::array({merge})}} << "SyncFormatError: Unsupported sync operation: MERGE";
        // What is tolerated: a cursor given as the number 9, and the operation written as "delete"
        // in lower case. Both changes sit on one page, so both must be readable for the row to
        // succeed.
        QTest::newRow("numeric cursor, lower-case operation")
            << Json{{"changes", Json::array({numericCursor, lowerCase})}} << "succeeded";
    }

    void changePageChecks()
    {
        QFETCH(Json, body);
        QFETCH(QString, expected);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncChanges, body);
        QCOMPARE(outcomeOf(wire.api->changes(wire.identity, "brand", "0")), expected);
    }

    void historyPageChecks_data()
    {
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("expected");
        // One text covers all refusals. History pages are stricter than change pages: nextCursor,
        // hasMore and changes must all be present, whereas an empty object passes as a change
        // page.
        const QString invalid = QStringLiteral("SyncApiException: The API returned an invalid history page.");
        const Json rows = Json::array({change("pay_out", "p-1")});
        QTest::newRow("valid") << Json{{"nextCursor", "12"}, {"hasMore", false}, {"changes", rows}} << "succeeded";
        // The next cursor may be a number or a text, as long as it is a whole integer: 12 and "12"
        // pass, while "12a" and 12.5 below do not.
        QTest::newRow("numeric cursor") << Json{{"nextCursor", 12}, {"hasMore", true}, {"changes", rows}}
                                        << "succeeded";
        QTest::newRow("cursor not an integer")
            << Json{{"nextCursor", "12a"}, {"hasMore", false}, {"changes", rows}} << invalid;
        QTest::newRow("fractional cursor")
            << Json{{"nextCursor", 12.5}, {"hasMore", false}, {"changes", rows}} << invalid;
        QTest::newRow("no cursor") << Json{{"hasMore", false}, {"changes", rows}} << invalid;
        QTest::newRow("no hasMore") << Json{{"nextCursor", "12"}, {"changes", rows}} << invalid;
        QTest::newRow("hasMore as text") << Json{{"nextCursor", "12"}, {"hasMore", "false"}, {"changes", rows}}
                                         << invalid;
        QTest::newRow("no changes") << Json{{"nextCursor", "12"}, {"hasMore", false}} << invalid;
    }

    void historyPageChecks()
    {
        QFETCH(Json, body);
        QFETCH(QString, expected);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncBranchHistory, body);
        QCOMPARE(outcomeOf(wire.api->historyPage(wire.identity, HttpSyncApi::branchHistoryPath, "pay_out", "0")),
                 expected);
    }

    void invoiceHistoryMustEchoTheNumbers_data()
    {
        QTest::addColumn<Json>("echo");
        QTest::addColumn<QString>("expected");
        const QString refused = QStringLiteral(
            "SyncApiException: The ERP does not support refreshing selected invoices. Deploy the debtor payment "
            "refresh API update.");
        // The echoed numbers are compared as a set with INV1 and INV2 that were asked for. Neither
        // order nor repetition matters, so INV1, INV2, INV2 is still a match.
        QTest::newRow("same order") << Json::array({"INV1", "INV2"}) << "succeeded";
        QTest::newRow("other order") << Json::array({"INV2", "INV1"}) << "succeeded";
        QTest::newRow("repeated") << Json::array({"INV1", "INV2", "INV2"}) << "succeeded";
        // The lengths agree, two and two, but the set holds INV1 alone. Comparing the counts would
        // let this through.
        QTest::newRow("one twice, other missing") << Json::array({"INV1", "INV1"}) << refused;
        QTest::newRow("one more") << Json::array({"INV1", "INV2", "INV3"}) << refused;
        // A null Json stands for an answer without the key; the test below then leaves
        // invoiceNumbers out.
        QTest::newRow("missing") << Json() << refused;
        QTest::newRow("not a list") << Json("INV1,INV2") << refused;
    }

    void invoiceHistoryMustEchoTheNumbers()
    {
        QFETCH(Json, echo);
        QFETCH(QString, expected);
        SyncApiWire wire;
        // Apart from the echo the page is valid and simply empty, so a refusal can only be about
        // the numbers.
        Json body{{"nextCursor", "0"}, {"hasMore", false}, {"changes", Json::array()}};
        if (!echo.is_null()) body["invoiceNumbers"] = echo;
        wire.answerNext(Method::Get, erpsim::routes::syncInvoiceHistory, body);
        QCOMPARE(outcomeOf(wire.api->invoiceHistory(wire.identity, "invoice_header", "0", {"INV1", "INV2"})), expected);
    }

    void invoiceHistoryRefusesBadNumberListsBeforeSending_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withBlank");
        // Below, above and within the allowed count: 0 and 51 lie just outside one to fifty, and
        // the last row has an acceptable count of 3 but a blank entry.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("fifty-one") << 51 << false;
        QTest::newRow("a blank one") << 3 << true;
    }

    void invoiceHistoryRefusesBadNumberListsBeforeSending()
    {
        QFETCH(int, count);
        QFETCH(bool, withBlank);
        SyncApiWire wire;
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back("INV" + std::to_string(i));
        // Overwrites the second entry, so a row with withBlank needs a count of at least 2. The
        // entry holds two blanks and is not empty, so the check has to ignore white space.
        if (withBlank) numbers[1] = "  ";
        QCOMPARE(outcomeOf(wire.api->invoiceHistory(wire.identity, "invoice_header", "0", numbers)),
                 QStringLiteral("SyncArgumentError: Select between one and fifty invoice numbers."));
        // The error text alone would not show whether the request had already left. The count on
        // the simulator's side proves that the check comes first.
        QCOMPARE(wire.count(Method::Get, erpsim::routes::syncInvoiceHistory), 0);
    }

    void customerArgumentsAreCheckedBeforeSending_data()
    {
        QTest::addColumn<std::optional<std::int64_t>>("customerId");
        QTest::addColumn<std::optional<std::string>>("query");
        // Exactly one of id and text must be given. These rows cover none, both, an id that is not
        // positive, and texts that are blank or too long once trimmed.
        QTest::newRow("neither") << std::optional<std::int64_t>() << std::optional<std::string>();
        QTest::newRow("both") << std::optional<std::int64_t>(7) << std::optional<std::string>("Smith");
        QTest::newRow("id zero") << std::optional<std::int64_t>(0) << std::optional<std::string>();
        QTest::newRow("blank text") << std::optional<std::int64_t>() << std::optional<std::string>(" \t ");
        // 253 characters as passed and 251 after trimming, one more than the 250 that the next
        // test sends with success.
        QTest::newRow("251 characters") << std::optional<std::int64_t>()
                                        << std::optional<std::string>(" " + std::string(251, 'x') + " ");
    }

    void customerArgumentsAreCheckedBeforeSending()
    {
        using Id = std::optional<std::int64_t>;
        using Text = std::optional<std::string>;
        // Id and Text name the same types as the columns; QFETCH looks a value up by name and
        // type, and asserts when the type differs.
        QFETCH(Id, customerId);
        QFETCH(Text, query);
        SyncApiWire wire;
        // All rows share one error text, so a caller cannot tell from it which of the conditions
        // failed.
        QCOMPARE(outcomeOf(wire.api->customers(wire.identity, customerId, query)),
                 QStringLiteral("SyncArgumentError: A customer identity or search query is required."));
        QCOMPARE(wire.count(Method::Get, erpsim::routes::syncCustomers), 0);
    }

    void customerSearchOfTwoHundredFiftyCharactersIsSent()
    {
        SyncApiWire wire;
        // With two blanks on either side the text has 254 characters, yet it is accepted. The
        // length is thus measured after trimming, and the 250 characters arrive without the
        // blanks.
        const std::string text(250, 'y');
        QCOMPARE(outcomeOf(wire.api->customers(wire.identity, std::nullopt, "  " + text + "  ")),
                 QStringLiteral("succeeded"));
        QCOMPARE(SyncApiWire::query(wire.last(Method::Get, erpsim::routes::syncCustomers)).queryItemValue("query"),
                 QString::fromStdString(text));
    }

    void customerAnswersMustEchoTheScope_data()
    {
        QTest::addColumn<bool>("byId");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("expected");
        // Two texts for two kinds of fault: "scope" when the frame of the answer does not fit the
        // question, "snapshot" when the frame fits but a row in it cannot be read.
        const QString scope = QStringLiteral("SyncApiException: The ERP returned an invalid customer scope.");
        const QString snapshot = QStringLiteral("SyncApiException: The ERP returned an invalid customer snapshot.");
        const Json one = Json::array({change("customer", "c-7", Json{{"id", 7}})});
        Json broken = change("customer", "c-7");
        broken.erase("recordGuid");

        QTest::newRow("by id") << true << Json{{"customerId", 7}, {"query", nullptr}, {"changes", one}} << "1 rows";
        // 7.0 equals the id 7 by value and passes, while the text "7" in the next row is refused.
        QTest::newRow("id as 7.0") << true << Json{{"customerId", 7.0}, {"query", nullptr}, {"changes", one}}
                                   << "1 rows";
        QTest::newRow("id as text") << true << Json{{"customerId", "7"}, {"query", nullptr}, {"changes", one}} << scope;
        QTest::newRow("other id") << true << Json{{"customerId", 8}, {"query", nullptr}, {"changes", one}} << scope;
        // Both keys must be present, even the one that was not asked for, which has to be null. An
        // answer that leaves query out is refused, and so is the empty text in the row after this.
        QTest::newRow("query key missing") << true << Json{{"customerId", 7}, {"changes", one}} << scope;
        QTest::newRow("query set when reading by id")
            << true << Json{{"customerId", 7}, {"query", ""}, {"changes", one}} << scope;
        QTest::newRow("changes missing") << true << Json{{"customerId", 7}, {"query", nullptr}} << scope;
        QTest::newRow("search") << false << Json{{"customerId", nullptr}, {"query", "Smith"}, {"changes", one}}
                                << "1 rows";
        // The test searches for "  Smith ", which is sent as "Smith". The echo must equal the text
        // that was sent, so one with blanks is refused.
        QTest::newRow("search echoed untrimmed")
            << false << Json{{"customerId", nullptr}, {"query", " Smith "}, {"changes", one}} << scope;
        QTest::newRow("search without customerId key") << false << Json{{"query", "Smith"}, {"changes", one}} << scope;
        // One row more than the fifty a customer answer may hold. The rows themselves are fine, so
        // the refusal is about their number and comes with the scope text.
        Json fiftyOne = Json::array();
        for (int i = 0; i < 51; ++i)
            fiftyOne.push_back(change("customer", "c-" + std::to_string(i)));
        QTest::newRow("51 rows") << false << Json{{"customerId", nullptr}, {"query", "Smith"}, {"changes", fiftyOne}}
                                 << scope;
        QTest::newRow("unreadable row") << false
                                        << Json{{"customerId", nullptr},
                                                {"query", "Smith"},
                                                {"changes", Json::array({broken})}}
                                        << snapshot;
        QTest::newRow("row not an object")
            << false << Json{{"customerId", nullptr}, {"query", "Smith"}, {"changes", Json::array({7})}} << snapshot;
    }

    void customerAnswersMustEchoTheScope()
    {
        QFETCH(bool, byId);
        QFETCH(Json, body);
        QFETCH(QString, expected);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncCustomers, body);
        QString outcome;
        try {
            // The id is 7 in one case, the padded name in the other, which matches the echoes in
            // the rows. The row count in the outcome shows that the changes were really read and
            // not just let through.
            const auto rows = await(byId ? wire.api->customers(wire.identity, 7, std::nullopt)
                                         : wire.api->customers(wire.identity, std::nullopt, "  Smith "));
            outcome = QStringLiteral("%1 rows").arg(rows.size());
        } catch (const SyncApiException& e) {
            outcome = QStringLiteral("SyncApiException: ") + QString::fromUtf8(e.what());
        }
        QCOMPARE(outcome, expected);
    }

    void terminalSetupNeedsChangesList()
    {
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncTerminalBootstrap, Json{{"changes", Json::object()}});
        // Changes that are no list give the text of this endpoint, as a SyncApiException.
        QCOMPARE(outcomeOf(wire.api->terminalBootstrap("device-7f3a")),
                 QStringLiteral("SyncApiException: The API returned an invalid terminal setup catalog."));

        // Here the list is right and its element is wrong. The SyncFormatError of the row reader
        // comes through as it is, whereas the customer read turns the same fault into its snapshot
        // text.
        wire.answerNext(Method::Get, erpsim::routes::syncTerminalBootstrap, Json{{"changes", Json::array({"branch"})}});
        QCOMPARE(outcomeOf(wire.api->terminalBootstrap("device-7f3a")),
                 QStringLiteral("SyncFormatError: A synchronization change must be an object."));
    }

    // ---- Failed exchanges ---------------------------------------------------------------------

    void errorAnswersKeepStatusAndMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // "text" is what() with the status in front, and "message" is the server's part alone, for
        // callers that show it without the prefix.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("409 with detail only") << 409 << QByteArray(R"({"detail":"Version 4 is older than 5."})")
                                              << "Synchronization API returned HTTP 409: Version 4 is older than 5."
                                              << "Version 4 is older than 5.";
        // The first of message, detail and title that is there wins. This row has all three and
        // takes "Refused."; the 409 row above has detail alone, and the next one falls back to
        // title.
        QTest::newRow("message before detail")
            << 422 << QByteArray(R"({"message":"Refused.","detail":"Because.","title":"Bad"})")
            << "Synchronization API returned HTTP 422: Refused."
            << "Refused.";
        QTest::newRow("title last") << 500 << QByteArray(R"({"title":"Internal error"})")
                                    << "Synchronization API returned HTTP 500: Internal error"
                                    << "Internal error";
        // An object without any of the three gets a fixed sentence, so the message is not left
        // empty.
        QTest::newRow("object without text")
            << 404 << QByteArray(R"({"success":false})") << "Synchronization API returned HTTP 404: The request failed."
            << "The request failed.";
        QTest::newRow("400 answer") << 400 << QByteArray(R"({"message":"The cursor is not valid."})")
                                    << "Synchronization API returned HTTP 400: The cursor is not valid."
                                    << "The cursor is not valid.";
        // The body is a JSON text, and its content becomes the message without the quotation
        // marks.
        QTest::newRow("text body") << 502 << QByteArray("\"Bad gateway from proxy\"")
                                   << "Synchronization API returned HTTP 502: Bad gateway from proxy"
                                   << "Bad gateway from proxy";
        // With no body the fallback sentence names the status itself, so 503 appears twice in the
        // full text and once in the message.
        QTest::newRow("empty body") << 503 << QByteArray()
                                    << "Synchronization API returned HTTP 503: The request failed with status 503."
                                    << "The request failed with status 503.";
    }

    void errorAnswersKeepStatusAndMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, message);
        SyncApiWire wire;
        wire.answerNext(Method::Get, erpsim::routes::syncSummary, body, status);
        try {
            await(wire.api->changeSummary(wire.identity));
            // Reached only when no exception came. Without this line a call that took the error
            // answer for a summary would pass the test.
            QFAIL("an error answer was taken for a summary");
        } catch (const SyncApiException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), text);
            QCOMPARE(QString::fromStdString(e.message()), message);
            QCOMPARE(e.statusCode(), std::optional<int>(status));
        }
    }

    void anExchangeWithoutAnswerHasNoStatus()
    {
        SyncApiWire wire;
        // A POST: Qt sends a GET again by itself when its connection drops.
        wire.erp.faults().push(Method::Post, erpsim::routes::registerDevice, ErpSimFault::closeWithoutAnswer());
        try {
            await(wire.api->registerDevice(wire.identity));
            QFAIL("a dropped connection was taken for an answer");
        } catch (const SyncApiException& e) {
            // No answer means no status, so statusCode() tells a caller a failed connection from
            // an answer with an error status. The text has no "returned HTTP" prefix for the same
            // reason.
            QVERIFY(!e.statusCode().has_value());
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The server could not be reached."));
        }
    }

    // ---- Upload log ---------------------------------------------------------------------------

    void everyUploadWritesOneLine_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("success") << 0 << "outcome=success statusCode=200";
        // The exchange went well but the body is a list, so the line says failed and still keeps
        // the status 200. It can thus be told from badResponse, where the status itself is an
        // error.
        QTest::newRow("unreadable answer") << 1 << "outcome=failed statusCode=200";
        QTest::newRow("error answer") << 2 << "outcome=badResponse statusCode=503";
        // With no answer there is no status, and the line says null instead of leaving the field
        // out, so its layout stays the same.
        QTest::newRow("connection dropped") << 3 << "outcome=connectionError statusCode=null";
    }

    void everyUploadWritesOneLine()
    {
        QFETCH(int, scenario);
        QFETCH(QString, pattern);
        SyncApiWire wire;
        wire.registerDevice();
        // Scenario 0 has no case of its own: default queues nothing and the simulator answers
        // normally. In 1 and 2 the answer is replaced, in 3 the connection ends without one.
        switch (scenario) {
        case 1:
            wire.answerNext(Method::Post, erpsim::routes::syncUpload, QByteArray("[]"));
            break;
        case 2:
            wire.answerNext(Method::Post, erpsim::routes::syncUpload, QByteArray(R"({"message":"Maintenance."})"), 503);
            break;
        case 3:
            wire.erp.faults().push(Method::Post, erpsim::routes::syncUpload, ErpSimFault::commitThenDrop());
            break;
        default:
            break;
        }
        const QString outcome = outcomeOf(wire.api->upload(wire.identity, {invoiceItem()}));
        // Makes sure the scenario took effect: the upload must succeed in scenario 0 and fail in
        // the other three. Otherwise a wrong line could be blamed on the log.
        QCOMPARE(outcome == QLatin1String("succeeded"), scenario == 0);
        // One line for failures too, and no second one for the error. A failed comparison returns
        // from the test, so first() below is not called on an empty list.
        QCOMPARE(wire.uploadLog.size(), 1);
        // The anchors at both ends allow nothing before or after the known fields, so added text
        // such as a server message would not match. Route and pattern are escaped because they are
        // literal text, and the two-argument arg() fills both places in one pass.
        const QRegularExpression line(
            QStringLiteral("^POST %1 %2 durationMs=\\d+$")
                .arg(QRegularExpression::escape(erpsim::routes::syncUpload), QRegularExpression::escape(pattern)));
        QVERIFY2(line.match(wire.uploadLog.first()).hasMatch(), qPrintable(wire.uploadLog.first()));
    }

    void anUploadWaitsLongerThanTheClientsReceiveTimeOut()
    {
        // Posting a whole batch may take the ERP longer than an ordinary request; the upload has a
        // receive time-out of its own (120 s), so an answer after the client's 300 ms still counts.
        HttpTimeouts timeouts;
        // Only the receive limit is lowered; the other time-outs keep their defaults. The
        // registration below still has to be answered within these 300 ms.
        timeouts.receive = 300ms;
        SyncApiWire wire(timeouts);
        wire.registerDevice();
        // 1500 ms is five times the client's limit and far below the upload's own, so the outcome
        // depends on which of the two applies. The delay is set for the upload route after the
        // registration is done.
        wire.erp.faults().push(Method::Post, erpsim::routes::syncUpload, ErpSimFault::delayBy(1500ms));
        const auto acknowledgements = await(wire.api->upload(wire.identity, {invoiceItem()}));
        QCOMPARE(acknowledgements.size(), std::size_t{1});
        QCOMPARE(wire.uploadLog.size(), 1);
        const QRegularExpression line(QStringLiteral("^POST %1 outcome=success statusCode=200 durationMs=(\\d+)$")
                                          .arg(QRegularExpression::escape(erpsim::routes::syncUpload)));
        const auto match = line.match(wire.uploadLog.first());
        QVERIFY2(match.hasMatch(), qPrintable(wire.uploadLog.first()));
        // The stopwatch ran across the whole wait, not only the request's writing.
        QVERIFY2(match.captured(1).toInt() >= 1400, qPrintable(wire.uploadLog.first()));
        // An ordinary request on the same client still gives up at the client's own time-out.
        wire.erp.faults().push(Method::Get, erpsim::routes::syncReadiness, ErpSimFault::delayBy(1500ms));
        // The same delay on readiness fails, which proves that the short limit was in force during
        // the upload and that the upload did not change it for the client.
        QVERIFY_THROWS_EXCEPTION(SyncApiException, await(wire.api->readiness()));
    }

    void theApplicationWriterLogsUnderTheUploadCategoryWithoutCredentials()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // The other log tests read wire.uploadLog; this client gets the application's own writer
        // instead, whose lines go through Qt's logging and are picked up by LogCapture.
        const auto api = wire.makeApi(syncUploadLogWriter());
        // The payload carries a password column with a value that occurs nowhere else in the log,
        // so that finding it in a captured line can mean only that payload or answer text was
        // written there.
        const SyncQueueItem terminal =
            queueItem(SyncProcedureCommand::updateBranchTerminal, "branch_terminal", "bt-guid-1",
                      Json{{"branch_id", 3},
                           {"terminal_no", 2},
                           {"voucher_terminal_password", "pw-secret-913"},
                           {"next_invoice", 8}});

        // Installed after the registration, so the captured lines begin with the first upload.
        LogCapture capture;
        await(api->upload(wire.identity, {terminal}));
        // The queued refusal repeats the password in its message. A writer that copied the
        // server's text into the line would be caught, which the successful upload before could
        // not show.
        wire.answerNext(Method::Post, erpsim::routes::syncUpload,
                        QByteArray(R"({"message":"pw-secret-913 was refused"})"), 409);
        // The caller does receive the server's text in the exception, so its absence from the log
        // is the writer's doing and not a lost message.
        QVERIFY(outcomeOf(api->upload(wire.identity, {terminal})).contains(QLatin1String("was refused")));

        // handle puts the category and a bar in front of each message. The anchored pattern
        // selects by that prefix, so a line of another category that mentions the name in its text
        // is left out.
        const QStringList uploadLines =
            LogCapture::lines().filter(QRegularExpression(QStringLiteral("^valtora_pos\\.sync\\.upload\\|")));
        // Two uploads, two lines: the refused one is logged as well, and in the order in which
        // they were made.
        QCOMPARE(uploadLines.size(), 2);
        QVERIFY2(uploadLines[0].contains(
                     QStringLiteral("|POST %1 outcome=success statusCode=200 ").arg(erpsim::routes::syncUpload)),
                 qPrintable(uploadLines[0]));
        QVERIFY2(uploadLines[1].contains(QLatin1String("outcome=badResponse statusCode=409 ")),
                 qPrintable(uploadLines[1]));
        // The search covers the lines of all categories, not just the two upload lines, because a
        // credential written by the network code would be just as bad.
        const QString everything = LogCapture::lines().join(QLatin1Char('\n'));
        QVERIFY2(!everything.contains(QLatin1String("pw-secret-913")), "a credential column reached the log");
        QVERIFY2(!everything.contains(wire.accessToken()), "the access token reached the log");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed but the network classes have
// their event loop. The .moc file is included below because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpSyncApi)
#include "tst_http_sync_api.moc"
