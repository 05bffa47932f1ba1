#pragma once

// What the ERP's synchronisation API answers, read strictly enough that a malformed answer fails
// here rather than reaching the store: readiness, inbound rows (ServerChange) and pages of them
// (SyncChangePage), and the one failure type of the API (SyncApiException).
//
// These types know nothing of HTTP; they depend only on the synchronisation enums and errors, so
// the store can read pages of them without depending on the client.

#include "features/sync/domain/sync_enums.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace valtora {

// A failure of the synchronisation API: an error answer, an answer whose shape is wrong, or a
// request that never got an answer. what() is the text shown to the operator: "Synchronization
// API returned HTTP <status>: <message>" when a status is known, else the message alone.
class SyncApiException : public std::runtime_error {
public:
    explicit SyncApiException(std::string message, std::optional<int> statusCode = std::nullopt);

    const std::string& message() const noexcept { return message_; }
    std::optional<int> statusCode() const noexcept { return statusCode_; }

private:
    std::string message_;
    std::optional<int> statusCode_;
};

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

// One row as the ERP sends it: its table, GUID, what happened to it, the row's columns by name
// and the ERP's version of it.
struct ServerChange {
    std::string cursor;
    std::string tableName;
    std::string recordGuid;
    SyncOperation operation = SyncOperation::update;
    // Always an object.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    std::int64_t serverVersion = 0;

    // cursor must be present (any non-null value, kept as its text form); tableName, recordGuid
    // and operation must be texts, the operation one of the three wire texts; payload must be an
    // object; serverVersion must be a number (truncated). Anything else throws SyncFormatError.
    static ServerChange fromJson(const nlohmann::ordered_json& json);
    // The same reading, taking the payload over from the parsed answer instead of copying it.
    static ServerChange fromJson(nlohmann::ordered_json&& json);

    friend bool operator==(const ServerChange&, const ServerChange&) = default;
};

// One page of rows with the cursor to ask from next. It also carries history pages and, for
// customer snapshots, a page the engine makes itself.
struct SyncChangePage {
    std::string nextCursor;
    bool hasMore = false;
    std::vector<ServerChange> changes;

    friend bool operator==(const SyncChangePage&, const SyncChangePage&) = default;
};

} // namespace valtora
