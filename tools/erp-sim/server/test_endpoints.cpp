#include "server_endpoints.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace valtora::erpsim {

// Not part of the ERP's API: they give client tests a guarded endpoint that does nothing else.
void addTestEndpoints(ErpSimulator& simulator)
{
    ErpSimState& state = simulator.state();
    simulator.route(Method::Get, routes::ping, Access::deviceSession, [&state](const ErpSimRequest&) {
        return ErpSimResponse::json(200, {{QStringLiteral("success"), true},
                                          {QStringLiteral("time"), state.nowUtc().toString(Qt::ISODateWithMs)}});
    });

    // Answers the JSON body it was sent and the tenant headers it saw.
    simulator.route(Method::Post, routes::echo, Access::deviceSession, [](const ErpSimRequest& request) {
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        if (body.isNull()) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not JSON."));
        const QJsonObject tenantHeaders{
            {QStringLiteral("X-Tenant-Database-Name"), QString::fromUtf8(request.header("X-Tenant-Database-Name"))},
            {QStringLiteral("X-Tenant-Database-Host"), QString::fromUtf8(request.header("X-Tenant-Database-Host"))},
            {QStringLiteral("X-Tenant-Database-Port"), QString::fromUtf8(request.header("X-Tenant-Database-Port"))}};
        return ErpSimResponse::json(
            200, {{QStringLiteral("success"), true},
                  {QStringLiteral("echo"), body.isObject() ? QJsonValue(body.object()) : QJsonValue(body.array())},
                  {QStringLiteral("tenantHeaders"), tenantHeaders}});
    });
}

} // namespace valtora::erpsim
