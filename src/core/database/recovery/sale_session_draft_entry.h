#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace valtora {

// One row of sale_session_draft_entries: the snapshot of an unfinished sale. The draft store keys
// it by its own store key ("local-sales:<terminal id>:<shift number>"), which travels in
// transactionUuid; the sale's real transaction UUID is inside the JSON.
struct SaleSessionDraftEntry {
    QString transactionUuid;
    std::int64_t schemaVersion = 1;
    QString sessionJson;
    // Whole seconds, in UTC.
    QDateTime updatedAtUtc;

    bool operator==(const SaleSessionDraftEntry&) const = default;
};

} // namespace valtora
