#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <optional>

namespace valtora {

// Whether the ERP accepts synchronisation from this terminal now.
struct SyncReadiness {
    bool ready = false;
    bool recentSuccessfulSync = false;
    // UTC; a time without zone is read as UTC.
    std::optional<QDateTime> lastSuccessfulSyncAt;

    // Flags count only as the JSON value true (the text "true" and 1 are false); the time is the
    // value's text form read as ISO-8601, none when missing or unreadable.
    static SyncReadiness fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const SyncReadiness&, const SyncReadiness&) = default;
};

} // namespace valtora
