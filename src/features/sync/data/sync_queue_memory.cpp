/*
 * Keeps what queue steps learned about rows and selected items, and decides when it may still be
 * used. A step is bracketed by startStep, which drops stale knowledge, and finishStep, which
 * records the state the knowledge now belongs to. Selections run through beginSelection,
 * rememberSelection and endSelection; a claim asks selectionHolds and wasSelected before relying
 * on them.
 */
#include "features/sync/data/sync_queue_memory.h"

#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sync_aggregate_reader.h"

#include <algorithm>
#include <set>

namespace valtora {

namespace {

// Whether two of the items carry the same source row (table and GUID).
bool shareSourceRows(const std::vector<SyncQueueItem>& items)
{
    std::set<std::pair<std::string, std::string>> rows;
    for (const auto& item : items) {
        for (const auto& member : item.members) {
            // The set spans the whole batch, so a row listed twice within one item counts as
            // shared too.
            if (!rows.emplace(member.tableName, member.recordGuid).second) return true;
        }
    }
    return false;
}

} // namespace

SyncQueueMemory::SyncQueueMemory(const SqliteSyncJournal& journal, SyncAggregateReader& aggregates)
    : journal_(journal), aggregates_(aggregates)
{
}

SyncQueueMemory::DatabaseState SyncQueueMemory::databaseState()
{
    // The journal's rows are counted out: the queue reads none of them.
    // Read twice a step: through statements the aggregate reader keeps.
    return {aggregates_.query("SELECT total_changes()").front().at(0).integer() - journal_.rowsWritten(),
            aggregates_.query("PRAGMA data_version").front().at(0).integer(),
            aggregates_.query("PRAGMA schema_version").front().at(0).integer()};
}

SyncQueueMemory::DatabaseState SyncQueueMemory::startStep()
{
    const auto state = databaseState();
    // An unset lastSeen_ differs from any state, so the first step starts empty. lastSeen_ is not
    // updated here: a step that wrote outside the journal but never reached finishStep makes the
    // next one forget.
    if (lastSeen_ != state) {
        forget();
        aggregates_.forgetTextIndexes();
    }
    return state;
}

void SyncQueueMemory::finishStep(const DatabaseState& start)
{
    // The step's own changes are counted in; another connection's commit meanwhile still shows as
    // a data_version other than the one at the start.
    lastSeen_ = DatabaseState{databaseState().changes, start.dataVersion, start.schemaVersion};
}

void SyncQueueMemory::forget()
{
    readableRows_.clear();
    queueRowInScope_.clear();
    selectedItems_.clear();
    earlierSelectedItems_.clear();
    lastSelection_.clear();
    lastSelectionState_.reset();
}

const SyncQueueMemory::ReadableRow* SyncQueueMemory::readable(std::int64_t id) const
{
    const auto found = readableRows_.find(id);
    return found == readableRows_.end() ? nullptr : &found->second;
}

const SyncQueueMemory::ReadableRow& SyncQueueMemory::rememberReadable(std::int64_t id, ReadableRow row)
{
    return readableRows_.insert_or_assign(id, row).first->second;
}

void SyncQueueMemory::useScope(const Scope& scope)
{
    if (scope_ == scope) return;
    // Readable rows stay, as they do not depend on the scope.
    queueRowInScope_.clear();
    scope_ = scope;
}

std::optional<bool> SyncQueueMemory::inScope(std::int64_t id) const
{
    const auto found = queueRowInScope_.find(id);
    if (found == queueRowInScope_.end()) return std::nullopt;
    return found->second;
}

void SyncQueueMemory::rememberInScope(std::int64_t id, bool inScope)
{
    queueRowInScope_[id] = inScope;
}

void SyncQueueMemory::beginSelection()
{
    lastSelection_.clear();
    lastSelectionState_.reset();
    earlierSelectedItems_ = std::move(selectedItems_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    selectedItems_.clear();
}

void SyncQueueMemory::rememberSelection(const std::vector<SyncQueueItem>& batch)
{
    for (const auto& item : batch) {
        lastSelection_.push_back({item.id, item.command, item.tableName, item.recordGuid, item.members});
        selectedItems_.emplace(item.id, item);
    }
    // Must run after finishStep, otherwise the stored state predates the step's own writes and
    // selectionHolds answers false.
    lastSelectionState_ = lastSeen_;
}

void SyncQueueMemory::endSelection()
{
    lastSelection_.clear();
    lastSelectionState_.reset();
}

bool SyncQueueMemory::selectionHolds(const std::vector<SyncQueueItem>& items)
{
    // Without a remembered selection this stops before querying the database.
    return lastSelectionState_ && databaseState() == *lastSelectionState_ && !shareSourceRows(items);
}

bool SyncQueueMemory::wasSelected(const SyncQueueItem& item) const
{
    const CurrentItem current{item.id, item.command, item.tableName, item.recordGuid, item.members};
    return std::find(lastSelection_.begin(), lastSelection_.end(), current) != lastSelection_.end();
}

const SyncQueueItem* SyncQueueMemory::selectedItem(std::int64_t id) const
{
    for (const auto* selection : {&selectedItems_, &earlierSelectedItems_}) {
        const auto found = selection->find(id);
        // The pointer lasts until forget() or until a later beginSelection discards the selection
        // holding the item.
        if (found != selection->end()) return &found->second;
    }
    return nullptr;
}

} // namespace valtora
