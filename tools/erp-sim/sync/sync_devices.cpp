/*
 * Keeps one in-memory record per device id and checks identities against it. Registration
 * validates the whole body before touching the map, then creates or refreshes the record;
 * requireRegistered() compares later identities with the one stored last. Each method here holds
 * the store's mutex while it works, and look-ups hand out copies that stay unchanged once the lock
 * is released.
 */
#include "sync_devices.h"

#include "sync_json.h"

#include <QMutexLocker>

namespace valtora::erpsim {

using syncjson::bodyIdentity;
using syncjson::wholeNumber;

QJsonObject ErpSimSyncDevices::registerDevice(const QJsonObject& body)
{
    QMutexLocker lock(&shared_.mutex);
    const auto identity = bodyIdentity(body);
    const auto databaseVersion = wholeNumber(body.value(QStringLiteral("databaseVersion")));
    if (!identity || !body.value(QStringLiteral("deviceName")).isString() ||
        !body.value(QStringLiteral("platform")).isString() ||
        !body.value(QStringLiteral("applicationVersion")).isString() || !databaseVersion ||
        !body.value(QStringLiteral("recoveryMode")).isBool()) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The device registration is incomplete."));
    }
    const QDateTime now = shared_.clock();
    // Creates the record for a new device id. It is reached only after the checks above, so a
    // refused body leaves no empty record behind.
    ErpSimSyncDevice& device = devices_[identity->deviceId];
    // The count is still 0 only for a new record, so registering again keeps the first
    // registeredAt but replaces the identity, which can move the device to another terminal.
    if (device.registrations == 0) device.registeredAt = now;
    device.identity = *identity;
    device.deviceName = body.value(QStringLiteral("deviceName")).toString();
    device.platform = body.value(QStringLiteral("platform")).toString();
    device.applicationVersion = body.value(QStringLiteral("applicationVersion")).toString();
    device.databaseVersion = *databaseVersion;
    device.recoveryMode = body.value(QStringLiteral("recoveryMode")).toBool();
    device.registrations += 1;
    device.lastSeenAt = now;
    return {{QStringLiteral("success"), true},
            {QStringLiteral("deviceId"), identity->deviceId},
            {QStringLiteral("registeredAt"), device.registeredAt.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<ErpSimSyncDevice> ErpSimSyncDevices::device(const QString& deviceId) const
{
    QMutexLocker lock(&shared_.mutex);
    const auto found = devices_.constFind(deviceId);
    return found == devices_.cend() ? std::nullopt : std::optional<ErpSimSyncDevice>(*found);
}

std::optional<ErpSimSyncDevice> ErpSimSyncDevices::latestDevice() const
{
    QMutexLocker lock(&shared_.mutex);
    std::optional<ErpSimSyncDevice> latest;
    for (const ErpSimSyncDevice& candidate : devices_) {
        // On equal times the first one met stays, and QHash iteration order is unspecified.
        if (!latest || candidate.lastSeenAt > latest->lastSeenAt) latest = candidate;
    }
    return latest;
}

void ErpSimSyncDevices::requireRegistered(const ErpSimSyncIdentity& identity) const
{
    QMutexLocker lock(&shared_.mutex);
    const auto known = devices_.constFind(identity.deviceId);
    // Knowing the device id is not enough: after a move to another terminal, the old identity is
    // refused.
    if (known == devices_.cend() || known->identity.branchId != identity.branchId ||
        known->identity.terminalId != identity.terminalId) {
        throw ErpSimSyncRefusal(403, QStringLiteral("The device is not registered for this branch terminal."));
    }
}

void ErpSimSyncDevices::markSeen(const QString& deviceId)
{
    QMutexLocker lock(&shared_.mutex);
    const auto known = devices_.find(deviceId);
    // Uses find() rather than operator[], so an unknown id is ignored instead of gaining an empty
    // record.
    if (known != devices_.end()) known->lastSeenAt = shared_.clock();
}

} // namespace valtora::erpsim
