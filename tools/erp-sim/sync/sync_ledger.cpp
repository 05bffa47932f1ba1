/*
 * Keeps one entry per idempotency key: the decided document and the fingerprint of the command
 * that led to it. A caller looks a key up first and records a document only when the key is
 * unknown. The map is sorted by key, so decision order lives in the sequence numbers alone, and
 * both listings sort by them. toJson and restore carry entries, counts and sequence over a
 * restart.
 */
#include "sync_ledger.h"

#include <algorithm>
#include <stdexcept>

namespace valtora::erpsim {

ErpSimSyncLedger::Lookup ErpSimSyncLedger::lookup(const QString& key, const QByteArray& fingerprint,
                                                  ErpSimSyncDocument* document)
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) return Lookup::unknown;
    Entry& entry = found->second;
    // The fingerprint is only compared byte for byte, so whoever makes it must give equal bytes
    // for equal commands.
    const bool same = entry.fingerprint == fingerprint;
    if (same) {
        // Counted before the copy below, so the caller's document includes this hit: the first
        // resend already shows one repeat.
        ++entry.document.repeats;
    } else {
        ++entry.document.refusals;
    }
    if (document) *document = entry.document;
    return same ? Lookup::repeat : Lookup::refused;
}

void ErpSimSyncLedger::record(ErpSimSyncDocument document, const QByteArray& fingerprint)
{
    // Raised before use, so the first document gets 1; a sequence set by the caller is
    // overwritten.
    document.sequence = ++lastSequence_;
    // Copied first, because the document is moved from in the next statement, and its right side
    // is evaluated before the map is indexed.
    const QString key = document.idempotencyKey;
    // Assignment replaces an entry already held under the key, with its repeat and refusal counts,
    // so this belongs only after an unknown lookup.
    entries_[key] = Entry{std::move(document), fingerprint};
}

std::optional<ErpSimSyncDocument> ErpSimSyncLedger::document(const QString& key) const
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    // A copy, so later repeats do not show in it.
    return found->second.document;
}

QList<ErpSimSyncDocument> ErpSimSyncLedger::documents() const
{
    QList<ErpSimSyncDocument> result;
    for (const auto& [key, entry] : entries_)
        result.append(entry.document);
    std::sort(result.begin(), result.end(),
              [](const ErpSimSyncDocument& a, const ErpSimSyncDocument& b) { return a.sequence < b.sequence; });
    return result;
}

QJsonArray ErpSimSyncLedger::toJson() const
{
    // Sorting pointers avoids copying whole documents. They stay valid because map nodes do not
    // move and nothing alters the map meanwhile.
    std::vector<const Entry*> ordered;
    for (const auto& [key, entry] : entries_)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->document.sequence < b->document.sequence; });
    QJsonArray result;
    for (const Entry* entry : ordered) {
        const ErpSimSyncDocument& document = entry->document;
        // The fingerprint is written as text and read back with toUtf8, so it has to be valid
        // UTF-8 to match after a restore.
        result.append(QJsonObject{{QStringLiteral("idempotencyKey"), document.idempotencyKey},
                                  {QStringLiteral("command"), document.command},
                                  {QStringLiteral("tableName"), document.tableName},
                                  {QStringLiteral("recordGuid"), document.recordGuid},
                                  {QStringLiteral("operation"), document.operation},
                                  {QStringLiteral("payload"), document.payload},
                                  {QStringLiteral("acknowledgement"), document.acknowledgement},
                                  {QStringLiteral("commits"), document.commits},
                                  {QStringLiteral("repeats"), document.repeats},
                                  {QStringLiteral("refusals"), document.refusals},
                                  {QStringLiteral("decidedAt"), document.decidedAt.toUTC().toString(Qt::ISODateWithMs)},
                                  {QStringLiteral("sequence"), document.sequence},
                                  {QStringLiteral("fingerprint"), QString::fromUtf8(entry->fingerprint)}});
    }
    return result;
}

void ErpSimSyncLedger::restore(const QJsonArray& entries)
{
    // Everything is built in locals and taken over only after the last entry has passed, so a
    // throw halfway leaves the present entries and counter alone.
    std::map<QString, Entry> restored;
    int lastSequence = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject kept = value.toObject();
        ErpSimSyncDocument document;
        document.idempotencyKey = kept.value(QStringLiteral("idempotencyKey")).toString();
        const QString fingerprint = kept.value(QStringLiteral("fingerprint")).toString();
        // toObject gives an empty object for a value of another type, hence the isObject test. Key
        // and fingerprint are required because without them a repeat cannot be recognised; other
        // missing fields fall back to empty or 0.
        if (!value.isObject() || document.idempotencyKey.isEmpty() || fingerprint.isEmpty())
            throw std::runtime_error("the kept upload ledger cannot be read: an entry has no key or fingerprint");
        // Checked explicitly because emplace would silently keep the first of two entries.
        if (restored.contains(document.idempotencyKey))
            throw std::runtime_error("the kept upload ledger cannot be read: a key comes twice");
        document.command = kept.value(QStringLiteral("command")).toString();
        document.tableName = kept.value(QStringLiteral("tableName")).toString();
        document.recordGuid = kept.value(QStringLiteral("recordGuid")).toString();
        document.operation = kept.value(QStringLiteral("operation")).toString();
        document.payload = kept.value(QStringLiteral("payload")).toObject();
        document.acknowledgement = kept.value(QStringLiteral("acknowledgement")).toObject();
        document.commits = kept.value(QStringLiteral("commits")).toInt();
        document.repeats = kept.value(QStringLiteral("repeats")).toInt();
        document.refusals = kept.value(QStringLiteral("refusals")).toInt();
        document.decidedAt =
            QDateTime::fromString(kept.value(QStringLiteral("decidedAt")).toString(), Qt::ISODateWithMs);
        document.sequence = kept.value(QStringLiteral("sequence")).toInt();
        // The highest sequence counts, not the number of entries: after restoring 3 and 7 the next
        // document gets 8.
        lastSequence = std::max(lastSequence, document.sequence);
        const QString key = document.idempotencyKey;
        restored.emplace(key, Entry{std::move(document), fingerprint.toUtf8()});
    }
    entries_ = std::move(restored);
    lastSequence_ = lastSequence;
}

} // namespace valtora::erpsim
