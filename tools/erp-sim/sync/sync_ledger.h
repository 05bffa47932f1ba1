#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace valtora::erpsim {

// One uploaded command the ERP took a decision on, under its idempotency key.
struct ErpSimSyncDocument {
    QString idempotencyKey;
    QString command;
    QString tableName;
    QString recordGuid;
    QString operation;
    QJsonObject payload;
    // The acknowledgement given the first time, given again to every repeat.
    QJsonObject acknowledgement;
    // Times the ERP committed the command: 1 for a SYNCED one, 0 for a CONFLICT (nothing was
    // written). Only a broken idempotency check could make it more.
    int commits = 0;
    // Times the same key came again with the same command and was answered from the ledger.
    int repeats = 0;
    // Times the same key came again with a different command and was refused.
    int refusals = 0;
    QDateTime decidedAt;
    // Position in decision order, from 1.
    int sequence = 0;
};

// The ERP's memory of uploaded commands by idempotency key: a command sent again (a lost answer,
// a retried batch) is answered as before and never committed twice. Not thread-safe; ErpSimSync
// guards it.
class ErpSimSyncLedger {
public:
    // What a command under a key is, given what the ledger holds.
    enum class Lookup { unknown, repeat, refused };

    // unknown when the key is new; repeat (and one more repeat counted) when the key holds the same
    // command; refused (and one more refusal counted) when it holds another one. `document` is set
    // to the ledger's entry for repeat and refused.
    Lookup lookup(const QString& key, const QByteArray& fingerprint, ErpSimSyncDocument* document);
    void record(ErpSimSyncDocument document, const QByteArray& fingerprint);

    std::optional<ErpSimSyncDocument> document(const QString& key) const;
    // In decision order.
    QList<ErpSimSyncDocument> documents() const;

    // Every entry in decision order, with what tells a repeat from a reuse of its key.
    QJsonArray toJson() const;
    // Replaces every entry by those toJson() gave. Throws std::runtime_error for a list it cannot
    // take back; the ledger is then left as it was.
    void restore(const QJsonArray& entries);

private:
    struct Entry {
        ErpSimSyncDocument document;
        QByteArray fingerprint;
    };

    std::map<QString, Entry> entries_;
    int lastSequence_ = 0;
};

} // namespace valtora::erpsim
