#include "sync_ledger.h"

#include <algorithm>

namespace valtora::erpsim {

ErpSimSyncLedger::Lookup ErpSimSyncLedger::lookup(const QString& key, const QByteArray& fingerprint,
                                                  ErpSimSyncDocument* document)
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) return Lookup::unknown;
    Entry& entry = found->second;
    const bool same = entry.fingerprint == fingerprint;
    if (same) {
        ++entry.document.repeats;
    } else {
        ++entry.document.refusals;
    }
    if (document) *document = entry.document;
    return same ? Lookup::repeat : Lookup::refused;
}

void ErpSimSyncLedger::record(ErpSimSyncDocument document, const QByteArray& fingerprint)
{
    document.sequence = ++lastSequence_;
    const QString key = document.idempotencyKey;
    entries_[key] = Entry{std::move(document), fingerprint};
}

std::optional<ErpSimSyncDocument> ErpSimSyncLedger::document(const QString& key) const
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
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

} // namespace valtora::erpsim
