/*
 * Registers the synchronisation routes on the simulator and turns each request's query or body
 * into arguments for the devices, uploads and downloads parts. The small readers throw
 * ErpSimSyncRefusal on the first bad value they meet, and the wrapper around a route's work
 * catches it and builds the error answer, so the route lambdas spell out little but the successful
 * path. No request data is kept here; the lambdas hold only a pointer to the sync state.
 */
#include "sync_endpoints.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "sync_state.h"

#include <functional>

namespace valtora::erpsim {

namespace {

// Inclusive: limit=1000 passes, while limit=1001 is refused with 400 instead of being cut down.
constexpr int maximumLimit = 1000;

// A missing key and a key with an empty value both give an empty string, so a caller that must
// tell them apart asks hasQueryItem first.
QString item(const ErpSimRequest& request, const char* key)
{
    return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Gives none both for a missing key and for text that is no 64-bit integer: "limit=abc" looks the
// same as no limit at all.
std::optional<qint64> integerItem(const ErpSimRequest& request, const char* key)
{
    if (!request.query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
    bool ok = false;
    const qint64 value = item(request, key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ErpSimSyncIdentity queryIdentity(const ErpSimRequest& request)
{
    const QString device = item(request, "deviceId");
    const auto branch = integerItem(request, "branchId");
    const auto terminal = integerItem(request, "terminalId");
    // The two optionals are tested before they are dereferenced, so the order of these conditions
    // matters. Trimming serves only the blank test; the device id is returned as it was sent, with
    // any surrounding spaces.
    if (device.trimmed().isEmpty() || !branch || !terminal || *branch < 1 || *terminal < 1) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The request does not name its device, branch and terminal."));
    }
    return {device, *branch, *terminal};
}

QString requiredTable(const ErpSimRequest& request)
{
    const QString table = item(request, "table");
    // Only blankness is checked at this point, and the name goes on untrimmed.
    if (table.trimmed().isEmpty()) throw ErpSimSyncRefusal(400, QStringLiteral("The request names no table."));
    return table;
}

// "BOOTSTRAP" (from the start) only where the table download allows it; otherwise a counter value.
qint64 cursor(const ErpSimRequest& request, bool bootstrapAllowed)
{
    // A missing "after" is empty text, which fails the number parse and is refused with 400; a
    // client that starts from the beginning has to say so, with 0 or, where allowed, BOOTSTRAP.
    // Only the prefix is compared, so longer text beginning with that word also gives 0.
    const QString text = item(request, "after");
    if (bootstrapAllowed && text.startsWith(QLatin1String("BOOTSTRAP"))) return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0) throw ErpSimSyncRefusal(400, QStringLiteral("The cursor is not valid."));
    return value;
}

int limit(const ErpSimRequest& request)
{
    const auto value = integerItem(request, "limit");
    // There is no default page size: a missing limit is refused like an unreadable one. The range
    // check also keeps the narrowing to int below lossless.
    if (!value || *value < 1 || *value > maximumLimit) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The page limit is not valid."));
    }
    return static_cast<int>(*value);
}

QJsonObject body(const ErpSimRequest& request)
{
    const std::optional<QJsonObject> object = request.jsonObject();
    if (!object) throw ErpSimSyncRefusal(400, QStringLiteral("The body is not a JSON object."));
    return *object;
}

// Turns a refusal into the ERP's error answer.
Handler answering(std::function<QJsonObject(const ErpSimRequest&)> work)
{
    // Only ErpSimSyncRefusal is turned into an answer; any other exception leaves the handler. The
    // refusal stored its message as UTF-8, hence fromUtf8 when it is read back.
    return [work = std::move(work)](const ErpSimRequest& request) {
        try {
            return ErpSimResponse::json(200, work(request));
        } catch (const ErpSimSyncRefusal& refusal) {
            return ErpSimResponse::error(refusal.status(), QString(), QString::fromUtf8(refusal.what()));
        }
    };
}

// The same for work that answers its JSON text itself.
Handler answeringText(std::function<QByteArray(const ErpSimRequest&)> work)
{
    return [work = std::move(work)](const ErpSimRequest& request) {
        try {
            // The bytes go out as they are, without being parsed, so the work must return one
            // complete JSON text.
            return ErpSimResponse{200, "application/json", work(request)};
        } catch (const ErpSimSyncRefusal& refusal) {
            return ErpSimResponse::error(refusal.status(), QString(), QString::fromUtf8(refusal.what()));
        }
    };
}

} // namespace

void addSyncEndpoints(ErpSimulator& simulator, ErpSimSync& sync)
{
    // The route lambdas copy this pointer, so the ErpSimSync must live for as long as they can be
    // called.
    ErpSimSync* state = &sync;
    const auto add = [&simulator](Method method, QLatin1StringView path,
                                  std::function<QJsonObject(const ErpSimRequest&)> work) {
        simulator.route(method, path, Access::deviceSession, answering(std::move(work)));
    };

    add(Method::Post, routes::registerDevice,
        [state](const ErpSimRequest& request) { return state->devices().registerDevice(body(request)); });
    add(Method::Get, routes::syncReadiness, [state](const ErpSimRequest&) { return state->uploads().readiness(); });
    add(Method::Post, routes::syncUpload,
        [state](const ErpSimRequest& request) { return state->uploads().upload(body(request)); });
    add(Method::Get, routes::syncSummary,
        [state](const ErpSimRequest& request) { return state->downloads().summary(queryIdentity(request)); });
    // Pages of a large catalogue are joined from each row's stored change text.
    simulator.route(Method::Get, routes::syncChanges, Access::deviceSession,
                    answeringText([state](const ErpSimRequest& request) {
                        // Called only for its refusal; the identity itself is not used to choose
                        // the changes.
                        queryIdentity(request);
                        // C++ leaves the order in which arguments are evaluated open, so with
                        // several bad parameters it is not fixed which message the client gets.
                        return state->downloads().changesJson(requiredTable(request), cursor(request, true),
                                                              limit(request));
                    }));
    add(Method::Get, routes::syncBranchHistory, [state](const ErpSimRequest& request) {
        // Here the identity does reach the download side. The false makes BOOTSTRAP a bad cursor,
        // so the first page is asked for with 0.
        return state->downloads().branchHistory(queryIdentity(request), requiredTable(request), cursor(request, false),
                                                limit(request));
    });
    add(Method::Get, routes::syncInvoiceHistory, [state](const ErpSimRequest& request) {
        queryIdentity(request);
        // The key may be repeated: invoiceNumbers=A&invoiceNumbers=B gives a list of two, and
        // leaving it out gives an empty list.
        return state->downloads().invoiceHistory(
            requiredTable(request), cursor(request, false), limit(request),
            request.query.allQueryItemValues(QStringLiteral("invoiceNumbers"), QUrl::FullyDecoded));
    });
    add(Method::Get, routes::syncCustomers, [state](const ErpSimRequest& request) {
        queryIdentity(request);
        std::optional<qint64> customerId;
        // Asking for the key first separates "no filter" from "unreadable filter": without
        // customerId the optional stays empty, while customerId=abc is refused.
        if (request.query.hasQueryItem(QStringLiteral("customerId"))) {
            customerId = integerItem(request, "customerId");
            if (!customerId) throw ErpSimSyncRefusal(400, QStringLiteral("The customer id is not a number."));
        }
        std::optional<QString> query;
        // An empty "query=" is passed on as a set but empty text, which differs from leaving the
        // key out.
        if (request.query.hasQueryItem(QStringLiteral("query"))) query = item(request, "query");
        return state->downloads().customers(customerId, query);
    });
    add(Method::Get, routes::syncTerminalBootstrap, [state](const ErpSimRequest& request) {
        // Needs a device id but, unlike the other downloads, neither branch nor terminal, and the
        // id is not passed on.
        if (item(request, "deviceId").trimmed().isEmpty()) {
            throw ErpSimSyncRefusal(400, QStringLiteral("The request names no device."));
        }
        return state->downloads().terminalBootstrap();
    });
}

} // namespace valtora::erpsim
