#include "sync_api_wire.h"

#include "core/api/erp_http_client.h"
#include "support/fixed_session_client.h"

#include <stdexcept>

namespace valtora::test {

namespace {

const QString refreshToken = QStringLiteral("rt-sync-device-secret");

} // namespace

SyncApiWire::SyncApiWire(HttpTimeouts timeouts, bool recoveryMode)
{
    if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
    erp.state().addDevice(
        refreshToken, erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432});
    const auto issued = erp.state().issueAccessToken(refreshToken);
    if (!issued) throw std::runtime_error("erp-sim issued no access token");
    accessToken_ = issued->token;

    const QString token = accessToken_;
    client_ = fixedSessionApiClient(
        erp.baseUrl(), token,
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, timeouts,
        {erp.caCertificate()});
    SyncRuntimeConfig config;
    config.recoveryMode = recoveryMode;
    api = std::make_unique<HttpSyncApi>(config, ErpApiClient(client_),
                                        [this](const QString& line) { uploadLog.append(line); });
}

std::unique_ptr<HttpSyncApi> SyncApiWire::makeApi(SyncUploadLogSink uploadLog) const
{
    return std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(client_), std::move(uploadLog));
}

void SyncApiWire::registerDevice()
{
    erp.sync().devices().registerDevice({{QStringLiteral("deviceId"), QString::fromStdString(identity.deviceId)},
                                         {QStringLiteral("branchId"), static_cast<qint64>(identity.branchId)},
                                         {QStringLiteral("terminalId"), static_cast<qint64>(identity.terminalId)},
                                         {QStringLiteral("deviceName"), QStringLiteral("Valtora POS terminal 12")},
                                         {QStringLiteral("platform"), QStringLiteral("linux")},
                                         {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
                                         {QStringLiteral("databaseVersion"), 1},
                                         {QStringLiteral("recoveryMode"), false}});
}

void SyncApiWire::answerNext(erpsim::Method method, const QString& path, const QByteArray& body, int status)
{
    erp.faults().push(method, path,
                      erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{status, "application/json", body}));
}

void SyncApiWire::answerNext(erpsim::Method method, const QString& path, const nlohmann::ordered_json& body, int status)
{
    answerNext(method, path, QByteArray::fromStdString(body.dump()), status);
}

erpsim::ErpSimJournalEntry SyncApiWire::last(erpsim::Method method, const QString& path)
{
    const auto entries = erp.journal().entries(method, path);
    if (entries.isEmpty()) throw std::runtime_error("no request reached " + path.toStdString());
    return entries.last();
}

int SyncApiWire::count(erpsim::Method method, const QString& path)
{
    return erp.journal().count(method, path);
}

QUrlQuery SyncApiWire::query(const erpsim::ErpSimJournalEntry& entry)
{
    return QUrlQuery(entry.query);
}

QStringList SyncApiWire::queryKeys(const erpsim::ErpSimJournalEntry& entry)
{
    QStringList keys;
    for (const auto& [key, value] : query(entry).queryItems())
        keys.append(key);
    return keys;
}

nlohmann::ordered_json SyncApiWire::body(const erpsim::ErpSimJournalEntry& entry)
{
    return nlohmann::ordered_json::parse(entry.body.toStdString());
}

QStringList SyncApiWire::keys(const nlohmann::ordered_json& object)
{
    QStringList names;
    for (const auto& [key, value] : object.items())
        names.append(QString::fromStdString(key));
    return names;
}

} // namespace valtora::test
