#include "reprints_wire.h"

#include "support/fixed_session_client.h"

#include "erp-sim/transactions/returns_state.h"

#include <QJsonDocument>

#include <stdexcept>

namespace valtora::test {

ReprintsWire::ReprintsWire(const QDateTime& now) : clock(now)
{
    if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
    const QString refreshToken = QStringLiteral("rt-reprints-device");
    erp.state().addDevice(refreshToken, erpsim::ErpSimTenant{QStringLiteral("tenant_db"),
                                                             QStringLiteral("db.tenant.internal"), 5432});
    const auto issued = erp.state().issueAccessToken(refreshToken);
    if (!issued) throw std::runtime_error("erp-sim issued no access token");
    api = std::make_unique<ErpApiClient>(std::shared_ptr<HttpClient>(fixedSessionApiClient(
        erp.baseUrl(), issued->token,
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, {},
        {erp.caCertificate()})));
    gateway = std::make_unique<HttpReprintsGateway>(*api, clock);
    erp.returns().addSupervisor(QStringLiteral("4826"), erpsim::ErpSimSupervisor{2, QStringLiteral("Pieter"), {7, 8}});
    erp.returns().addSupervisor(QStringLiteral("7000"), erpsim::ErpSimSupervisor{3, QStringLiteral("Lerato"), {5}});
}

void ReprintsWire::answerNext(erpsim::Method method, const QString& path, const QJsonObject& body, int status)
{
    answerNext(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

void ReprintsWire::answerNext(erpsim::Method method, const QString& path, const QByteArray& body, int status)
{
    erp.faults().push(method, path,
                      erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{status, "application/json", body}));
}

int ReprintsWire::count(erpsim::Method method, const QString& path) const
{
    return const_cast<erpsim::ErpSimulator&>(erp).journal().count(method, path);
}

nlohmann::ordered_json ReprintsWire::lastBody(erpsim::Method method, const QString& path) const
{
    const auto entries = const_cast<erpsim::ErpSimulator&>(erp).journal().entries(method, path);
    if (entries.isEmpty()) throw std::runtime_error("no request reached " + path.toStdString());
    return nlohmann::ordered_json::parse(entries.last().body.toStdString());
}

} // namespace valtora::test
