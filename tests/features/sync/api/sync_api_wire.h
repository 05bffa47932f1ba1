#pragma once

// HttpSyncApi over the real shared ERP client against erp-sim on loopback TLS (ErpSimConnection),
// and the upload log lines kept for assertions.

#include "features/sync/data/http_sync_api.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/sync/sync_state.h"

#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>

namespace valtora::test {

// Compact JSON text: QCOMPARE cannot take nlohmann values (their conversion operator makes its
// overloads ambiguous), so tests compare these texts.
inline QString dumped(const nlohmann::ordered_json& value)
{
    return QString::fromStdString(value.dump());
}

class SyncApiWire : public ErpSimConnection {
public:
    explicit SyncApiWire(HttpTimeouts timeouts = {}, bool recoveryMode = false);

    SyncDeviceIdentity identity{"device-7f3a", 3, 12};
    QStringList uploadLog;
    std::unique_ptr<HttpSyncApi> api;

    erpsim::ErpSimSync& sync() { return erp.sync(); }

    // Another client on the same wire, logging uploads to `uploadLog`.
    std::unique_ptr<HttpSyncApi> makeApi(SyncUploadLogSink uploadLog) const;
    // Registers the fixture's identity with the simulator.
    void registerDevice();
    using ErpSimConnection::answerNext;
    // A canned JSON answer for the next request to the path.
    void answerNext(erpsim::Method method, const QString& path, const nlohmann::ordered_json& body, int status = 200);

    static QUrlQuery query(const erpsim::ErpSimJournalEntry& entry);
    // The keys of the query in the order sent.
    static QStringList queryKeys(const erpsim::ErpSimJournalEntry& entry);
    static nlohmann::ordered_json body(const erpsim::ErpSimJournalEntry& entry);
    // The keys of a JSON object in order.
    static QStringList keys(const nlohmann::ordered_json& object);
};

} // namespace valtora::test
