/*
 * Holds the list of synchronised tables and answers questions about it. Lookups by name use a map
 * built from the list, while the download sequence is filtered and sorted from the list itself. A
 * table's direction is not the last word: the two allow functions also exclude certain tables by
 * name, so callers should ask them instead of reading direction.
 */
#include "features/sync/domain/sync_entity_config.h"

#include "features/sync/domain/sync_errors.h"

#include <algorithm>
#include <array>
#include <string>

namespace valtora {

namespace {

using D = SyncEntityDirection;

// The GUID column cannot be composed from the table name: employee_group uses
// guid_employee_group_id and rfid_tag uses guid_rfidtag. Position in the list does not set the
// download sequence either: employee stands twelfth, but its order of 30 puts it third. The array
// size must grow with the list; a size larger than the list would leave entries with empty names.
constexpr std::array<SyncEntityConfig, 50> entities{{
    {"company", "guid_company", D::download, 10},
    {"branch_group", "guid_branch_group", D::download, 20},
    {"branch_set", "guid_branch_set", D::download, 50},
    {"branch", "guid_branch", D::download, 40},
    {"brand", "guid_brand", D::download, 60},
    {"branch_brands", "guid_branch_brands", D::download, 70},
    {"device_type", "guid_device_type", D::download, 80},
    {"device", "guid_device", D::download, 90},
    {"branch_terminal", "guid_branch_terminal", D::both, 120},
    {"terminal_device", "guid_terminal_device", D::download, 130},
    {"employee_group", "guid_employee_group_id", D::download, 140},
    {"employee", "guid_employee", D::download, 30},
    {"employee_branch", "guid_employee_branch", D::download, 150},
    {"emp_grp_set", "guid_emp_grp_set", D::download, 160},
    {"pos_function", "guid_pos_function", D::download, 170},
    {"user_function", "guid_user_function", D::download, 180},
    {"curr_code", "guid_curr_code", D::download, 100},
    {"vat", "guid_vat", D::download, 190},
    {"pay_type", "guid_pay_type", D::download, 110},
    {"supplier", "guid_supplier", D::download, 200},
    {"icategory", "guid_icategory", D::download, 210},
    {"igroup", "guid_igroup", D::download, 220},
    {"isgroup", "guid_isgroup", D::download, 230},
    {"season", "guid_season", D::download, 240},
    {"colour", "guid_colour", D::download, 250},
    {"size", "guid_size", D::download, 260},
    {"style", "guid_style", D::download, 270},
    {"product", "guid_product", D::download, 280},
    {"kit", "guid_kit", D::download, 290},
    {"customer", "guid_customer", D::none, 310},
    {"shift", "guid_shift", D::upload, 330},
    {"quotation_header", "guid_quotation_header", D::upload, 340},
    {"quotation_detail", "guid_quotation_detail", D::upload, 350},
    {"invoice_header", "guid_invoice_header", D::upload, 360},
    {"invoice_detail", "guid_invoice_detail", D::upload, 370},
    {"invoice_payment", "guid_invoice_payment", D::upload, 380},
    {"pay_out", "guid_pay_out", D::upload, 420},
    {"ibt_header", "guid_ibt_header", D::upload, 430},
    {"ibt_detail", "guid_ibt_detail", D::upload, 440},
    {"rfid_tag", "guid_rfidtag", D::both, 480},
    {"sys_defaults", "guid_sys_defaults", D::download, 490},
    {"system_attributes", "guid_system_attributes", D::download, 500},
    {"credit_note", "guid_credit_note", D::none, 900},
    {"creditor_tran", "guid_creditor_tran", D::none, 910},
    {"debtor_tran", "guid_debtor_tran", D::none, 920},
    {"delivery_address", "guid_delivery_address", D::none, 930},
    {"ibt_confirm", "guid_ibt_confirm", D::none, 940},
    {"pick_header", "guid_pick_header", D::none, 950},
    {"pick_detail", "guid_pick_detail", D::none, 960},
    {"stock", "guid_stock", D::none, 970},
}};

// Only the download check uses this, so invoice tables can still be uploaded.
bool isInvoiceTable(std::string_view table)
{
    return table == "invoice_header" || table == "invoice_detail" || table == "invoice_payment";
}

} // namespace

std::span<const SyncEntityConfig> syncEntityConfigs()
{
    return entities;
}

const std::map<std::string_view, SyncEntityConfig>& syncEntityConfigByTable()
{
    // Built on the first call and shared afterwards; C++ makes this initialisation happen once
    // even with several threads. emplace keeps the first entry of a repeated name, so a duplicate
    // would be missing here but still present in the list.
    static const auto byTable = [] {
        std::map<std::string_view, SyncEntityConfig> map;
        for (const auto& entity : entities)
            map.emplace(entity.tableName, entity);
        return map;
    }();
    return byTable;
}

const SyncEntityConfig* findSyncEntityConfig(std::string_view tableName)
{
    const auto& map = syncEntityConfigByTable();
    const auto it = map.find(tableName);
    // The pointer leads into the static map, so callers may keep it but do not own it. The match
    // is exact, including case.
    return it == map.end() ? nullptr : &it->second;
}

std::string_view syncGuidColumn(std::string_view tableName)
{
    const auto* entity = findSyncEntityConfig(tableName);
    if (!entity) throw SyncStateError("Unsupported synchronization table: " + std::string(tableName));
    return entity->guidColumn;
}

bool syncEntityAllowsDownload(const SyncEntityConfig& entity)
{
    const bool down = entity.direction == D::download || entity.direction == D::both;
    // With the present list the name checks change no result, since customer is none and the
    // invoice tables are upload. They matter if a direction is edited: invoice_header set to both
    // would still not be downloaded.
    return down && entity.tableName != "customer" && !isInvoiceTable(entity.tableName);
}

bool syncEntityAllowsUpload(const SyncEntityConfig& entity)
{
    const bool up = entity.direction == D::upload || entity.direction == D::both;
    // A table marked both, such as rfid_tag, passes this check as well as the download one.
    return up && entity.tableName != "customer";
}

std::vector<std::string_view> syncDownloadTableNames()
{
    // Sorting pointers leaves the list itself in source order, which syncEntityConfigs exposes.
    std::vector<const SyncEntityConfig*> allowed;
    for (const auto& entity : entities) {
        if (syncEntityAllowsDownload(entity)) allowed.push_back(&entity);
    }
    // std::sort does not keep equal elements in sequence, so orders must stay distinct, as they
    // are now, for the result to be predictable.
    std::sort(allowed.begin(), allowed.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<std::string_view> names;
    names.reserve(allowed.size());
    for (auto* entity : allowed)
        names.push_back(entity->tableName);
    return names;
}

} // namespace valtora
