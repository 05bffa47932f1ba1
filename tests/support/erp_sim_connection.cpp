/*
 * Connects a real ERP client to a running simulator over one fixed session. The constructor starts
 * the simulator, registers a device and has a token issued for it, then builds the client from
 * that token. Afterwards the tests queue faults to script answers, and read what the client sent
 * from the simulator's journal.
 */
#include "support/erp_sim_connection.h"

#include "support/fixed_session_client.h"

#include <QUrlQuery>

#include <stdexcept>

namespace valtora::test {

namespace {

const QString refreshToken = QStringLiteral("rt-test-device-secret");
const QString tenantDatabase = QStringLiteral("tenant_db");
const QString tenantHost = QStringLiteral("db.tenant.internal");
constexpr int tenantPort = 5432;

} // namespace

ErpSimConnection::ErpSimConnection(HttpTimeouts timeouts, const QUrl& baseUrl)
{
    // Listening comes first, since the base URL handed to the client below depends on the port
    // picked here.
    if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
    // The device is registered before a token is asked for under the same refresh token, with the
    // same tenant values the client gets below.
    erp.state().addDevice(refreshToken, erpsim::ErpSimTenant{tenantDatabase, tenantHost, tenantPort});
    const auto issued = erp.state().issueAccessToken(refreshToken);
    if (!issued) throw std::runtime_error("erp-sim issued no access token");
    accessToken_ = issued->token;
    client = fixedSessionApiClient(baseUrl.isEmpty() ? erp.baseUrl() : baseUrl, accessToken_,
                                   TenantDatabaseProfile{tenantDatabase, tenantHost, tenantPort}, timeouts,
                                   {erp.caCertificate()});
}

std::shared_ptr<HttpClient> deviceSessionClient(erpsim::ErpSimulator& erp, const QString& refreshToken,
                                                HttpTimeouts timeouts)
{
    // One value feeds both the registration and the client's profile, so the two cannot disagree.
    const erpsim::ErpSimTenant tenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant"), 5432};
    erp.state().addDevice(refreshToken, tenant);
    const auto issued = erp.state().issueAccessToken(refreshToken);
    if (!issued) throw std::runtime_error("erp-sim issued no access token");
    return fixedSessionApiClient(erp.baseUrl(), issued->token,
                                 TenantDatabaseProfile{tenant.databaseName, tenant.databaseHost, tenant.databasePort},
                                 timeouts, {erp.caCertificate()});
}

void ErpSimConnection::answerNext(erpsim::Method method, const QString& path, const QByteArray& body, int status)
{
    erp.faults().push(method, path,
                      erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{status, "application/json", body}));
}

void ErpSimConnection::dropNext(erpsim::Method method, const QString& path)
{
    erp.faults().push(method, path, erpsim::ErpSimFault::closeWithoutAnswer());
}

int ErpSimConnection::count(erpsim::Method method, const QString& path)
{
    return erp.journal().count(method, path);
}

int ErpSimConnection::requests()
{
    return erp.journal().entries().size();
}

erpsim::ErpSimJournalEntry ErpSimConnection::last(erpsim::Method method, const QString& path)
{
    const auto entries = erp.journal().entries(method, path);
    // Checked here because last() on an empty list is undefined; lastBody and lastQuery rely on it
    // too.
    if (entries.isEmpty()) throw std::runtime_error("no request reached " + path.toStdString());
    return entries.last();
}

nlohmann::ordered_json ErpSimConnection::lastBody(erpsim::Method method, const QString& path)
{
    // A body that is not JSON, an empty one included, makes parse throw.
    return nlohmann::ordered_json::parse(last(method, path).body.toStdString());
}

QString ErpSimConnection::lastQuery(erpsim::Method method, const QString& path)
{
    // Percent escapes are resolved, so q=a%20b reads as q=a b.
    return QUrlQuery(last(method, path).query).toString(QUrl::FullyDecoded);
}

} // namespace valtora::test
