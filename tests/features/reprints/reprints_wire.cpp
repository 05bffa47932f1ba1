/*
 * Connects the real ERP client and the reprint gateway to the simulator, and gives the simulator
 * two supervisors whose function numbers decide which reprints their codes allow.
 */
#include "reprints_wire.h"

#include "erp-sim/transactions/returns_state.h"

#include <QJsonDocument>

namespace valtora::test {

ReprintsWire::ReprintsWire(const QDateTime& now) : clock(now)
{
    api = std::make_unique<ErpApiClient>(client);
    // The gateway works through the client, so the client has to exist first.
    gateway = std::make_unique<HttpReprintsGateway>(*api, clock);
    erp.returns().addSupervisor(QStringLiteral("4826"), erpsim::ErpSimSupervisor{2, QStringLiteral("Pieter"), {7, 8}});
    erp.returns().addSupervisor(QStringLiteral("7000"), erpsim::ErpSimSupervisor{3, QStringLiteral("Lerato"), {5}});
}

void ReprintsWire::answerNext(erpsim::Method method, const QString& path, const QJsonObject& body, int status)
{
    answerNext(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

} // namespace valtora::test
