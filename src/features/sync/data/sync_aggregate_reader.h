#pragma once

// Reads the aggregates behind procedure commands: a root row with its linked child rows, whether
// the aggregate is complete enough to send, whether its changes wait for a pending return, the
// source rows (members) a command carries, and whether a queued command still matches its rows.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_procedure_config.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_source_member.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valtora {

// A stock or tag row that a return affects; carried by the return's command without upload.
struct SyncInventoryRow {
    std::string tableName;
    sqlite::Row row;
};

class SyncAggregateReader {
public:
    SyncAggregateReader(sqlite::Connection& connection, SyncTableCatalog& catalog)
        : connection_(connection), catalog_(catalog)
    {
    }

    // Every row of the child table linked to the root (deleted ones too), ordered by id; none
    // when the table does not exist or the root's link value is null. A child table without a
    // configured link throws SyncStateError.
    std::vector<sqlite::Row> childRows(std::string_view childTable, const sqlite::Row& root);
    // The linked rows whose GUID is neither null nor blank.
    std::vector<sqlite::Row> linkedRowsWithGuid(std::string_view childTable, const sqlite::Row& root);

    // The first validation failure text of the aggregate, or none when it may be sent.
    std::optional<std::string> validationFailure(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    // Marks the root and its PENDING or FAILED linked rows FAILED with the text.
    void markAggregateFailed(const SyncProcedureConfig& procedure, const sqlite::Row& root, const std::string& text);

    // True when the aggregate's changes wait for a pending return whose command carries them.
    bool isHeldBackForReturn(const SyncProcedureConfig& procedure, const sqlite::Row& root);

    // The source rows the command carries, in member order.
    std::vector<SyncSourceMember> members(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    // The stock rows of the return's products and the tag rows of its lines, in the return's branch.
    std::vector<SyncInventoryRow> returnInventoryRows(const sqlite::Row& root);

    bool memberIsCurrent(const SyncSourceMember& member);
    bool itemIsCurrent(const SyncQueueItem& item);

    // Rows of a synchronised table with the GUID, in rowid order.
    std::vector<sqlite::Row> rowsWithGuid(std::string_view table, const std::string& guid);

    static bool isReturn(const sqlite::Row& invoiceHeader);
    static bool needsUpload(const sqlite::Row& row);
    static SyncSourceMember memberOf(std::string_view table, const sqlite::Row& row, bool carriedOnly = false);

private:
    bool rfidTagHeldBack(const sqlite::Row& tag);
    bool saleHeldBack(const sqlite::Row& header);

    sqlite::Connection& connection_;
    SyncTableCatalog& catalog_;
};

} // namespace valtora
