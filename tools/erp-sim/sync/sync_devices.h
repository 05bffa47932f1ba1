#pragma once

#include "sync_values.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace valtora::erpsim {

// The devices registered with the ERP: who may upload, and when each was last seen.
class ErpSimSyncDevices {
public:
    explicit ErpSimSyncDevices(ErpSimStore& shared) : shared_(shared) {}

    // The register endpoint's work; throws ErpSimSyncRefusal for an incomplete registration.
    QJsonObject registerDevice(const QJsonObject& body);
    std::optional<ErpSimSyncDevice> device(const QString& deviceId) const;
    // The device seen last (by registration time), or none before any registered.
    std::optional<ErpSimSyncDevice> latestDevice() const;
    // Throws ErpSimSyncRefusal (403) unless the device is registered for the identity's branch
    // terminal.
    void requireRegistered(const ErpSimSyncIdentity& identity) const;
    // Marks a registered device seen now.
    void markSeen(const QString& deviceId);

private:
    ErpSimStore& shared_;
    QHash<QString, ErpSimSyncDevice> devices_;
};

} // namespace valtora::erpsim
