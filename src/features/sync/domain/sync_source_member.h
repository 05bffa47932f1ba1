#pragma once

// One source row that a procedure command carries, named by table, GUID and the version that
// was queued; claims and acknowledgements touch the row only while it still has that version.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace valtora {

struct SyncSourceMember {
    std::string tableName;
    // The row's GUID as text; empty when the column is null.
    std::string recordGuid;
    // The row's sync_version when the command was queued.
    std::int64_t localVersion = 1;
    // The row was PENDING or FAILED: the command claims and settles it. Rows carried only as
    // context (a return's stock and tag rows) do not need upload.
    bool needsUpload = false;

    // {"tableName","recordGuid","localVersion","needsUpload"} in that order.
    nlohmann::ordered_json toJson() const;
    // tableName and recordGuid must be texts and localVersion a number (truncated); needsUpload
    // is true only for the JSON value true. Otherwise SyncFormatError.
    static SyncSourceMember fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const SyncSourceMember&, const SyncSourceMember&) = default;
};

} // namespace valtora
