#pragma once

// Why later commands are not being sent. The queue sends the smallest open priority class
// first, and an open item holds back every larger class for as long as it stays open: an item
// waiting for its retry time or claimed by a batch holds them for a while, an item the ERP
// answered with CONFLICT holds them for good (it is final and only a change of the terminal's
// rows lets later work through). This value makes each such hold visible.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

struct SyncQueueHold {
    // The holding sync_queue row.
    std::int64_t itemId = 0;
    std::string tableName;
    std::string recordGuid;
    // "FAILED", "SYNCING" or "CONFLICT".
    std::string status;
    int priority = 0;
    std::optional<std::string> errorMessage;
    // For FAILED items: the database clock text at which it is retried.
    std::optional<std::string> nextAttemptAt;
    // True for CONFLICT: the hold ends only when the item is retired, never by a retry.
    bool permanent = false;
    // The larger classes that have PENDING or FAILED items, ascending, and how many items wait.
    std::vector<int> heldPriorities;
    std::int64_t heldItems = 0;

    friend bool operator==(const SyncQueueHold&, const SyncQueueHold&) = default;
};

} // namespace valtora
