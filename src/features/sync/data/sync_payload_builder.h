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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // What the sale payload of an invoice (line table invoice_detail, payment table
    // invoice_payment) or a quotation (line table quotation_detail, no payment table, type "QTE")
    // is made of besides its header: everything it needs from the database, read up front.
    struct SaleSources {
        std::string type;
        // The credit note a credit-note return issued, when exactly one names it.
        std::optional<sqlite::Row> creditNote;
        SyncAggregateReader::Rows lines;
        // None for a quotation.
        SyncAggregateReader::Rows payments;
        // Per line: the invoice of the original line it returns, when exactly one live line has
        // that line number.
        std::vector<std::optional<sqlite::Value>> originalInvoiceNumbers;
        // Which of the optional columns the line table has.
        bool lineInvoiceNo = false;
        bool lineInvoiceDetNo = false;
        bool lineVatPerc = false;
    };
    // The sources of a POST_INVOICE or POST_QUOTATION root's payload.
    SaleSources saleSources(SyncProcedureCommand command, const sqlite::Row& header);
    // The sale payload built from the header and its sources. Reads nothing else, so it may be
    // built on any thread while the rows and sources stay untouched.
    static nlohmann::ordered_json salePayload(const sqlite::Row& header, const SaleSources& sources);
    static nlohmann::ordered_json saleLinePayload(const sqlite::Row& line, const SaleSources& sources,
                                                  const std::optional<sqlite::Value>& originalInvoiceNo);
    static nlohmann::ordered_json paymentPayload(const sqlite::Row& payment);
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
