#include "server_endpoints.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"

namespace valtora::erpsim {

// The session endpoint is called without tenant headers and without a bearer token: it is how the
// device gets its bearer token in the first place.
void addSessionEndpoints(ErpSimulator& simulator)
{
    ErpSimState& state = simulator.state();
    simulator.route(
        Method::Post, routes::sessionRefresh, Access::anonymous, [&state](const ErpSimRequest& request) {
            const std::optional<QJsonObject> body = request.jsonObject();
            const QJsonValue refreshToken = body ? body->value(QStringLiteral("refreshToken")) : QJsonValue();
            if (!refreshToken.isString() || refreshToken.toString().isEmpty())
                return ErpSimResponse::error(400, QString(), QStringLiteral("The request carries no refreshToken."));
            const std::optional<IssuedAccessToken> issued = state.issueAccessToken(refreshToken.toString());
            if (!issued)
                return ErpSimResponse::error(401, QStringLiteral("AUTH_INVALID"),
                                             QStringLiteral("The device session was refused."));
            return ErpSimResponse::json(
                200, {{QStringLiteral("success"), true},
                      {QStringLiteral("accessToken"), issued->token},
                      {QStringLiteral("accessTokenExpiresUtc"), issued->expiresUtc.toString(Qt::ISODateWithMs)}});
        });
}

} // namespace valtora::erpsim
