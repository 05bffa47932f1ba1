#pragma once

#include "../store/erp_sim_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace valtora::erpsim {

// Who a synchronisation request says it comes from.
struct ErpSimSyncIdentity {
    QString deviceId;
    qint64 branchId = 0;
    qint64 terminalId = 0;
};

// A device as it last registered.
struct ErpSimSyncDevice {
    ErpSimSyncIdentity identity;
    QString deviceName;
    QString platform;
    QString applicationVersion;
    qint64 databaseVersion = 0;
    bool recoveryMode = false;
    int registrations = 0;
    QDateTime registeredAt;
    QDateTime lastSeenAt;
};

// A decision a test forces on the next new command for a row, instead of committing it.
struct ErpSimSyncVerdict {
    enum class Status { failed, conflict };

    Status status = Status::failed;
    QString message; // left out of the acknowledgement when empty
    std::optional<qint64> serverVersion;

    static ErpSimSyncVerdict failed(const QString& message = {});
    static ErpSimSyncVerdict conflict(const QString& message = {}, std::optional<qint64> serverVersion = {});
};

// What committing one command gives back to the terminal.
struct ErpSimSyncCommit {
    std::optional<qint64> serverVersion;
    QJsonObject procedureResult; // left out when empty
    QJsonObject serverPayload;   // left out when empty
};

// Commits one upload operation (the item as received) for the identity that sent it.
using ErpSimSyncCommandHandler = std::function<ErpSimSyncCommit(
    const QJsonObject& operation, const ErpSimSyncIdentity& identity, ErpSimSyncTables& tables)>;
// Replaces an upload answer's acknowledgement list (after the work is done): drops, duplicates,
// reorders or renames acknowledgements, or adds stale ones.
using ErpSimSyncAcknowledgementRewrite = std::function<QJsonArray(const QJsonArray& acknowledgements)>;

// A request the ERP refuses as a whole (a 4xx answer with this message).
class ErpSimSyncRefusal : public std::runtime_error {
public:
    ErpSimSyncRefusal(int status, const QString& message);
    int status() const noexcept { return status_; }

private:
    int status_;
};

} // namespace valtora::erpsim
