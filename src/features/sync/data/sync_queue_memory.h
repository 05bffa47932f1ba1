#pragma once

// What the upload queue learned of the operational database, valid while the database stays as the
// queue last saw it: which queue rows read well (with their command and priority class), which
// belong to the current device and branch, and the items the last selections read.
//
// The queue's steps change statuses, times, versions, counters, the queue and the journal; they
// never add or remove a source row or change a GUID or link column. So while nothing else has
// written, what one step learned still holds for the next, which spares re-reading a backlog of
// thousands of queue rows for every batch of 100, and the claim's second currency check. Any
// other change (another connection's commit, a schema change, a write of this connection outside
// the queue's steps) makes the next step forget it all.

#include "core/database/sqlite.h"
#include "features/sync/domain/sync_queue_item.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora {

class SyncAggregateReader;
class SqliteSyncJournal;

class SyncQueueMemory {
public:
    // The database as the queue saw it: this connection's changes other than the journal's
    // (total_changes), other connections' commits (data_version) and schema changes
    // (schema_version).
    struct DatabaseState {
        std::int64_t changes = 0;
        std::int64_t dataVersion = 0;
        std::int64_t schemaVersion = 0;
        bool operator==(const DatabaseState&) const = default;
    };
    // A queue row known to read well.
    struct ReadableRow {
        SyncProcedureCommand command;
        int priorityClass = 0;
    };
    using Scope = std::pair<std::string, std::int64_t>;

    // The database's state is read through the aggregate reader's statements, on its connection.
    SyncQueueMemory(const SqliteSyncJournal& journal, SyncAggregateReader& aggregates);

    DatabaseState databaseState();
    // Starts a step: forgets everything when the database is no longer as last seen; answers the
    // state the step starts from.
    DatabaseState startStep();
    // Ends a step that completed: what is known holds as of its start plus its own changes.
    void finishStep(const DatabaseState& start);
    // Forgets every queue row and selection (the aggregates' text indexes stay).
    void forget();

    const ReadableRow* readable(std::int64_t id) const;
    const ReadableRow& rememberReadable(std::int64_t id, ReadableRow row);

    // Whether a queue row belongs to the scope's device and branch (they never change once
    // queued). Switching to another scope forgets what was known of the last one.
    void useScope(const Scope& scope);
    std::optional<bool> inScope(std::int64_t id) const;
    void rememberInScope(std::int64_t id, bool inScope);

    // A selection begins: the previous one becomes the earlier one (its batch may still be waiting
    // for its acknowledgements) and nothing is taken as checked any more.
    void beginSelection();
    // The batch the selection found current, as of the step just finished.
    void rememberSelection(const std::vector<SyncQueueItem>& batch);
    // A claim consumed (or discarded) the last selection.
    void endSelection();
    // Whether the claim that follows may take the items as checked: nothing has changed the
    // database since the selection and no two of them share a source row.
    bool selectionHolds(const std::vector<SyncQueueItem>& items);
    // Whether the last selection found this very item current.
    bool wasSelected(const SyncQueueItem& item) const;
    // An item of the last two selections as read, by queue id.
    const SyncQueueItem* selectedItem(std::int64_t id) const;
    // Every item of the last two selections, the latest first.
    template <typename Visit>
    void forEachSelected(Visit visit) const
    {
        for (const auto* selection : {&selectedItems_, &earlierSelectedItems_}) {
            for (const auto& [id, item] : *selection)
                visit(item);
        }
    }

private:
    // What currency depends on of an item the last selection found current.
    struct CurrentItem {
        std::int64_t id = 0;
        SyncProcedureCommand command;
        std::string tableName;
        std::string recordGuid;
        std::vector<SyncSourceMember> members;
        bool operator==(const CurrentItem&) const = default;
    };

    const SqliteSyncJournal& journal_;
    SyncAggregateReader& aggregates_;
    std::optional<DatabaseState> lastSeen_;
    std::unordered_map<std::int64_t, ReadableRow> readableRows_;
    std::unordered_map<std::int64_t, bool> queueRowInScope_;
    std::optional<Scope> scope_;
    std::vector<CurrentItem> lastSelection_;
    std::optional<DatabaseState> lastSelectionState_;
    std::unordered_map<std::int64_t, SyncQueueItem> selectedItems_;
    std::unordered_map<std::int64_t, SyncQueueItem> earlierSelectedItems_;
};

} // namespace valtora
