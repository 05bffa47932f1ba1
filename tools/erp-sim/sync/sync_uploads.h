#pragma once

#include "sync_ledger.h"
#include "sync_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace valtora::erpsim {

class ErpSimSyncCommands;
class ErpSimSyncDevices;
class ErpSimSyncFaults;

// The upload side of synchronisation: every uploaded operation gets one acknowledgement, and the
// ledger keeps each decision under its idempotency key.
//
// A key the ledger knows is answered as before when the command is the same, and refused (FAILED,
// "The idempotency key was reused with a different payload.") when it is not. A new command is
// FAILED or CONFLICT when a verdict was pushed for its row, CONFLICT when the ERP holds the row at
// another version than the command's base version, and otherwise committed by its command handler
// and SYNCED.
class ErpSimSyncUploads {
public:
    ErpSimSyncUploads(ErpSimStore& shared, ErpSimSyncDevices& devices, ErpSimSyncFaults& faults,
                      const ErpSimSyncCommands& commands);

    // The upload endpoint's work; throws ErpSimSyncRefusal for an upload it refuses as a whole.
    QJsonObject upload(const QJsonObject& body);
    // The readiness endpoint's answer: ready, and whether an upload was synced in the last hour.
    QJsonObject readiness() const;

    // The ledger, in decision order.
    QList<ErpSimSyncDocument> documents() const;
    std::optional<ErpSimSyncDocument> document(const QString& idempotencyKey) const;
    // The documents committed for one row, whatever their keys: more than one means the row was
    // posted twice.
    QList<ErpSimSyncDocument> committedDocumentsFor(const QString& recordGuid) const;
    int uploadCount() const;

    // The ledger as ErpSimSyncLedger::toJson() gives it, and taken back whole (same throws).
    QJsonArray keptLedger() const;
    void restoreLedger(const QJsonArray& entries);

private:
    QJsonObject acknowledge(const QJsonObject& operation, const ErpSimSyncIdentity& identity);

    ErpSimStore& shared_;
    ErpSimSyncDevices& devices_;
    ErpSimSyncFaults& faults_;
    const ErpSimSyncCommands& commands_;
    ErpSimSyncLedger ledger_;
    std::optional<QDateTime> lastSuccessfulSyncAt_;
    int uploads_ = 0;
    int conflicts_ = 0;
};

} // namespace valtora::erpsim
