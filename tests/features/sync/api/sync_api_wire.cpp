/*
 * Connects the upload and change API under test to a simulated server over a real HTTP client, and
 * gives tests short ways to script answers and read requests. The constructor builds the main API,
 * whose log lines collect in uploadLog, and makeApi adds others on the same client. The static
 * helpers turn journal entries into query keys and JSON for assertions.
 */
#include "sync_api_wire.h"

namespace valtora::test {

SyncApiWire::SyncApiWire(HttpTimeouts timeouts, bool recoveryMode) : ErpSimConnection(timeouts)
{
    SyncRuntimeConfig config;
    config.recoveryMode = recoveryMode;
    // The log callback captures this fixture, so the API must not be used after the fixture is
    // gone.
    api = std::make_unique<HttpSyncApi>(config, ErpApiClient(client),
                                        [this](const QString& line) { uploadLog.append(line); });
}

// Uses the default configuration, so a recovery mode given to the constructor does not carry over.
std::unique_ptr<HttpSyncApi> SyncApiWire::makeApi(SyncUploadLogSink uploadLog) const
{
    return std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(client), std::move(uploadLog));
}

// Writes to the simulator's device list directly, without a request through the client.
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

void SyncApiWire::answerNext(erpsim::Method method, const QString& path, const nlohmann::ordered_json& body, int status)
{
    answerNext(method, path, QByteArray::fromStdString(body.dump()), status);
}

QUrlQuery SyncApiWire::query(const erpsim::ErpSimJournalEntry& entry)
{
    return QUrlQuery(entry.query);
}

QStringList SyncApiWire::queryKeys(const erpsim::ErpSimJournalEntry& entry)
{
    QStringList keys;
    // A key sent twice is listed twice.
    for (const auto& [key, value] : query(entry).queryItems())
        keys.append(key);
    return keys;
}

nlohmann::ordered_json SyncApiWire::body(const erpsim::ErpSimJournalEntry& entry)
{
    // Throws when the body is not valid JSON, which fails the calling test.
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
