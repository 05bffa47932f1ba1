/*
 * Holds the fixed tables that say which command uploads a local table, in which priority class,
 * and how child rows join their root. The procedure list is the single source: the indexes by root
 * and by member table are built from it on first use and point into it. Child keys and required
 * children are kept apart from the list, so a new aggregate with child rows needs its entries
 * there as well.
 */
#include "features/sync/domain/sync_procedure_config.h"

namespace valtora {

const std::vector<SyncProcedureConfig>& syncProcedureConfigs()
{
    using C = SyncProcedureCommand;
    // The root must also stand first in the member tables, because childTables drops the first
    // entry: ibt_header and ibt_detail leave ibt_detail. Sending goes by the number at the end,
    // not by place in this list.
    static const std::vector<SyncProcedureConfig> procedures{
        {C::updateBranchTerminal, "branch_terminal", {"branch_terminal"}, 10},
        {C::applyRfidTag, "rfid_tag", {"rfid_tag"}, 40},
        {C::sendIbt, "ibt_header", {"ibt_header", "ibt_detail"}, 80},
        {C::postPayout, "pay_out", {"pay_out"}, 50},
        {C::upsertShift, "shift", {"shift"}, 30},
        {C::postQuotation, "quotation_header", {"quotation_header", "quotation_detail"}, 60},
        {C::postInvoice, "invoice_header", {"invoice_header", "invoice_detail", "invoice_payment"}, 70},
    };
    return procedures;
}

const std::map<std::string_view, const SyncProcedureConfig*>& syncProcedureConfigByRootTable()
{
    // Built once, on the first call. The stored pointers stay valid because the procedure list is
    // static and const.
    static const auto byRoot = [] {
        std::map<std::string_view, const SyncProcedureConfig*> map;
        for (const auto& procedure : syncProcedureConfigs())
            map.emplace(procedure.rootTable, &procedure);
        return map;
    }();
    return byRoot;
}

const std::map<std::string_view, const SyncProcedureConfig*>& syncProcedureConfigBySourceTable()
{
    static const auto bySource = [] {
        std::map<std::string_view, const SyncProcedureConfig*> map;
        for (const auto& procedure : syncProcedureConfigs()) {
            // emplace keeps the first entry for a table, so a table must belong to one procedure
            // only, or the later one would be ignored here.
            for (auto table : procedure.tables)
                map.emplace(table, &procedure);
        }
        return map;
    }();
    return bySource;
}

const SyncProcedureConfig* findSyncProcedureByRootTable(std::string_view table)
{
    const auto& map = syncProcedureConfigByRootTable();
    const auto it = map.find(table);
    return it == map.end() ? nullptr : it->second;
}

const SyncProcedureConfig* findSyncProcedureBySourceTable(std::string_view table)
{
    const auto& map = syncProcedureConfigBySourceTable();
    const auto it = map.find(table);
    return it == map.end() ? nullptr : it->second;
}

const SyncProcedureConfig* findSyncProcedure(SyncProcedureCommand command)
{
    // upsertCustomer and recoveryApplyRow have no entry in the list and give null.
    for (const auto& procedure : syncProcedureConfigs()) {
        if (procedure.command == command) return &procedure;
    }
    return nullptr;
}

int syncPriorityClass(std::string_view tableName)
{
    // The lookup goes by root only: invoice_header gives 70, but its child invoice_detail gives
    // syncUnroutedPriority.
    const auto* procedure = findSyncProcedureByRootTable(tableName);
    return procedure ? procedure->priority : syncUnroutedPriority;
}

const std::map<std::string_view, SyncChildKey>& syncChildKeyByTable()
{
    // Invoice children join by the invoice number itself, the others by the root's id, so a
    // changed invoice number has to change in header and children together.
    static const std::map<std::string_view, SyncChildKey> keys{
        {"ibt_detail", {"ibt_header_id", "id"}},
        {"invoice_detail", {"invoice_no", "invoice_no"}},
        {"invoice_payment", {"invoice_no", "invoice_no"}},
        {"quotation_detail", {"quotation_header_id", "id"}},
    };
    return keys;
}

const SyncChildKey* findSyncChildKey(std::string_view childTable)
{
    const auto& map = syncChildKeyByTable();
    const auto it = map.find(childTable);
    return it == map.end() ? nullptr : &it->second;
}

std::optional<std::string_view> syncRequiredChildTable(SyncProcedureCommand command)
{
    switch (command) {
    case SyncProcedureCommand::postInvoice:
        return "invoice_detail";
    case SyncProcedureCommand::postQuotation:
        return "quotation_detail";
    case SyncProcedureCommand::sendIbt:
        return "ibt_detail";
    default:
        return std::nullopt;
    }
}

} // namespace valtora
