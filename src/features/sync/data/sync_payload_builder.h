#pragma once

// Builds the business document of each procedure command from the stored rows: the row payload
// of counters, tags, payouts and shifts, the sale payload of invoices and quotations with their
// lines and tenders, and the transfer payload. Column values go out as the database holds them;
// only the ratios the ERP expects as fractions are computed here.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_enums.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace valtora {

class SyncPayloadBuilder {
public:
    SyncPayloadBuilder(sqlite::Connection& connection, SyncTableCatalog& catalog, SyncAggregateReader& aggregates)
        : connection_(connection), catalog_(catalog), aggregates_(aggregates)
    {
    }

    // The payload of the command for its root row. RECOVERY_APPLY_ROW throws SyncStateError
    // "Recovery row commands are built separately.".
    nlohmann::ordered_json procedurePayload(SyncProcedureCommand command, std::string_view rootTable,
                                            const sqlite::Row& root);

    // Every column but id and the eight synchronisation columns, in table order.
    nlohmann::ordered_json rowPayload(std::string_view table, const sqlite::Row& row);
    // Invoices (line table invoice_detail, payment table invoice_payment) and quotations (line
    // table quotation_detail, no payment table, type "QTE").
    nlohmann::ordered_json salePayload(const sqlite::Row& header, std::string_view lineTable,
                                       std::string_view paymentTable, const std::string& type);
    nlohmann::ordered_json saleLinePayload(std::string_view lineTable, const sqlite::Row& line);
    nlohmann::ordered_json paymentPayload(const sqlite::Row& payment);
    nlohmann::ordered_json ibtPayload(const sqlite::Row& header);

    // The row payload's value conversion: JSON columns (jparams, sub_branches) holding non-blank
    // text are sent as the JSON they hold; blobs as "\x" and hex; everything else as stored.
    static nlohmann::ordered_json jsonValue(const sqlite::Value& value, bool jsonColumn);
    // A ratio read leniently; a magnitude above 1 is a percentage and is divided by 100.
    static double fraction(const sqlite::Value& value);

private:
    sqlite::Connection& connection_;
    SyncTableCatalog& catalog_;
    SyncAggregateReader& aggregates_;
};

} // namespace valtora
