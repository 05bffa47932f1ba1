/*
 * Registers the transfer routes on the simulator and turns each HTTP request into one call on
 * ErpSimIbt. Each handler first parses its path, query or body, and answers 400 when that fails,
 * so the state object is called only with parsed values. Business refusals come from ErpSimIbt
 * instead: the GET handlers send them with status 200 and a success flag in the body, while the
 * two POST handlers pass on the status that the state chose. The handlers keep a reference to ibt,
 * so it must outlive the routes.
 */
#include "ibt_endpoints.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "ibt_state.h"

#include <QJsonDocument>

namespace valtora::erpsim {

namespace {

// Owner branches are answered as a bare JSON array, without the success envelope that the object
// answers carry.
ErpSimResponse jsonArray(const QJsonArray& array)
{
    return ErpSimResponse{200, "application/json", QJsonDocument(array).toJson(QJsonDocument::Compact)};
}

// A missing key and a value that is not an integer both give nullopt, so callers cannot tell them
// apart: "branchId=abc" is answered with the same "branchId is required." as no branchId.
std::optional<qint64> queryInteger(const ErpSimRequest& request, const QString& key)
{
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    bool ok = false;
    const qint64 value = request.query.queryItemValue(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ErpSimResponse badRequest(const QString& message)
{
    return ErpSimResponse::error(400, QString(), message);
}

} // namespace

void addIbtEndpoints(ErpSimulator& simulator, ErpSimIbt& ibt)
{
    simulator.route(Method::Get, routes::ibtBranchCapabilities, Access::deviceSession,
                    [&ibt](const ErpSimRequest&) { return ErpSimResponse::json(200, ibt.branchCapabilities()); });

    simulator.route(Method::Get, routes::ibtOwnerBranches, Access::deviceSession, [&ibt](const ErpSimRequest& request) {
        bool ok = false;
        const qint64 id = request.pathParameters.value(QStringLiteral("id")).toLongLong(&ok);
        if (!ok) return badRequest(QStringLiteral("The branch id is not a number."));
        return jsonArray(ibt.ownerBranches(id));
    });

    simulator.route(Method::Get, routes::ibtScanTag, Access::deviceSession, [&ibt](const ErpSimRequest& request) {
        const auto branch = queryInteger(request, QStringLiteral("branchId"));
        if (!branch) return badRequest(QStringLiteral("branchId is required."));
        return ErpSimResponse::json(200, ibt.scanTag(*branch, request.query.queryItemValue(QStringLiteral("tagId"))));
    });

    simulator.route(Method::Get, routes::ibtScanProduct, Access::deviceSession, [&ibt](const ErpSimRequest& request) {
        const auto branch = queryInteger(request, QStringLiteral("branchId"));
        if (!branch) return badRequest(QStringLiteral("branchId is required."));
        return ErpSimResponse::json(200,
                                    ibt.scanProduct(*branch, request.query.queryItemValue(QStringLiteral("code"))));
    });

    simulator.route(Method::Get, routes::ibtHistory, Access::deviceSession, [&ibt](const ErpSimRequest& request) {
        const auto from = queryInteger(request, QStringLiteral("branchFromId"));
        const auto to = queryInteger(request, QStringLiteral("branchToId"));
        // Equal has_value() results mean that both filters or neither were given, and both cases
        // are refused. An unreadable number counts as not given, so branchFromId=x with
        // branchToId=2 lists what branch 2 received.
        if (from.has_value() == to.has_value())
            return badRequest(QStringLiteral("Exactly one of branchFromId and branchToId is required."));
        // An absent or unreadable page falls back to 1 and pageSize to 50; an explicit 0 or
        // negative number is kept and refused below.
        const int page = static_cast<int>(queryInteger(request, QStringLiteral("page")).value_or(1));
        const int pageSize = static_cast<int>(queryInteger(request, QStringLiteral("pageSize")).value_or(50));
        if (page < 1 || pageSize < 1) return badRequest(QStringLiteral("page and pageSize count from 1."));
        return ErpSimResponse::json(200, ibt.history(from, to, page, pageSize));
    });

    simulator.route(Method::Get, routes::ibtTransfer, Access::deviceSession, [&ibt](const ErpSimRequest& request) {
        bool ok = false;
        const qint64 id = request.pathParameters.value(QStringLiteral("id")).toLongLong(&ok);
        if (!ok) return badRequest(QStringLiteral("The transfer id is not a number."));
        return ErpSimResponse::json(200, ibt.transferAnswer(id));
    });

    // The two mutations; faults scripted for their paths (a dropped answer after the commit, a
    // duplicate-success answer, a delay) apply as for every route.
    const auto mutation = [&ibt](ErpSimIbt::Answer (ErpSimIbt::*work)(const QJsonObject&)) {
        // The member pointer is captured by copy because the parameter is gone once the handler
        // has been returned; ibt still refers to the caller's object. Both mutations share this
        // body check and the passing on of status and body.
        return [&ibt, work](const ErpSimRequest& request) {
            const auto body = request.jsonObject();
            if (!body) return badRequest(QStringLiteral("The body is not a JSON object."));
            const ErpSimIbt::Answer answer = (ibt.*work)(*body);
            return ErpSimResponse::json(answer.status, answer.body);
        };
    };
    simulator.route(Method::Post, routes::ibtSend, Access::deviceSession, mutation(&ErpSimIbt::send));
    simulator.route(Method::Post, routes::ibtConfirm, Access::deviceSession, mutation(&ErpSimIbt::confirm));
}

} // namespace valtora::erpsim
