#pragma once

// The report and stock clients' wire for tests: erp-sim on loopback TLS and the real shared ERP
// client of a device whose session never changes.

#include "support/fixed_session_client.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/operations/erp_sim_reports.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace valtora::test {

struct ReportWire {
    erpsim::ErpSimulator erp;
    std::shared_ptr<HttpClient> client;

    ReportWire()
    {
        if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
        const QString refresh = QStringLiteral("rt-reports-device");
        erp.state().addDevice(refresh,
                              erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant"), 5432});
        const auto issued = erp.state().issueAccessToken(refresh);
        client =
            fixedSessionApiClient(erp.baseUrl(), issued->token,
                                  TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant"), 5432},
                                  {}, {erp.caCertificate()});
    }

    int count(erpsim::Method method, QLatin1StringView path) { return erp.journal().count(method, QString(path)); }

    // The body of the last request to the path, parsed with its key order kept.
    nlohmann::ordered_json lastBody(erpsim::Method method, QLatin1StringView path)
    {
        const auto entries = erp.journal().entries(method, QString(path));
        if (entries.isEmpty()) throw std::runtime_error("no request reached " + QString(path).toStdString());
        return nlohmann::ordered_json::parse(entries.last().body.toStdString());
    }

    // The next request to the path is answered with this status and JSON text instead.
    void answerNext(erpsim::Method method, QLatin1StringView path, const QByteArray& body, int status = 200)
    {
        erp.faults().push(method, QString(path),
                          erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{status, "application/json", body}));
    }

    void dropNext(erpsim::Method method, QLatin1StringView path)
    {
        erp.faults().push(method, QString(path), erpsim::ErpSimFault::closeWithoutAnswer());
    }
};

} // namespace valtora::test
