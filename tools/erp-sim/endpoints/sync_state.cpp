/*
 * Plays the ERP's side of terminal synchronization in memory: it registers devices, decides
 * uploaded operations and hands rows out in pages. A device registers first; upload() then passes
 * each operation to acknowledge(), which asks the ledger about the idempotency key, applies a
 * scripted verdict or the row version check, and otherwise runs the handler registered for the
 * command against the tables. Committed and conflicting answers go into the ledger, so a resent
 * key gets its first answer back. One mutex guards all this state; acknowledge() and takeVerdict()
 * take no lock and count on upload() holding it.
 */
#include "sync_state.h"

#include "sync_layby_posting.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <cmath>

namespace valtora::erpsim {

namespace {

const QString keyReused = QStringLiteral("The idempotency key was reused with a different payload.");
const QString versionConflict = QStringLiteral("Server version conflict.");

// By default these store the payload as a row; UPDATE_BRANCH_TERMINAL gets a handler of its own
// further down.
const QStringList rowCommands{QStringLiteral("UPDATE_BRANCH_TERMINAL"), QStringLiteral("APPLY_RFID_TAG"),
                              QStringLiteral("POST_PAYOUT"), QStringLiteral("UPSERT_SHIFT")};
// By default these write no row and just answer a version; the entry for POST_INVOICE is replaced
// later in installDefaultHandlers().
const QStringList documentCommands{QStringLiteral("POST_INVOICE"), QStringLiteral("POST_QUOTATION"),
                                   QStringLiteral("SEND_IBT")};
const QStringList operations{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
// The payload columns that UPDATE_BRANCH_TERMINAL raises and echoes. A counter missing from this
// list would be stored as sent, even if lower, and left out of the procedure result.
const QStringList terminalCounters{QStringLiteral("next_customer"), QStringLiteral("next_credit_note"),
                                   QStringLiteral("next_invoice"),  QStringLiteral("next_quotation"),
                                   QStringLiteral("next_ibt"),      QStringLiteral("next_pay_out"),
                                   QStringLiteral("next_pick"),     QStringLiteral("next_payment")};
// This list and the next one decide what the history calls accept: a table outside them is refused
// with status 400.
const QStringList branchHistoryTables{QStringLiteral("pay_out"), QStringLiteral("ibt_header"),
                                      QStringLiteral("ibt_detail")};
const QStringList invoiceHistoryTables{QStringLiteral("invoice_header"), QStringLiteral("invoice_detail"),
                                       QStringLiteral("invoice_payment")};
// Bootstrap rows leave in this table order, company first and branch_terminal last.
const QStringList bootstrapTables{QStringLiteral("company"), QStringLiteral("branch"), QStringLiteral("curr_code"),
                                  QStringLiteral("branch_terminal")};
const QStringList customerSearchColumns{
    QStringLiteral("customer_no"), QStringLiteral("first_name"), QStringLiteral("surname"), QStringLiteral("name"),
    QStringLiteral("cell"),        QStringLiteral("phone"),      QStringLiteral("email"),   QStringLiteral("vat_no")};
// Caps a text search; a lookup by customer id is not limited by it.
constexpr int customerLimit = 50;

// A JSON number without fraction, or (in row payloads) a text holding one.
std::optional<qint64> wholeNumber(const QJsonValue& value, bool acceptText = false)
{
    // The bound lies just under 2^53, up to which a double holds each whole number exactly, so the
    // cast loses nothing. 12.0 gives 12, while 12.5 and 1e16 give no value.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15) {
            return static_cast<qint64>(number);
        }
        return std::nullopt;
    }
    // The text must be a plain integer once trimmed: " 42 " gives 42, while "42.0" and an empty
    // text give no value.
    if (acceptText && value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

// Whole numbers go through wholeNumber() because QString::number on a double keeps six significant
// digits: 1234567 would become "1.23457e+06" and no longer match an invoice number or a phone
// search. A value that is neither text nor number gives an empty string.
QString text(const QJsonValue& value)
{
    if (value.isString()) return value.toString();
    if (value.isDouble()) {
        if (const auto number = wholeNumber(value)) return QString::number(*number);
        return QString::number(value.toDouble());
    }
    return {};
}

// A missing time goes out as JSON null, so the field is present either way.
QJsonValue timeOrNull(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(time->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonArray changeList(const QList<ErpSimSyncRow>& rows)
{
    QJsonArray changes;
    for (const auto& row : rows)
        changes.append(row.toChange());
    return changes;
}

// The cursor is sent as text, which keeps all its digits even where a JSON number read as a double
// would round it. summary() sends its cursors in the same form.
QJsonObject pageAnswer(const ErpSimSyncPage& page)
{
    return {{QStringLiteral("nextCursor"), QString::number(page.nextCursor)},
            {QStringLiteral("hasMore"), page.hasMore},
            {QStringLiteral("changes"), changeList(page.rows)}};
}

// Callers return this without recording it in the ledger, so a refused operation does not use up
// its idempotency key.
QJsonObject failedAck(const QString& key, const QString& message)
{
    return {{QStringLiteral("idempotencyKey"), key},
            {QStringLiteral("status"), QStringLiteral("FAILED")},
            {QStringLiteral("message"), message}};
}

// Gives no value unless the device id is non-blank text and both ids are JSON numbers of at least
// 1; an id sent as the text "7" does not count here. The device id is kept untrimmed, so it has to
// be spelled the same way at registration and upload.
std::optional<ErpSimSyncIdentity> bodyIdentity(const QJsonObject& body)
{
    const QJsonValue device = body.value(QStringLiteral("deviceId"));
    const auto branch = wholeNumber(body.value(QStringLiteral("branchId")));
    const auto terminal = wholeNumber(body.value(QStringLiteral("terminalId")));
    if (!device.isString() || device.toString().trimmed().isEmpty() || !branch || !terminal || *branch < 1 ||
        *terminal < 1) {
        return std::nullopt;
    }
    return ErpSimSyncIdentity{device.toString(), *branch, *terminal};
}

// The base version is left out: the same key and command sent again with another baseServerVersion
// still count as the same operation, while a changed payload makes it a reuse of the key.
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

ErpSimSyncVerdict ErpSimSyncVerdict::failed(const QString& message)
{
    return {Status::failed, message, std::nullopt};
}

ErpSimSyncVerdict ErpSimSyncVerdict::conflict(const QString& message, std::optional<qint64> serverVersion)
{
    return {Status::conflict, message, serverVersion};
}

// The message is held as UTF-8 in the runtime_error, next to the HTTP status to answer with.
ErpSimSyncRefusal::ErpSimSyncRefusal(int status, const QString& message)
    : std::runtime_error(message.toStdString()), status_(status)
{
}

// Timestamps and the age check in readiness() all read this clock, so whoever builds the object
// decides what "now" is.
ErpSimSync::ErpSimSync(Clock clock) : clock_(std::move(clock))
{
    installDefaultHandlers();
}

// The order matters: the loops fill in a general handler for each listed command, and the later
// assignments overwrite two of them. Some handlers capture `this`, so they stay bound to the
// object that installed them and would not follow a copy or a move.
void ErpSimSync::installDefaultHandlers()
{
    // Row commands carry the row's columns: the ERP keeps the row and hands it out again.
    const auto writeRow = [this](const QJsonObject& operation, const QJsonObject& payload,
                                 ErpSimSyncTables& tables) -> qint64 {
        const QString table = operation.value(QStringLiteral("tableName")).toString();
        const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
        if (operation.value(QStringLiteral("operation")).toString() == QLatin1String("DELETE")) {
            // Deleting a row the ERP does not hold first creates it from the payload, so that
            // there is a row to mark as deleted and a version to answer. Without this step the
            // lookup below could find nothing to dereference. For a row already held, the payload
            // of the delete is ignored.
            if (!tables.find(table, guid)) tables.put(table, guid, payload);
            tables.remove(table, guid, clock_());
            return tables.find(table, guid)->version;
        }
        // INSERT and UPDATE are handled alike. The version returned here reaches the terminal as
        // serverVersion, and its next upload of the row must name it as baseServerVersion.
        return tables.put(table, guid, payload);
    };
    for (const QString& command : rowCommands) {
        handlers_[command] = [writeRow](const QJsonObject& operation, const ErpSimSyncIdentity&,
                                        ErpSimSyncTables& tables) {
            ErpSimSyncCommit commit;
            commit.serverVersion = writeRow(operation, operation.value(QStringLiteral("payload")).toObject(), tables);
            return commit;
        };
    }

    // The ERP's document counters never go back: a terminal that lost its counters gets the
    // ERP's higher values in the answer.
    handlers_[QStringLiteral("UPDATE_BRANCH_TERMINAL")] =
        [writeRow](const QJsonObject& operation, const ErpSimSyncIdentity& identity, ErpSimSyncTables& tables) {
            const QString table = operation.value(QStringLiteral("tableName")).toString();
            const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
            QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
            // Null when the ERP has no such row yet; the counters are then stored as sent. The
            // held row has to be read before writeRow() replaces its values.
            const ErpSimSyncRow* held = tables.find(table, guid);
            for (const QString& counter : terminalCounters) {
                const auto sent = wholeNumber(payload.value(counter), true);
                const auto kept = held ? wholeNumber(held->payload.value(counter), true) : std::nullopt;
                // With next_invoice held at 120, an upload of 95 is raised to 120, while 130 stays
                // as it is. Both sides may be numbers or text, but a raised value is written as a
                // number. A counter absent from the payload is not added.
                if (sent && kept && *kept > *sent) payload.insert(counter, *kept);
            }
            ErpSimSyncCommit commit;
            commit.serverVersion = writeRow(operation, payload, tables);
            // The id comes from the terminal that uploads, not from the payload.
            commit.procedureResult = {{QStringLiteral("id"), identity.terminalId},
                                      {QStringLiteral("branch_id"), payload.value(QStringLiteral("branch_id"))},
                                      {QStringLiteral("terminal_no"), payload.value(QStringLiteral("terminal_no"))},
                                      {QStringLiteral("guid_branch_terminal"), guid}};
            // Runs after the raise above, so the terminal reads back the values that were stored.
            for (const QString& counter : terminalCounters) {
                if (payload.contains(counter)) commit.procedureResult.insert(counter, payload.value(counter));
            }
            return commit;
        };

    for (const QString& command : documentCommands) {
        handlers_[command] = [](const QJsonObject& operation, const ErpSimSyncIdentity&, ErpSimSyncTables&) {
            ErpSimSyncCommit commit;
            // The answered version is one above the base the terminal named: base 4 gives 5, and a
            // missing base counts as 0 and gives 1.
            commit.serverVersion = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0) + 1;
            return commit;
        };
    }

    // The ERP posts an invoice under the numbers the terminal issued and says so.
    handlers_[QStringLiteral("POST_INVOICE")] = [this](const QJsonObject& operation,
                                                       const ErpSimSyncIdentity& identity, ErpSimSyncTables& tables) {
        const QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
        ErpSimSyncCommit commit;
        commit.serverVersion = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0) + 1;
        // A lay-by is posted under the ERP's own lay-by number, and the answer says so.
        if (payload.value(QStringLiteral("type")).toString() == QLatin1String("LBY")) {
            commit.procedureResult.insert(QStringLiteral("type"), QStringLiteral("LBY"));
            commit.procedureResult.insert(QStringLiteral("invoice_no"),
                                          postLaybyInvoice(operation, identity.branchId, clock_(), tables));
            return commit;
        }
        commit.procedureResult.insert(QStringLiteral("invoice_no"), payload.value(QStringLiteral("invoice_no")));
        // The two names differ on purpose of the protocol: the upload carries credit_note_number,
        // the answer credit_note_no.
        if (payload.value(QStringLiteral("type")).toString() == QLatin1String("CNT")) {
            commit.procedureResult.insert(QStringLiteral("credit_note_no"),
                                          payload.value(QStringLiteral("credit_note_number")));
        }
        return commit;
    };
}

// Writes directly to the tables, past the ledger and the version check. Once the row's version has
// moved, a terminal that still uploads on the former version gets a conflict.
qint64 ErpSimSync::putRow(const QString& table, const QString& guid, const QJsonObject& payload)
{
    QMutexLocker lock(&mutex_);
    return tables_.put(table, guid, payload);
}

bool ErpSimSync::deleteRow(const QString& table, const QString& guid)
{
    QMutexLocker lock(&mutex_);
    return tables_.remove(table, guid, clock_());
}

// Changes just what readiness() reports; upload() does not consult it.
void ErpSimSync::setReady(bool ready)
{
    QMutexLocker lock(&mutex_);
    ready_ = ready;
}

// Verdicts queue up per record GUID and are used first in, first out, one for each operation on
// that row that gets as far as a decision. Repeated keys and malformed operations use none.
void ErpSimSync::pushVerdict(const QString& recordGuid, ErpSimSyncVerdict verdict)
{
    QMutexLocker lock(&mutex_);
    verdicts_[recordGuid].push_back(std::move(verdict));
}

// Each queued rewrite serves one upload and alters just the answer that goes out. The ledger keeps
// the acknowledgements as decided, so a resend gets the unaltered ones unless another rewrite is
// waiting.
void ErpSimSync::rewriteNextAcknowledgements(ErpSimSyncAcknowledgementRewrite rewrite)
{
    QMutexLocker lock(&mutex_);
    rewrites_.push_back(std::move(rewrite));
}

void ErpSimSync::clearAcknowledgementRewrites()
{
    QMutexLocker lock(&mutex_);
    rewrites_.clear();
}

// Replaces the default for the command; an empty handler makes the command unsupported. Handlers
// run inside upload() with the mutex held, so they should work on the tables passed to them
// instead of calling back into the locking methods.
void ErpSimSync::setCommandHandler(const QString& command, ErpSimSyncCommandHandler handler)
{
    QMutexLocker lock(&mutex_);
    handlers_[command] = std::move(handler);
}

// Hands out a copy, because a pointer into the tables could change under the caller once the lock
// is released. A deleted row is still found, with its deleted flag set.
std::optional<ErpSimSyncRow> ErpSimSync::row(const QString& table, const QString& guid) const
{
    QMutexLocker lock(&mutex_);
    const ErpSimSyncRow* found = tables_.find(table, guid);
    return found ? std::optional<ErpSimSyncRow>(*found) : std::nullopt;
}

QList<ErpSimSyncRow> ErpSimSync::rows(const QString& table) const
{
    QMutexLocker lock(&mutex_);
    return tables_.rows(table);
}

qint64 ErpSimSync::head(const QString& table) const
{
    QMutexLocker lock(&mutex_);
    return tables_.head(table);
}

std::optional<ErpSimSyncDevice> ErpSimSync::device(const QString& deviceId) const
{
    QMutexLocker lock(&mutex_);
    const auto found = devices_.constFind(deviceId);
    return found == devices_.cend() ? std::nullopt : std::optional<ErpSimSyncDevice>(*found);
}

std::optional<ErpSimSyncDevice> ErpSimSync::latestDevice() const
{
    QMutexLocker lock(&mutex_);
    std::optional<ErpSimSyncDevice> latest;
    for (const ErpSimSyncDevice& candidate : devices_) {
        // The comparison is strict, so of two devices seen at the same moment the first one met is
        // kept. Both registration and upload move lastSeenAt.
        if (!latest || candidate.lastSeenAt > latest->lastSeenAt) latest = candidate;
    }
    return latest;
}

QList<ErpSimSyncDocument> ErpSimSync::documents() const
{
    QMutexLocker lock(&mutex_);
    return ledger_.documents();
}

std::optional<ErpSimSyncDocument> ErpSimSync::document(const QString& idempotencyKey) const
{
    QMutexLocker lock(&mutex_);
    return ledger_.document(idempotencyKey);
}

QList<ErpSimSyncDocument> ErpSimSync::committedDocumentsFor(const QString& recordGuid) const
{
    QMutexLocker lock(&mutex_);
    QList<ErpSimSyncDocument> result;
    for (const auto& document : ledger_.documents()) {
        // The ledger also holds conflicts; the commits count is set to 1 only where a handler has
        // run.
        if (document.recordGuid == recordGuid && document.commits > 0) result.append(document);
    }
    return result;
}

// Counts accepted upload requests, resends and empty ones included, not the operations in them.
int ErpSimSync::uploadCount() const
{
    QMutexLocker lock(&mutex_);
    return uploads_;
}

QJsonObject ErpSimSync::registerDevice(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto identity = bodyIdentity(body);
    const auto databaseVersion = wholeNumber(body.value(QStringLiteral("databaseVersion")));
    // Everything is checked before the device entry is touched, so a refused registration neither
    // creates a device nor changes one.
    if (!identity || !body.value(QStringLiteral("deviceName")).isString() ||
        !body.value(QStringLiteral("platform")).isString() ||
        !body.value(QStringLiteral("applicationVersion")).isString() || !databaseVersion ||
        !body.value(QStringLiteral("recoveryMode")).isBool()) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The device registration is incomplete."));
    }
    const QDateTime now = clock_();
    // Creates a blank entry for an unknown device, recognised by its zero registrations.
    // Registering again keeps the first registeredAt but replaces the identity, which is how a
    // device moves to another branch or terminal.
    ErpSimSyncDevice& device = devices_[identity->deviceId];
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

QJsonObject ErpSimSync::readiness() const
{
    QMutexLocker lock(&mutex_);
    // Exactly one hour still counts: after a sync at 10:00:00 the answer is true at 11:00:00 and
    // false at 11:00:01. Before the first successful sync it is false.
    const bool recent = lastSuccessfulSyncAt_ && lastSuccessfulSyncAt_->secsTo(clock_()) <= 3600;
    return {{QStringLiteral("ready"), ready_},
            {QStringLiteral("recentSuccessfulSync"), recent},
            {QStringLiteral("lastSuccessfulSyncAt"), timeOrNull(lastSuccessfulSyncAt_)}};
}

QJsonObject ErpSimSync::upload(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto identity = bodyIdentity(body);
    if (!identity) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The upload does not name its device, branch and terminal."));
    }
    const auto known = devices_.find(identity->deviceId);
    // The branch and terminal must be those of the latest registration; a device that has moved
    // has to register again before it uploads.
    if (known == devices_.end() || known->identity.branchId != identity->branchId ||
        known->identity.terminalId != identity->terminalId) {
        throw ErpSimSyncRefusal(403, QStringLiteral("The device is not registered for this branch terminal."));
    }
    const QJsonValue list = body.value(QStringLiteral("operations"));
    if (!list.isArray()) throw ErpSimSyncRefusal(400, QStringLiteral("The upload has no operations list."));
    // The whole list is checked before the first operation runs. Otherwise a missing key in the
    // fifth entry would refuse the request after four operations had already been written and left
    // unacknowledged.
    for (const auto& operation : list.toArray()) {
        const QJsonValue key = operation.toObject().value(QStringLiteral("idempotencyKey"));
        if (!operation.isObject() || !key.isString() || key.toString().trimmed().isEmpty()) {
            throw ErpSimSyncRefusal(400, QStringLiteral("Every upload operation needs an idempotency key."));
        }
    }
    known->lastSeenAt = clock_();
    ++uploads_;

    QJsonArray acknowledgements;
    bool anySynced = false;
    // Operations run in list order and see each other's writes: of two updates to one row on the
    // same base, the second conflicts once the first has moved the version.
    for (const auto& operation : list.toArray()) {
        const QJsonObject acknowledgement = acknowledge(operation.toObject(), *identity);
        // A repeat answered from the ledger as SYNCED counts too, so a pure resend also renews the
        // time of the last successful sync.
        anySynced = anySynced || acknowledgement.value(QStringLiteral("status")).toString() == QLatin1String("SYNCED");
        acknowledgements.append(acknowledgement);
    }
    if (anySynced) lastSuccessfulSyncAt_ = clock_();
    if (!rewrites_.empty()) {
        // Taken off the queue before it is called, so it is used up even if it throws.
        const ErpSimSyncAcknowledgementRewrite rewrite = std::move(rewrites_.front());
        rewrites_.pop_front();
        acknowledgements = rewrite(acknowledgements);
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("acknowledgements"), acknowledgements}};
}

QJsonObject ErpSimSync::acknowledge(const QJsonObject& operation, const ErpSimSyncIdentity& identity)
{
    const QString key = operation.value(QStringLiteral("idempotencyKey")).toString();
    ErpSimSyncDocument known;
    // The ledger comes before all other checks. A resent operation still names its old base
    // version, and after its own commit moved the row it would otherwise be answered as a
    // conflict. The repeat returns the stored answer and runs nothing.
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
    // The checks from here to the payload return without recording anything and without using up a
    // scripted verdict, so a corrected operation may come back under the same key.
    const auto handler = handlers_.find(command);
    if (handler == handlers_.end() || !handler->second) {
        return failedAck(key, QStringLiteral("Unsupported synchronization procedure command: ") + command);
    }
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
    document.decidedAt = clock_();

    QJsonObject acknowledgement{{QStringLiteral("idempotencyKey"), key}};
    // Taken before the version check, so a scripted verdict wins over a real conflict.
    std::optional<ErpSimSyncVerdict> verdict = takeVerdict(guid);
    const ErpSimSyncRow* held = tables_.find(table, guid);
    const qint64 base = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0);
    // With version 7 held, base 7 goes on to the handler and base 6 is a conflict that reports 7.
    // A missing base counts as 0. If the ERP holds no such row, any base passes.
    if (!verdict && held && held->version != base) {
        verdict = ErpSimSyncVerdict::conflict(versionConflict, held->version);
    }
    if (verdict && verdict->status == ErpSimSyncVerdict::Status::failed) {
        // Nothing was written, so nothing is remembered: the terminal may send the key again.
        acknowledgement.insert(QStringLiteral("status"), QStringLiteral("FAILED"));
        if (!verdict->message.isEmpty()) acknowledgement.insert(QStringLiteral("message"), verdict->message);
        return acknowledgement;
    }
    // Failures have returned above, so a verdict that remains is treated as a conflict. It is
    // recorded, so the same key gets the same conflictId again; a new attempt after resolving it
    // needs a new key.
    if (verdict) {
        acknowledgement.insert(QStringLiteral("status"), QStringLiteral("CONFLICT"));
        acknowledgement.insert(QStringLiteral("conflictId"), QStringLiteral("conflict-%1").arg(++conflicts_));
        if (verdict->serverVersion) acknowledgement.insert(QStringLiteral("serverVersion"), *verdict->serverVersion);
        // A scripted conflict may concern a row the ERP does not hold; the answer then has no
        // serverPayload.
        if (held) acknowledgement.insert(QStringLiteral("serverPayload"), held->payload);
        if (!verdict->message.isEmpty()) acknowledgement.insert(QStringLiteral("message"), verdict->message);
        document.acknowledgement = acknowledgement;
        ledger_.record(document, fingerprint(operation));
        return acknowledgement;
    }

    // The handler may replace or remove the row, so `held` must not be used after this call. The
    // ledger is written afterwards: if the handler throws, the key stays unrecorded.
    const ErpSimSyncCommit commit = handler->second(operation, identity, tables_);
    acknowledgement.insert(QStringLiteral("status"), QStringLiteral("SYNCED"));
    if (commit.serverVersion) acknowledgement.insert(QStringLiteral("serverVersion"), *commit.serverVersion);
    if (!commit.procedureResult.isEmpty()) {
        acknowledgement.insert(QStringLiteral("procedureResult"), commit.procedureResult);
    }
    if (!commit.serverPayload.isEmpty()) acknowledgement.insert(QStringLiteral("serverPayload"), commit.serverPayload);
    document.acknowledgement = acknowledgement;
    document.commits = 1;
    ledger_.record(document, fingerprint(operation));
    return acknowledgement;
}

std::optional<ErpSimSyncVerdict> ErpSimSync::takeVerdict(const QString& recordGuid)
{
    const auto found = verdicts_.find(recordGuid);
    // A queue that has been used up stays in the map, so an empty one has to be treated like a
    // missing one.
    if (found == verdicts_.end() || found->second.empty()) return std::nullopt;
    ErpSimSyncVerdict verdict = std::move(found->second.front());
    found->second.pop_front();
    return verdict;
}

// The heads cover whole tables and do not depend on which terminal asks.
QJsonObject ErpSimSync::summary(const ErpSimSyncIdentity&) const
{
    QMutexLocker lock(&mutex_);
    QJsonObject cursors;
    for (const QString& table : tables_.tables())
        cursors.insert(table, QString::number(tables_.head(table)));
    return {{QStringLiteral("cursors"), cursors}};
}

QJsonObject ErpSimSync::changes(const QString& table, qint64 after, int limit) const
{
    QMutexLocker lock(&mutex_);
    return pageAnswer(tables_.page(table, after, limit));
}

// Returns the page as JSON bytes made by the tables, without going through pageAnswer().
QByteArray ErpSimSync::changesJson(const QString& table, qint64 after, int limit) const
{
    QMutexLocker lock(&mutex_);
    return tables_.pageJson(table, after, limit);
}

QJsonObject ErpSimSync::branchHistory(const ErpSimSyncIdentity& identity, const QString& table, qint64 after,
                                      int limit) const
{
    QMutexLocker lock(&mutex_);
    if (!branchHistoryTables.contains(table)) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Branch history is not kept for %1.").arg(table));
    }
    const qint64 branch = identity.branchId;
    // A branch sees its own payouts and transfers, and the transfers sent to it.
    return pageAnswer(tables_.page(table, after, limit, [branch](const ErpSimSyncRow& row) {
        // A row without the column gives no value, which equals no branch. Text is accepted, so
        // "3" matches branch 3.
        return wholeNumber(row.payload.value(QStringLiteral("branch_id")), true) == branch ||
               wholeNumber(row.payload.value(QStringLiteral("branch_to")), true) == branch;
    }));
}

QJsonObject ErpSimSync::invoiceHistory(const QString& table, qint64 after, int limit,
                                       const QStringList& invoiceNumbers) const
{
    QMutexLocker lock(&mutex_);
    if (!invoiceHistoryTables.contains(table)) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Invoice history is not kept for %1.").arg(table));
    }
    if (invoiceNumbers.isEmpty()) throw ErpSimSyncRefusal(400, QStringLiteral("Select at least one invoice number."));
    QSet<QString> wanted;
    QJsonArray echo;
    // Repeated numbers are dropped and the order of first mention is kept: A2, A1, A2 is echoed as
    // A2, A1.
    for (const QString& number : invoiceNumbers) {
        if (wanted.contains(number)) continue;
        wanted.insert(number);
        echo.append(number);
    }
    QJsonObject answer = pageAnswer(tables_.page(table, after, limit, [&wanted](const ErpSimSyncRow& row) {
        // A row may hold its number as a JSON number or as text; text() brings both to one form
        // before the exact comparison.
        return wanted.contains(text(row.payload.value(QStringLiteral("invoice_no"))).trimmed());
    }));
    answer.insert(QStringLiteral("invoiceNumbers"), echo);
    return answer;
}

QJsonObject ErpSimSync::customers(std::optional<qint64> customerId, const std::optional<QString>& query) const
{
    QMutexLocker lock(&mutex_);
    // Equal has_value() results mean that both or neither were given, and either case is refused.
    // So is a blank search, since an empty text is contained in every column.
    if (customerId.has_value() == query.has_value() || (query && query->trimmed().isEmpty())) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Name one customer or one search text."));
    }
    QList<ErpSimSyncRow> found;
    for (const ErpSimSyncRow& row : tables_.rows(QStringLiteral("customer"))) {
        // A lookup by id also returns a deleted customer, so the deletion reaches the terminal as
        // a change; the text search below skips deleted rows.
        if (customerId) {
            if (wholeNumber(row.payload.value(QStringLiteral("id")), true) == customerId) found.append(row);
            continue;
        }
        // Once 50 matches are found, the rest of the rows add nothing; the matches kept are the
        // first in the order of the table.
        if (row.deleted || found.size() >= customerLimit) continue;
        for (const QString& column : customerSearchColumns) {
            if (text(row.payload.value(column)).contains(*query, Qt::CaseInsensitive)) {
                found.append(row);
                // Stops at the first matching column, so a customer who matches by both name and
                // email is listed once.
                break;
            }
        }
    }
    return {{QStringLiteral("customerId"), customerId ? QJsonValue(*customerId) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("query"), query ? QJsonValue(*query) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("changes"), changeList(found)}};
}

QJsonObject ErpSimSync::terminalBootstrap() const
{
    QMutexLocker lock(&mutex_);
    QList<ErpSimSyncRow> catalogue;
    for (const QString& table : bootstrapTables) {
        for (const ErpSimSyncRow& row : tables_.rows(table)) {
            // Deleted rows are left out, and there is no filter by branch: the live rows of all
            // branches and terminals go out.
            if (!row.deleted) catalogue.append(row);
        }
    }
    return {{QStringLiteral("changes"), changeList(catalogue)}};
}

} // namespace valtora::erpsim
