/*
 * Decides what becomes of each operation a terminal uploads and remembers the decision, so that a
 * resent operation gets its earlier answer instead of a second commit. upload() checks the batch
 * as a whole before it decides the first item, then hands the items one by one to acknowledge().
 * That method asks the ledger first, then checks the fields, then weighs a forced verdict and the
 * row's version, and runs the command handler last. The finished list goes through faults_, so
 * what a terminal receives can differ from what the ledger holds. The store's mutex guards this
 * state: acknowledge() does not lock and relies on upload() holding it.
 */
#include "sync_uploads.h"

#include "sync_commands.h"
#include "sync_devices.h"
#include "sync_faults.h"
#include "sync_json.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QStringList>

namespace valtora::erpsim {

namespace {

using syncjson::wholeNumber;

const QString keyReused = QStringLiteral("The idempotency key was reused with a different payload.");
const QString versionConflict = QStringLiteral("Server version conflict.");
const QStringList operations{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};

// acknowledge() returns this without recording it in the ledger. A new key refused for a bad field
// therefore stays unknown, and the terminal can send it again with the operation corrected.
QJsonObject failedAck(const QString& key, const QString& message)
{
    return {{QStringLiteral("idempotencyKey"), key},
            {QStringLiteral("status"), QStringLiteral("FAILED")},
            {QStringLiteral("message"), message}};
}

// baseServerVersion is not part of the text, so resending a key with nothing but another base
// version still counts as the same command.
QByteArray fingerprint(const QJsonObject& operation)
{
    // QJsonObject keeps its keys sorted, so the same command gives the same text in any key order.
    const QJsonObject command{{QStringLiteral("command"), operation.value(QStringLiteral("command"))},
                              {QStringLiteral("tableName"), operation.value(QStringLiteral("tableName"))},
                              {QStringLiteral("recordGuid"), operation.value(QStringLiteral("recordGuid"))},
                              {QStringLiteral("operation"), operation.value(QStringLiteral("operation"))},
                              {QStringLiteral("payload"), operation.value(QStringLiteral("payload"))}};
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

} // namespace

ErpSimSyncUploads::ErpSimSyncUploads(ErpSimStore& shared, ErpSimSyncDevices& devices, ErpSimSyncFaults& faults,
                                     const ErpSimSyncCommands& commands)
    : shared_(shared), devices_(devices), faults_(faults), commands_(commands)
{
}

QJsonObject ErpSimSyncUploads::upload(const QJsonObject& body)
{
    // Held for the whole batch, so other users of the store see either none or all of its
    // decisions.
    QMutexLocker lock(&shared_.mutex);
    const auto identity = syncjson::bodyIdentity(body);
    if (!identity) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The upload does not name its device, branch and terminal."));
    }
    devices_.requireRegistered(*identity);
    const QJsonValue list = body.value(QStringLiteral("operations"));
    if (!list.isArray()) throw ErpSimSyncRefusal(400, QStringLiteral("The upload has no operations list."));
    // Keys are checked in a pass of their own. If the third item lacks one, the batch is refused
    // before the first two have been committed or recorded.
    for (const auto& operation : list.toArray()) {
        const QJsonValue key = operation.toObject().value(QStringLiteral("idempotencyKey"));
        if (!operation.isObject() || !key.isString() || key.toString().trimmed().isEmpty()) {
            throw ErpSimSyncRefusal(400, QStringLiteral("Every upload operation needs an idempotency key."));
        }
    }
    // Placed after the refusals above, so an upload refused as a whole does not count in
    // uploadCount(). An empty operations list is accepted and does count.
    devices_.markSeen(identity->deviceId);
    ++uploads_;

    QJsonArray acknowledgements;
    bool anySynced = false;
    // List order matters: an operation is checked against the rows as the handlers of earlier
    // operations in the same batch left them.
    for (const auto& operation : list.toArray()) {
        const QJsonObject acknowledgement = acknowledge(operation.toObject(), *identity);
        // A repeat answered from the ledger as SYNCED counts too, so resending an already
        // committed batch also renews the last successful sync.
        anySynced = anySynced || acknowledgement.value(QStringLiteral("status")).toString() == QLatin1String("SYNCED");
        acknowledgements.append(acknowledgement);
    }
    if (anySynced) lastSuccessfulSyncAt_ = shared_.clock();
    return {{QStringLiteral("success"), true},
            {QStringLiteral("acknowledgements"), faults_.rewriteAcknowledgements(acknowledgements)}};
}

QJsonObject ErpSimSyncUploads::acknowledge(const QJsonObject& operation, const ErpSimSyncIdentity& identity)
{
    const QString key = operation.value(QStringLiteral("idempotencyKey")).toString();
    ErpSimSyncDocument known;
    // Asked before the field checks and before a verdict is taken, so a repeat uses up no verdict
    // and runs no handler. A remembered CONFLICT is repeated as well, with its old conflictId; the
    // same command needs a new key to be decided afresh.
    switch (ledger_.lookup(key, fingerprint(operation), &known)) {
    case ErpSimSyncLedger::Lookup::repeat:
        return known.acknowledgement;
    case ErpSimSyncLedger::Lookup::refused:
        return failedAck(key, keyReused);
    case ErpSimSyncLedger::Lookup::unknown:
        break;
    }

    const QString command = operation.value(QStringLiteral("command")).toString();
    const QString kind = operation.value(QStringLiteral("operation")).toString();
    const QString table = operation.value(QStringLiteral("tableName")).toString();
    const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
    const ErpSimSyncCommandHandler handler = commands_.handler(command);
    if (!handler) {
        return failedAck(key, QStringLiteral("Unsupported synchronization procedure command: ") + command);
    }
    // The comparison is case-sensitive: "INSERT" passes, "insert" is refused.
    if (!operations.contains(kind)) return failedAck(key, QStringLiteral("Unsupported sync operation: ") + kind);
    if (table.isEmpty() || guid.trimmed().isEmpty()) {
        return failedAck(key, QStringLiteral("The operation does not name its row."));
    }
    if (!operation.value(QStringLiteral("payload")).isObject()) {
        return failedAck(key, QStringLiteral("The operation has no payload object."));
    }

    ErpSimSyncDocument document;
    document.idempotencyKey = key;
    document.command = command;
    document.tableName = table;
    document.recordGuid = guid;
    document.operation = kind;
    document.payload = operation.value(QStringLiteral("payload")).toObject();
    // restoreLedger() reads this time to work out the last successful sync.
    document.decidedAt = shared_.clock();

    QJsonObject acknowledgement{{QStringLiteral("idempotencyKey"), key}};
    // Taken after the field checks, so a malformed operation does not use up the verdict waiting
    // for its row. It is looked up by GUID alone, whatever the table.
    std::optional<ErpSimSyncVerdict> verdict = faults_.takeVerdict(guid);
    const ErpSimSyncRow* held = shared_.tables.find(table, guid);
    // A missing or unusable base version counts as 0. With the row held at version 3, base 2
    // becomes a conflict that reports version 3, while base 3 goes on to the handler. A row the
    // ERP does not hold has no version to compare, so its base is ignored.
    const qint64 base = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0);
    if (!verdict && held && held->version != base) {
        verdict = ErpSimSyncVerdict::conflict(versionConflict, held->version);
    }
    if (verdict && verdict->status == ErpSimSyncVerdict::Status::failed) {
        // Nothing was written, so nothing is remembered: the terminal may send the key again.
        acknowledgement.insert(QStringLiteral("status"), QStringLiteral("FAILED"));
        if (!verdict->message.isEmpty()) acknowledgement.insert(QStringLiteral("message"), verdict->message);
        return acknowledgement;
    }
    // Failed verdicts have returned above, so what is left is a conflict, either forced or found
    // by the version check.
    if (verdict) {
        acknowledgement.insert(QStringLiteral("status"), QStringLiteral("CONFLICT"));
        acknowledgement.insert(QStringLiteral("conflictId"), QStringLiteral("conflict-%1").arg(++conflicts_));
        if (verdict->serverVersion) acknowledgement.insert(QStringLiteral("serverVersion"), *verdict->serverVersion);
        // A forced conflict can concern a row the ERP does not hold; the answer then has no
        // serverPayload.
        if (held) acknowledgement.insert(QStringLiteral("serverPayload"), held->payload);
        if (!verdict->message.isEmpty()) acknowledgement.insert(QStringLiteral("message"), verdict->message);
        document.acknowledgement = acknowledgement;
        ledger_.record(document, fingerprint(operation));
        return acknowledgement;
    }

    // Runs before the ledger records, so a key is remembered as committed only once its handler
    // has returned. The handler may change the tables, so held must not be read after this call.
    const ErpSimSyncCommit commit = handler(operation, identity, shared_.tables);
    acknowledgement.insert(QStringLiteral("status"), QStringLiteral("SYNCED"));
    if (commit.serverVersion) acknowledgement.insert(QStringLiteral("serverVersion"), *commit.serverVersion);
    if (!commit.procedureResult.isEmpty()) {
        acknowledgement.insert(QStringLiteral("procedureResult"), commit.procedureResult);
    }
    if (!commit.serverPayload.isEmpty()) acknowledgement.insert(QStringLiteral("serverPayload"), commit.serverPayload);
    document.acknowledgement = acknowledgement;
    // Set on this path alone. committedDocumentsFor() and restoreLedger() use it to tell commits
    // from recorded conflicts.
    document.commits = 1;
    ledger_.record(document, fingerprint(operation));
    return acknowledgement;
}

QJsonObject ErpSimSyncUploads::readiness() const
{
    QMutexLocker lock(&shared_.mutex);
    // The limit is inclusive: a sync 3600 seconds ago is still recent, one 3601 seconds ago is
    // not. Without a sync so far the answer is false.
    const bool recent = lastSuccessfulSyncAt_ && lastSuccessfulSyncAt_->secsTo(shared_.clock()) <= 3600;
    return {{QStringLiteral("ready"), faults_.ready()},
            {QStringLiteral("recentSuccessfulSync"), recent},
            {QStringLiteral("lastSuccessfulSyncAt"), syncjson::timeOrNull(lastSuccessfulSyncAt_)}};
}

QList<ErpSimSyncDocument> ErpSimSyncUploads::documents() const
{
    QMutexLocker lock(&shared_.mutex);
    return ledger_.documents();
}

std::optional<ErpSimSyncDocument> ErpSimSyncUploads::document(const QString& idempotencyKey) const
{
    QMutexLocker lock(&shared_.mutex);
    return ledger_.document(idempotencyKey);
}

QList<ErpSimSyncDocument> ErpSimSyncUploads::committedDocumentsFor(const QString& recordGuid) const
{
    QMutexLocker lock(&shared_.mutex);
    QList<ErpSimSyncDocument> result;
    for (const auto& document : ledger_.documents()) {
        if (document.recordGuid == recordGuid && document.commits > 0) result.append(document);
    }
    return result;
}

int ErpSimSyncUploads::uploadCount() const
{
    QMutexLocker lock(&shared_.mutex);
    return uploads_;
}

QJsonArray ErpSimSyncUploads::keptLedger() const
{
    QMutexLocker lock(&shared_.mutex);
    return ledger_.toJson();
}

void ErpSimSyncUploads::restoreLedger(const QJsonArray& entries)
{
    QMutexLocker lock(&shared_.mutex);
    // Runs before the time is reset, so if it throws, the previous last sync time is still in
    // place.
    ledger_.restore(entries);
    // The last upload the kept ledger committed is the terminal's last successful synchronisation:
    // a restarted ERP still knows it (readiness stays "recent" within the hour).
    lastSuccessfulSyncAt_.reset();
    for (const ErpSimSyncDocument& document : ledger_.documents()) {
        if (document.commits < 1 || !document.decidedAt.isValid()) continue;
        // Takes the latest decision time rather than the last entry, so the result does not depend
        // on the order of the entries.
        if (!lastSuccessfulSyncAt_ || document.decidedAt > *lastSuccessfulSyncAt_)
            lastSuccessfulSyncAt_ = document.decidedAt;
    }
}

} // namespace valtora::erpsim
