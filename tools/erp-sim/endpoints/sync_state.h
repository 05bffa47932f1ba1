#pragma once

#include "sync_ledger.h"
#include "sync_tables.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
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

// The ERP's synchronisation side: registered devices, readiness, the tables it hands out in
// change pages (a generic store any test or demo can seed), and the ledger of uploaded commands.
// Safe to use from any thread; handlers and rewrites run under its lock and may call it again.
//
// Uploads: every operation gets one acknowledgement. A key the ledger knows is answered as
// before when the command is the same, and refused (FAILED, "The idempotency key was reused with
// a different payload.") when it is not. A new command is FAILED or CONFLICT when a verdict was
// pushed for its row, CONFLICT when the ERP holds the row at another version than the command's
// base version, and otherwise committed by its command handler and SYNCED. The default handlers
// write the row commands (UPDATE_BRANCH_TERMINAL, APPLY_RFID_TAG, POST_PAYOUT, UPSERT_SHIFT) into
// the tables; branch terminal counters only ever rise, and the answer names the terminal and its
// counters. The documents (POST_INVOICE, POST_QUOTATION, SEND_IBT) are kept in the ledger only;
// an invoice's answer confirms its invoice number and, for a credit note return, its credit note; a
// lay-by is posted under a number of the ERP's own (sync_layby_posting.h), which the answer names.
class ErpSimSync {
public:
    using Clock = std::function<QDateTime()>;

    explicit ErpSimSync(Clock clock);

    // ---- Set-up by tests and demos ----
    qint64 putRow(const QString& table, const QString& guid, const QJsonObject& payload);
    bool deleteRow(const QString& table, const QString& guid);
    void setReady(bool ready);
    // Queued per row GUID; the next new (not repeated) command for that row takes it.
    void pushVerdict(const QString& recordGuid, ErpSimSyncVerdict verdict);
    // Queued; the next upload answer takes it.
    void rewriteNextAcknowledgements(ErpSimSyncAcknowledgementRewrite rewrite);
    // Drops the rewrites no upload has taken yet.
    void clearAcknowledgementRewrites();
    // Replaces the handler of one command ("POST_INVOICE", ...).
    void setCommandHandler(const QString& command, ErpSimSyncCommandHandler handler);

    // ---- Inspection ----
    std::optional<ErpSimSyncRow> row(const QString& table, const QString& guid) const;
    QList<ErpSimSyncRow> rows(const QString& table) const;
    qint64 head(const QString& table) const;
    std::optional<ErpSimSyncDevice> device(const QString& deviceId) const;
    // The device seen last (by registration time), or none before any registered.
    std::optional<ErpSimSyncDevice> latestDevice() const;
    // The ledger, in decision order.
    QList<ErpSimSyncDocument> documents() const;
    std::optional<ErpSimSyncDocument> document(const QString& idempotencyKey) const;
    // The documents committed for one row, whatever their keys: more than one means the row was
    // posted twice.
    QList<ErpSimSyncDocument> committedDocumentsFor(const QString& recordGuid) const;
    int uploadCount() const;

    // ---- The endpoints' work; each throws ErpSimSyncRefusal for a request it refuses ----
    QJsonObject registerDevice(const QJsonObject& body);
    QJsonObject readiness() const;
    QJsonObject upload(const QJsonObject& body);
    QJsonObject summary(const ErpSimSyncIdentity& identity) const;
    QJsonObject changes(const QString& table, qint64 after, int limit) const;
    // changes() as the endpoint answers it, in compact JSON.
    QByteArray changesJson(const QString& table, qint64 after, int limit) const;
    QJsonObject branchHistory(const ErpSimSyncIdentity& identity, const QString& table, qint64 after, int limit) const;
    QJsonObject invoiceHistory(const QString& table, qint64 after, int limit, const QStringList& invoiceNumbers) const;
    QJsonObject customers(std::optional<qint64> customerId, const std::optional<QString>& query) const;
    QJsonObject terminalBootstrap() const;

private:
    QJsonObject acknowledge(const QJsonObject& operation, const ErpSimSyncIdentity& identity);
    std::optional<ErpSimSyncVerdict> takeVerdict(const QString& recordGuid);
    void installDefaultHandlers();

    mutable QRecursiveMutex mutex_;
    Clock clock_;
    ErpSimSyncTables tables_;
    ErpSimSyncLedger ledger_;
    QHash<QString, ErpSimSyncDevice> devices_;
    std::map<QString, std::deque<ErpSimSyncVerdict>> verdicts_;
    std::deque<ErpSimSyncAcknowledgementRewrite> rewrites_;
    std::map<QString, ErpSimSyncCommandHandler> handlers_;
    bool ready_ = true;
    std::optional<QDateTime> lastSuccessfulSyncAt_;
    int uploads_ = 0;
    int conflicts_ = 0;
};

} // namespace valtora::erpsim
