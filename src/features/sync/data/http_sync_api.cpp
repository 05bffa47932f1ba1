/*
 * Carries the synchronisation requests to the ERP over a shared HTTP client. The member functions
 * at the end copy what a request needs out of the object and hand it to free coroutines, which
 * build the query or JSON body, send it and pass the answer to a reader that checks its shape.
 * Transport failures become SyncApiException in apiException, while a malformed answer may also
 * surface as SyncFormatError or another error from the conversion. Uploads take their own route:
 * the body is complete before the request task starts, and both success and failure write a log
 * line.
 */
#include "features/sync/data/http_sync_api.h"

#include "core/support/logging.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QElapsedTimer>
#include <QSet>
#include <QUrlQuery>

#include <charconv>
#include <exception>
#include <memory>
#include <utility>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;
using Client = std::shared_ptr<HttpClient>;

const QString registerPath = QStringLiteral("/api/v1/devices/register");
const QString readinessPath = QStringLiteral("/api/v1/sync/readiness");
const QString uploadPath = QStringLiteral("/api/v1/sync/upload");
const QString summaryPath = QStringLiteral("/api/v1/sync/summary");
const QString changesPath = QStringLiteral("/api/v1/sync/changes");
const QString customersPath = QStringLiteral("/api/v1/sync/customers");
const QString bootstrapPath = QStringLiteral("/api/v1/sync/terminal-bootstrap");

constexpr const char* invalidResponse = "The API returned an invalid response.";
constexpr const char* invalidSummary = "The API returned an invalid change summary.";
constexpr const char* invalidHistoryPage = "The API returned an invalid history page.";
constexpr const char* invoiceEchoMissing =
    "The ERP does not support refreshing selected invoices. Deploy the debtor payment refresh API update.";
constexpr const char* invalidCustomerScope = "The ERP returned an invalid customer scope.";
constexpr const char* invalidCustomerSnapshot = "The ERP returned an invalid customer snapshot.";
constexpr const char* invalidBootstrap = "The API returned an invalid terminal setup catalog.";
// The fallback text of apiException, for an object body without a usable message and for a failure
// with neither an object body nor a normalized error.
constexpr const char* requestFailed = "The request failed.";
constexpr const char* invoiceNumbersRefused = "Select between one and fifty invoice numbers.";
constexpr const char* customerScopeRefused = "A customer identity or search query is required.";

// Counted in QString's UTF-16 units after trimming: 250 units are still accepted, 251 are refused.
constexpr int customerQueryMaxLength = 250;

// QUrlQuery leaves '+' as it is, and servers that decode form-style read it as a blank; a '%'
// could likewise be taken for the start of an escape. Both are sent escaped so that a search
// text reaches the ERP exactly as typed.
QString queryValue(const QString& text)
{
    // The percent signs must be replaced first, since the other order would escape the '%' of a
    // fresh "%2B" once more. "5%+2" becomes "5%25+2" and then "5%25%2B2".
    QString value = text;
    value.replace(QLatin1Char('%'), QStringLiteral("%25"));
    value.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    return value;
}

// Appends and does not replace, so the same key can be added repeatedly; fetchHistoryPage relies
// on that for its invoice numbers. The key goes in as it is, only the value passes through
// queryValue.
void addItem(QUrlQuery& query, const char* key, const QString& value)
{
    query.addQueryItem(QString::fromLatin1(key), queryValue(value));
}

void addItem(QUrlQuery& query, const char* key, const std::string& value)
{
    addItem(query, key, QString::fromStdString(value));
}

void addItem(QUrlQuery& query, const char* key, std::int64_t value)
{
    addItem(query, key, QString::number(value));
}

void addIdentity(QUrlQuery& query, const SyncDeviceIdentity& identity)
{
    addItem(query, "deviceId", identity.deviceId);
    addItem(query, "branchId", identity.branchId);
    addItem(query, "terminalId", identity.terminalId);
}

// The mode is written out for false too, so the parameter is present in either case.
void addRecoveryMode(QUrlQuery& query, bool recoveryMode)
{
    addItem(query, "recoveryMode", recoveryMode ? QStringLiteral("true") : QStringLiteral("false"));
}

// ordered_json keeps the order of insertion, so these three members come first in the bodies built
// on this object.
Json identityJson(const SyncDeviceIdentity& identity)
{
    Json json = Json::object();
    json["deviceId"] = identity.deviceId;
    json["branchId"] = identity.branchId;
    json["terminalId"] = identity.terminalId;
    return json;
}

HttpRequest getRequest(const QString& path, QUrlQuery query)
{
    HttpRequest request = HttpRequest::get(path);
    request.query = std::move(query);
    return request;
}

// Sends through the shared client; its failures leave as SyncApiException.
QCoro::Task<HttpResponse> send(Client client, HttpRequest request)
{
    // The client pointer is a by-value parameter and so lives in the coroutine frame, which keeps
    // the shared HttpClient alive until the answer or the failure is here.
    try {
        co_return co_await client->send(std::move(request));
    } catch (const HttpFailure& failure) {
        throw HttpSyncApi::apiException(failure);
    }
}

// Stops an array, a plain text or an empty body before a reader looks up members. The reference
// returned points into the response, which must outlive it.
const Json& objectBody(const HttpResponse& response)
{
    if (!response.data.is_object()) throw SyncApiException(invalidResponse);
    return response.data;
}

// The same body, for a reader that takes parts of it over.
Json& objectBody(HttpResponse& response)
{
    if (!response.data.is_object()) throw SyncApiException(invalidResponse);
    return response.data;
}

// A list that may be absent (no value, or null); any other value is a type error. The payloads are
// taken over from the answer, which is read no further.
std::vector<ServerChange> optionalChangeList(Json* value, const char* what)
{
    std::vector<ServerChange> changes;
    if (!value || value->is_null()) return changes;
    if (!value->is_array()) throw SyncFormatError(std::string("The ") + what + " changes are not a list.");
    changes.reserve(value->size());
    // If converting an element throws, the rows collected so far are dropped with it, so a caller
    // gets the whole list or an exception.
    for (auto& element : *value)
        changes.push_back(ServerChange::fromJson(std::move(element)));
    return changes;
}

// The member of an object body, to take parts over from; none when the body lacks it.
Json* ownedMember(Json& body, const char* key)
{
    // Looked up with find because operator[] on a non-const object would insert the missing key
    // and hide that it was absent.
    const auto found = body.find(key);
    return found == body.end() ? nullptr : &*found;
}

// True when the whole text is a number that fits a signed 64-bit integer. from_chars reads a minus
// but not a plus, so a leading plus is skipped first. "+42" and "-7" pass; an empty text, "+",
// "42x" (stop is not at the end) and "9223372036854775808" (out of range) do not.
bool isIntegerText(const std::string& text)
{
    std::int64_t parsed = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    return begin != end && error == std::errc() && stop == end;
}

std::vector<SyncAcknowledgement> readAcknowledgements(const HttpResponse& response)
{
    const Json& body = objectBody(response);
    const Json& list = jsonMember(body, "acknowledgements");
    std::vector<SyncAcknowledgement> acknowledgements;
    // A null list means that nothing was acknowledged and is no error here. Whether the
    // acknowledgements match the commands sent is not checked in this function.
    if (list.is_null()) return acknowledgements;
    if (!list.is_array()) throw SyncFormatError("The upload acknowledgements are not a list.");
    acknowledgements.reserve(list.size());
    for (const auto& element : list) {
        if (!element.is_object()) throw SyncFormatError("An upload acknowledgement is not an object.");
        acknowledgements.push_back(SyncAcknowledgement::fromJson(element));
    }
    return acknowledgements;
}

SyncChangePage readChangePage(HttpResponse& response, const std::string& sentCursor)
{
    Json& body = objectBody(response);
    SyncChangePage page;
    const Json& next = jsonMember(body, "nextCursor");
    // Without a new cursor the page keeps the one that was sent, so the position neither moves nor
    // becomes empty.
    page.nextCursor = next.is_null() ? sentCursor : jsonText(next);
    const Json& hasMore = jsonMember(body, "hasMore");
    // Null counts as no further page, but a value such as 1 or "true" is refused and not
    // interpreted.
    if (!hasMore.is_null() && !hasMore.is_boolean())
        throw SyncFormatError("The change page's hasMore is not a boolean.");
    page.hasMore = hasMore.is_boolean() && hasMore.get<bool>();
    // Comes last because it moves the payloads out of the body that the steps above read from.
    page.changes = optionalChangeList(ownedMember(body, "changes"), "change page's");
    return page;
}

// Stricter than readChangePage: the cursor, hasMore and the list must all be there in the right
// form, and nothing is replaced by a default. The echo is checked only when invoice numbers were
// sent.
SyncChangePage readHistoryPage(HttpResponse& response, const std::vector<std::string>& invoiceNumbers)
{
    Json& body = objectBody(response);
    if (!invoiceNumbers.empty()) {
        // An ERP that ignores the numbers would answer the whole history; refuse that rather than
        // caching invoices nobody asked for.
        const Json& echo = jsonMember(body, "invoiceNumbers");
        if (!echo.is_array()) throw SyncApiException(invoiceEchoMissing);
        // Compared as sets, so order and repetition don't matter: sent A, B, B matches an echo of
        // B, A.
        QSet<QString> echoed;
        for (const auto& number : echo)
            echoed.insert(QString::fromStdString(jsonText(number)));
        QSet<QString> sent;
        for (const auto& number : invoiceNumbers)
            sent.insert(QString::fromStdString(number));
        // Containment alone would let extra numbers through. With A and B sent and A, B and C
        // echoed, both sent numbers are found, but the sizes 3 and 2 differ and the page is
        // refused.
        if (echoed.size() != sent.size() || !echoed.contains(sent)) throw SyncApiException(invoiceEchoMissing);
    }
    const Json& next = jsonMember(body, "nextCursor");
    const Json& hasMore = jsonMember(body, "hasMore");
    Json* changes = ownedMember(body, "changes");
    // The pointer test has to stand before changes->is_array(), as ownedMember returns null for a
    // missing list. Everything is checked before the page is filled.
    if (next.is_null() || !isIntegerText(jsonText(next)) || !hasMore.is_boolean() || !changes || !changes->is_array()) {
        throw SyncApiException(invalidHistoryPage);
    }
    SyncChangePage page;
    page.nextCursor = jsonText(next);
    page.hasMore = hasMore.get<bool>();
    page.changes = optionalChangeList(changes, "history page's");
    return page;
}

// Without a sent id only a null echo matches. A number written with a fraction part is accepted if
// its value is equal, so 42.0 matches 42, while the text "42" does not.
bool sameCustomerId(const Json& echoed, std::optional<std::int64_t> sent)
{
    if (!sent) return echoed.is_null();
    if (echoed.is_number_integer()) return jsonNullableInt(echoed) == sent;
    if (echoed.is_number_float()) return echoed.get<double>() == static_cast<double>(*sent);
    return false;
}

std::vector<ServerChange> readCustomers(const HttpResponse& response, std::optional<std::int64_t> customerId,
                                        const std::optional<QString>& query)
{
    const Json& body = objectBody(response);
    // The scope is echoed so that an answer to another request (a proxy's cache, an ERP that
    // ignores the filter) is never taken for this customer.
    if (!body.contains("customerId") || !body.contains("query")) throw SyncApiException(invalidCustomerScope);
    // The const operator[] must not be used with a key that is missing, so this line and the next
    // depend on the contains checks above.
    if (!sameCustomerId(body["customerId"], customerId)) throw SyncApiException(invalidCustomerScope);
    const Json& echoedQuery = body["query"];
    // The comparison is exact, including case, against the trimmed text that fetchCustomers sent.
    // When no search was sent, the echo has to be null.
    const bool queryMatches =
        query ? echoedQuery.is_string() && QString::fromStdString(echoedQuery.get<std::string>()) == *query
              : echoedQuery.is_null();
    if (!queryMatches) throw SyncApiException(invalidCustomerScope);
    const Json& changes = jsonMember(body, "changes");
    // Exactly customerLimit rows are still accepted; one more refuses the whole answer, and
    // nothing is cut off.
    if (!changes.is_array() || changes.size() > static_cast<std::size_t>(HttpSyncApi::customerLimit)) {
        throw SyncApiException(invalidCustomerScope);
    }
    std::vector<ServerChange> rows;
    rows.reserve(changes.size());
    // Whatever standard exception a row causes is replaced by one SyncApiException, and the rows
    // already read are discarded with it.
    try {
        for (const auto& element : changes)
            rows.push_back(ServerChange::fromJson(element));
    } catch (const std::exception&) {
        throw SyncApiException(invalidCustomerSnapshot);
    }
    return rows;
}

// The list is required, so null is refused here, unlike in readChangePage. Errors from converting
// a row pass through unchanged, unlike in readCustomers.
std::vector<ServerChange> readBootstrap(const HttpResponse& response)
{
    const Json& changes = jsonMember(objectBody(response), "changes");
    if (!changes.is_array()) throw SyncApiException(invalidBootstrap);
    std::vector<ServerChange> rows;
    rows.reserve(changes.size());
    for (const auto& element : changes)
        rows.push_back(ServerChange::fromJson(element));
    return rows;
}

QCoro::Task<> postRegistration(Client client, bool recoveryMode, SyncDeviceIdentity identity)
{
    Json body = identityJson(identity);
    body["deviceName"] = syncDeviceName(identity.terminalId);
    body["platform"] = std::string(syncDevicePlatform);
    body["applicationVersion"] = std::string(syncApplicationVersion);
    body["databaseVersion"] = syncDatabaseVersion;
    body["recoveryMode"] = recoveryMode;
    const HttpResponse response = co_await send(std::move(client), HttpRequest::post(registerPath, std::move(body)));
    // Called for its check alone: it throws when the answer is not a JSON object. The content of
    // the answer is not used.
    objectBody(response);
}

QCoro::Task<SyncReadiness> fetchReadiness(Client client)
{
    const HttpResponse response = co_await send(std::move(client), HttpRequest::get(readinessPath));
    co_return SyncReadiness::fromJson(objectBody(response));
}

void writeUploadLog(const SyncUploadLogSink& sink, const QString& outcome, std::optional<int> statusCode,
                    const QElapsedTimer& stopwatch)
{
    // An empty std::function means that no log is wanted.
    if (!sink) return;
    try {
        sink(HttpSyncApi::uploadLogLine(outcome, statusCode, std::chrono::milliseconds(stopwatch.elapsed())));
    } catch (...) {
        // A broken log sink must not turn a settled upload into a failed one.
    }
}

// The upload body: the identity, the mode and the items as upload items, in batch order. It is
// written out item by item; the text is the compact JSON of that object.
QByteArray uploadBody(const SyncDeviceIdentity& identity, bool recoveryMode, const std::vector<std::string>& itemTexts)
{
    Json head = identityJson(identity);
    head["recoveryMode"] = recoveryMode;
    std::string text = head.dump();
    // dump() ends with the closing brace, which is taken off so that operations can follow as one
    // more member; the brace comes back at the end. The item texts are pasted in unparsed, so each
    // must be a complete JSON value. Texts a and b give
    // ...,"recoveryMode":false,"operations":[a,b]} and no items give an empty list.
    text.pop_back();
    text += R"(,"operations":[)";
    for (std::size_t i = 0; i < itemTexts.size(); ++i) {
        if (i > 0) text += ',';
        text += itemTexts[i];
    }
    text += "]}";
    return QByteArray::fromStdString(text);
}

QCoro::Task<std::vector<SyncAcknowledgement>> postUpload(Client client, SyncUploadLogSink log, QByteArray body,
                                                         std::function<void()> written)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Holds unless something more exact is known. A transport failure replaces it with the
    // failure's kind, and only acknowledgements that were read in full turn it into success. An
    // answer with status 200 whose list can't be read is thus logged as failed with
    // statusCode=200.
    QString outcome = QStringLiteral("failed");
    std::optional<int> statusCode;
    std::vector<SyncAcknowledgement> acknowledgements;
    try {
        // A big batch may take the ERP a while to post, so the upload waits up to 120 seconds for
        // its answer instead of the shared client's usual receive time-out.
        HttpResponse response;
        try {
            auto request = HttpRequest::postJsonText(uploadPath, std::move(body));
            request.receiveTimeout = std::chrono::seconds(120);
            request.written = std::move(written);
            // Calls the client directly and not through send(), because the log needs the
            // failure's kind, which is lost once it has become a SyncApiException.
            response = co_await client->send(std::move(request));
        } catch (const HttpFailure& transportFailure) {
            outcome = HttpSyncApi::failureKindName(transportFailure.kind());
            statusCode = transportFailure.statusCode();
            // Leaves the inner handler and is caught by the outer one, which writes the log line
            // and passes this exception on.
            throw HttpSyncApi::apiException(transportFailure);
        }
        // Set before the body is read, so that the log line of an unreadable answer still carries
        // the status.
        statusCode = response.statusCode;
        acknowledgements = readAcknowledgements(response);
        outcome = QStringLiteral("success");
    } catch (...) {
        // Logged on the spot (nothing to await), then passed on as it was thrown.
        writeUploadLog(log, outcome, statusCode, stopwatch);
        throw;
    }
    // Stands outside the try block, so the success path and the failure path write one line each
    // and never both.
    writeUploadLog(log, outcome, statusCode, stopwatch);
    co_return acknowledgements;
}

QCoro::Task<std::map<std::string, std::string>> fetchSummary(Client client, bool recoveryMode,
                                                             SyncDeviceIdentity identity)
{
    QUrlQuery query;
    addIdentity(query, identity);
    addRecoveryMode(query, recoveryMode);
    const HttpResponse response = co_await send(std::move(client), getRequest(summaryPath, std::move(query)));
    // The reference points into response, which stays in the coroutine frame until the loop below
    // has copied the cursors.
    const Json& cursors = jsonMember(objectBody(response), "cursors");
    if (!cursors.is_object()) throw SyncApiException(invalidSummary);
    std::map<std::string, std::string> summary;
    for (const auto& [table, cursor] : cursors.items())
        summary[table] = jsonText(cursor);
    co_return summary;
}

QCoro::Task<SyncChangePage> fetchChanges(Client client, bool recoveryMode, SyncDeviceIdentity identity,
                                         std::string table, std::string cursor)
{
    QUrlQuery query;
    addItem(query, "table", table);
    addItem(query, "after", cursor);
    addItem(query, "limit", std::int64_t{HttpSyncApi::pageLimit});
    addIdentity(query, identity);
    addRecoveryMode(query, recoveryMode);
    // Not const, since the reader moves the change payloads out of it.
    HttpResponse response = co_await send(std::move(client), getRequest(changesPath, std::move(query)));
    // The sent cursor goes along as the value to keep when the answer brings no new one.
    co_return readChangePage(response, cursor);
}

// Serves any history path the caller names. Unlike fetchChanges it does not send the recovery
// mode.
QCoro::Task<SyncChangePage> fetchHistoryPage(Client client, SyncDeviceIdentity identity, QString path,
                                             std::string table, std::string after,
                                             std::vector<std::string> invoiceNumbers)
{
    QUrlQuery query;
    addItem(query, "table", table);
    addItem(query, "after", after);
    addItem(query, "limit", std::int64_t{HttpSyncApi::pageLimit});
    addIdentity(query, identity);
    // Each number becomes an item of its own: A1 and A2 are sent as
    // invoiceNumbers=A1&invoiceNumbers=A2. An empty list adds nothing, and readHistoryPage then
    // expects no echo.
    for (const auto& number : invoiceNumbers)
        addItem(query, "invoiceNumbers", number);
    HttpResponse response = co_await send(std::move(client), getRequest(path, std::move(query)));
    co_return readHistoryPage(response, invoiceNumbers);
}

QCoro::Task<SyncChangePage> refuseInvoiceNumbers()
{
    throw SyncArgumentError(invoiceNumbersRefused);
    // Never reached, but it makes this function a coroutine. The error is therefore kept in the
    // task and appears when that is awaited; without this line it would be thrown straight out of
    // invoiceHistory.
    co_return SyncChangePage{};
}

QCoro::Task<std::vector<ServerChange>> fetchCustomers(Client client, SyncDeviceIdentity identity,
                                                      std::optional<std::int64_t> customerId,
                                                      std::optional<std::string> search)
{
    std::optional<QString> trimmed;
    // Trimmed once, so the length check, the request and the comparison with the echo all use the
    // same text.
    if (search) trimmed = QString::fromStdString(*search).trimmed();
    const bool byId = customerId.has_value();
    // The equality holds when both or neither of id and search are given, and both cases are
    // refused. Id 7 alone gives true against false and passes; id 0 fails the lower bound, and a
    // search of blanks is empty after trimming. No request has gone out by this point.
    if (byId == trimmed.has_value() || (byId && *customerId < 1) ||
        (trimmed && (trimmed->isEmpty() || trimmed->size() > customerQueryMaxLength))) {
        throw SyncArgumentError(customerScopeRefused);
    }
    QUrlQuery query;
    addIdentity(query, identity);
    if (customerId) addItem(query, "customerId", *customerId);
    if (trimmed) addItem(query, "query", *trimmed);
    const HttpResponse response = co_await send(std::move(client), getRequest(customersPath, std::move(query)));
    co_return readCustomers(response, customerId, trimmed);
}

// Identifies the device by its id alone; branch and terminal are not part of this request.
QCoro::Task<std::vector<ServerChange>> fetchBootstrap(Client client, std::string deviceId)
{
    QUrlQuery query;
    addItem(query, "deviceId", deviceId);
    const HttpResponse response = co_await send(std::move(client), getRequest(bootstrapPath, std::move(query)));
    co_return readBootstrap(response);
}

// Tries the keys in this order and takes the first text that is not blank. {"message":"
// ","detail":"Closed"} gives "Closed". None of the three gives nullopt, and the caller picks the
// fallback.
std::optional<std::string> bodyMessage(const Json& body)
{
    for (const char* key : {"message", "detail", "title"}) {
        const Json& value = jsonMember(body, key);
        if (value.is_null()) continue;
        const QString text = QString::fromStdString(jsonText(value)).trimmed();
        if (!text.isEmpty()) return text.toStdString();
    }
    return std::nullopt;
}

} // namespace

SyncUploadLogSink syncUploadLogWriter()
{
    // Without noquote, QDebug would put the line in quotation marks and escape special characters
    // in it.
    return [](const QString& line) { qCInfo(logging::syncUpload).noquote() << line; };
}

HttpSyncApi::HttpSyncApi(SyncRuntimeConfig config, ErpApiClient client, SyncUploadLogSink uploadLog)
    : config_(std::move(config)), client_(std::move(client)), uploadLog_(std::move(uploadLog))
{
}

// Like the other request members, this is a plain function that returns a coroutine's task. A
// co_await in here would make it a coroutine that holds this, and the object would then have to
// outlive the task.
QCoro::Task<> HttpSyncApi::registerDevice(SyncDeviceIdentity identity) const
{
    return postRegistration(client_.sharedClient(), config_.recoveryMode, std::move(identity));
}

QCoro::Task<SyncReadiness> HttpSyncApi::readiness() const
{
    return fetchReadiness(client_.sharedClient());
}

QCoro::Task<std::vector<SyncAcknowledgement>> HttpSyncApi::upload(const SyncDeviceIdentity& identity,
                                                                  const std::vector<SyncQueueItem>& items,
                                                                  std::function<void()> written) const
{
    // The body is made here, before the request task starts: the items need not outlive the call.
    return uploadPrepared(uploadRequestBody(identity, items), std::move(written));
}

// Turns the items into their texts and then builds the body just as the other overload does, so
// equal texts give equal bodies.
QByteArray HttpSyncApi::uploadRequestBody(const SyncDeviceIdentity& identity,
                                          const std::vector<SyncQueueItem>& items) const
{
    return uploadBody(identity, config_.recoveryMode, toUploadTexts(items));
}

QByteArray HttpSyncApi::uploadRequestBody(const SyncDeviceIdentity& identity,
                                          const std::vector<std::string>& itemTexts) const
{
    return uploadBody(identity, config_.recoveryMode, itemTexts);
}

// Sends the bytes as they are. The identity and the recovery mode were fixed when the body was
// made and are not looked at again.
QCoro::Task<std::vector<SyncAcknowledgement>> HttpSyncApi::uploadPrepared(QByteArray body,
                                                                          std::function<void()> written) const
{
    return postUpload(client_.sharedClient(), uploadLog_, std::move(body), std::move(written));
}

QCoro::Task<std::map<std::string, std::string>> HttpSyncApi::changeSummary(SyncDeviceIdentity identity) const
{
    return fetchSummary(client_.sharedClient(), config_.recoveryMode, std::move(identity));
}

QCoro::Task<SyncChangePage> HttpSyncApi::changes(SyncDeviceIdentity identity, std::string table,
                                                 std::string cursor) const
{
    return fetchChanges(client_.sharedClient(), config_.recoveryMode, std::move(identity), std::move(table),
                        std::move(cursor));
}

// Does not check the numbers: an empty list asks for the history without a filter. The limits on
// selected invoices are applied in invoiceHistory.
QCoro::Task<SyncChangePage> HttpSyncApi::historyPage(SyncDeviceIdentity identity, QString path, std::string table,
                                                     std::string after, std::vector<std::string> invoiceNumbers) const
{
    return fetchHistoryPage(client_.sharedClient(), std::move(identity), std::move(path), std::move(table),
                            std::move(after), std::move(invoiceNumbers));
}

QCoro::Task<SyncChangePage> HttpSyncApi::invoiceHistory(SyncDeviceIdentity identity, std::string table,
                                                        std::string after,
                                                        std::vector<std::string> invoiceNumbers) const
{
    // Accepts one number up to invoiceNumberLimit of them. A single blank number refuses the whole
    // list, so none are silently left out. Trimming serves this test only, and the numbers are
    // sent as they were given.
    bool valid = !invoiceNumbers.empty() && invoiceNumbers.size() <= static_cast<std::size_t>(invoiceNumberLimit);
    for (const auto& number : invoiceNumbers) {
        if (QString::fromStdString(number).trimmed().isEmpty()) valid = false;
    }
    if (!valid) return refuseInvoiceNumbers();
    return historyPage(std::move(identity), invoiceHistoryPath, std::move(table), std::move(after),
                       std::move(invoiceNumbers));
}

QCoro::Task<std::vector<ServerChange>> HttpSyncApi::customers(SyncDeviceIdentity identity,
                                                              std::optional<std::int64_t> customerId,
                                                              std::optional<std::string> query) const
{
    return fetchCustomers(client_.sharedClient(), std::move(identity), customerId, std::move(query));
}

QCoro::Task<std::vector<ServerChange>> HttpSyncApi::terminalBootstrap(std::string deviceId) const
{
    return fetchBootstrap(client_.sharedClient(), std::move(deviceId));
}

SyncApiException HttpSyncApi::apiException(const HttpFailure& failure)
{
    const std::optional<HttpResponse>& response = failure.response();
    const std::optional<int> statusCode = failure.statusCode();
    // An object body takes precedence over the normalized error, even if it holds no message:
    // {"code":5} yields the fallback text. The status code is passed on in all three cases and is
    // empty when the failure has none.
    if (response && response->data.is_object()) {
        return SyncApiException(bodyMessage(response->data).value_or(requestFailed), statusCode);
    }
    // Gets its turn when there is no answer at all or its body is not an object.
    if (const NormalizedApiException* normalized = failure.normalizedError()) {
        return SyncApiException(normalized->error().message().toStdString(), statusCode);
    }
    return SyncApiException(requestFailed, statusCode);
}

QString HttpSyncApi::uploadLogLine(const QString& outcome, std::optional<int> statusCode,
                                   std::chrono::milliseconds duration)
{
    // The three values go into one arg call, which replaces the markers in a single pass, so a '%'
    // inside a value is not taken for a marker. For success, 200 and 1500 ms the line ends in
    // outcome=success statusCode=200 durationMs=1500.
    return QStringLiteral("POST /api/v1/sync/upload outcome=%1 statusCode=%2 durationMs=%3")
        .arg(outcome, statusCode ? QString::number(*statusCode) : QStringLiteral("null"),
             QString::number(duration.count()));
}

QString HttpSyncApi::failureKindName(HttpFailureKind kind)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator without a case.
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpFailureKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    // Covers a value outside the listed enumerators; without it the function could end without
    // returning anything.
    return QStringLiteral("unknown");
}

} // namespace valtora
