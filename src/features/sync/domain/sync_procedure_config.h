#pragma once

// The procedure commands into which local rows are grouped for upload: one command per aggregate
// (a root row and its child rows), sent in priority classes, lowest first.

#include "features/sync/domain/sync_enums.h"

#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace valtora {

struct SyncProcedureConfig {
    SyncProcedureCommand command = SyncProcedureCommand::recoveryApplyRow;
    std::string_view rootTable;
    // Member tables, root first.
    std::vector<std::string_view> tables;
    // Lower is sent first; an open item of a class holds back every larger class.
    int priority = 0;

    std::span<const std::string_view> childTables() const { return std::span(tables).subspan(1); }
    friend bool operator==(const SyncProcedureConfig&, const SyncProcedureConfig&) = default;
};

// The class of items whose table is no procedure root.
inline constexpr int syncUnroutedPriority = 1000;

// The seven procedures, in processing order.
const std::vector<SyncProcedureConfig>& syncProcedureConfigs();

const std::map<std::string_view, const SyncProcedureConfig*>& syncProcedureConfigByRootTable();
// Every member table, root or child, to its procedure (invoice_payment maps to POST_INVOICE).
const std::map<std::string_view, const SyncProcedureConfig*>& syncProcedureConfigBySourceTable();

const SyncProcedureConfig* findSyncProcedureByRootTable(std::string_view table);
const SyncProcedureConfig* findSyncProcedureBySourceTable(std::string_view table);
const SyncProcedureConfig* findSyncProcedure(SyncProcedureCommand command);

// The priority of the procedure rooted at the table, or syncUnroutedPriority.
int syncPriorityClass(std::string_view tableName);

// How a child row belongs to its root: child.childColumn = root.rootColumn.
struct SyncChildKey {
    std::string_view childColumn;
    std::string_view rootColumn;
};

const std::map<std::string_view, SyncChildKey>& syncChildKeyByTable();
const SyncChildKey* findSyncChildKey(std::string_view childTable);

// The child table a command cannot go without (an invoice needs lines; payments are optional).
std::optional<std::string_view> syncRequiredChildTable(SyncProcedureCommand command);

} // namespace valtora
