/*
 * Builds the JSON bodies of upload commands from stored rows. A procedure command picks one of
 * three shapes: a sale (invoice or quotation), a branch transfer, or a plain copy of the row's
 * columns. For a sale, the related rows are collected from the database first and the document is
 * then assembled from them without further queries; a transfer reads its lines while it is being
 * built. Members keep the order in which they are set, and stored text that should hold JSON but
 * does not is reported as a SyncFormatError.
 */
#include "features/sync/data/sync_payload_builder.h"

#include "features/sync/data/sync_table_columns.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_errors.h"

#include <cmath>
#include <optional>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::jsonOf;

namespace {

// The stored value, or the fallback when it is null.
ordered_json orElse(const sqlite::Value& value, ordered_json fallback)
{
    // Only null takes the fallback; a stored zero or empty string is sent as it is.
    return value.isNull() ? std::move(fallback) : jsonOf(value);
}

std::string textOrEmpty(const sqlite::Value& value)
{
    return value.toText().value_or(std::string());
}

// An empty object with room for `members` members. The members of an ordered object sit in a
// vector whose elements cannot be moved (their keys are const), so every time it grows it copies
// each member, nested values included.
ordered_json objectFor(std::size_t members)
{
    ordered_json object = ordered_json::object();
    object.get_ref<ordered_json::object_t&>().reserve(members);
    return object;
}

} // namespace

// Blank text in a JSON column is not parsed, as an empty document would be a parse error; it goes
// out as a plain value. The error from malformed text is left to the caller, which knows the
// column's name.
ordered_json SyncPayloadBuilder::jsonValue(const sqlite::Value& value, bool jsonColumn)
{
    if (jsonColumn && value.type() == sqlite::Value::Type::text && !syncsql::trim(value.text()).empty()) {
        return ordered_json::parse(value.text());
    }
    return jsonOf(value);
}

// Brings a percentage stored either way to a fraction: 15 becomes 0.15 and -15 becomes -0.15,
// while 0.15 is kept. The limit itself is kept too, so 1 stays 1.
double SyncPayloadBuilder::fraction(const sqlite::Value& value)
{
    const double d = syncsql::asDouble(value, 0.0);
    return std::abs(d) > 1.0 ? d / 100.0 : d;
}

ordered_json SyncPayloadBuilder::procedurePayload(SyncProcedureCommand command, std::string_view rootTable,
                                                  const sqlite::Row& root)
{
    switch (command) {
    case SyncProcedureCommand::postInvoice:
    case SyncProcedureCommand::postQuotation:
        // The sources are passed as a temporary, which lives until salePayload has returned.
        return salePayload(root, saleSources(command, root));
    case SyncProcedureCommand::sendIbt:
        return ibtPayload(root);
    case SyncProcedureCommand::recoveryApplyRow:
        throw SyncStateError("Recovery row commands are built separately.");
    default:
        return rowPayload(rootTable, root);
    }
}

ordered_json SyncPayloadBuilder::rowPayload(std::string_view table, const sqlite::Row& row)
{
    ordered_json payload = ordered_json::object();
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto& name = row.names()[i];
        // The local id and the synchronisation columns stay out of the payload; the other columns
        // go in under their own names, in the row's order.
        if (name == "id" || isSyncColumn(name)) continue;
        try {
            payload[name] = jsonValue(row.at(i), isJsonTextColumn(name));
        } catch (const ordered_json::parse_error&) {
            // The parser's error does not say which column it came from, so it is replaced by one
            // that names the column and table.
            throw SyncFormatError("The " + name + " column of a " + std::string(table) + " row does not hold JSON.");
        }
    }
    return payload;
}

// Gathers what a sale document needs besides its header. Optional parts are left unset rather than
// filled with defaults, and salePayload decides from that which members to send.
SyncPayloadBuilder::SaleSources SyncPayloadBuilder::saleSources(SyncProcedureCommand command, const sqlite::Row& header)
{
    SaleSources sources;
    const bool quotation = command == SyncProcedureCommand::postQuotation;
    // The type set here also steers salePayload, which treats "QTE" as a quotation. An invoice
    // without a type counts as "INV".
    sources.type = quotation ? std::string("QTE") : column(header, "type").toText().value_or("INV");
    const std::string_view lineTable = quotation ? "quotation_detail" : "invoice_detail";

    // A credit-note return names the note it issued; none, or more than one, means no note.
    if (sources.type == "CNT" && catalog_.exists("credit_note")) {
        auto notes = connection_.query(
            "SELECT * FROM \"credit_note\" WHERE \"invoice_no\" = ? AND \"deleted_at\" IS NULL ORDER BY \"id\"",
            {column(header, "invoice_no")});
        if (notes.size() == 1) sources.creditNote = std::move(notes.front());
    }

    // These flags record whether the line table has the column at all: a missing column leaves the
    // member out of the line, while a null in an existing one is sent as null.
    sources.lineInvoiceNo = catalog_.hasColumn(lineTable, "invoice_no");
    sources.lineInvoiceDetNo = catalog_.hasColumn(lineTable, "invoice_det_no");
    sources.lineVatPerc = catalog_.hasColumn(lineTable, "vat_perc");
    sources.lines = aggregates_.linkedRowsWithGuid(lineTable, header);
    for (const auto& line : *sources.lines) {
        // The original invoice of a returned line, when its line number names exactly one live line.
        std::optional<sqlite::Value> original;
        const auto originalText = column(line, "original_invoice_detail_no").toText();
        if (originalText && !originalText->empty() && catalog_.exists("invoice_detail")) {
            // Two rows are enough to tell a single match from an ambiguous one, so the search
            // stops there.
            const auto originals = connection_.query("SELECT \"invoice_no\" FROM \"invoice_detail\" WHERE "
                                                     "\"invoice_det_no\" = ? AND \"deleted_at\" IS NULL LIMIT 2",
                                                     {*originalText});
            if (originals.size() == 1) original = originals.front()["invoice_no"];
        }
        // Pushed for each line, found or not, so that entry i belongs to line i; salePayload pairs
        // the two lists by index.
        sources.originalInvoiceNumbers.push_back(std::move(original));
    }
    // For a quotation the payments stay unset, and the payload then carries an empty array.
    if (!quotation) sources.payments = aggregates_.linkedRowsWithGuid("invoice_payment", header);
    return sources;
}

ordered_json SyncPayloadBuilder::salePayload(const sqlite::Row& header, const SaleSources& sources)
{
    const std::string& type = sources.type;
    const bool quotation = type == "QTE";
    const std::optional<sqlite::Row>& creditNote = sources.creditNote;

    // At most 41 members are set below, so the object does not grow and copy its members on the
    // way.
    ordered_json p = objectFor(48);
    const auto& uuid = column(header, "transaction_uuid");
    // Without a transaction_uuid of its own, the sale is identified by the header's GUID, whose
    // column name differs between quotations and invoices.
    p["transaction_uuid"] = uuid.isNull()
                                ? jsonOf(column(header, quotation ? "guid_quotation_header" : "guid_invoice_header"))
                                : jsonOf(uuid);
    if (!quotation) p["invoice_no"] = jsonOf(column(header, "invoice_no"));
    if (creditNote) {
        p["credit_note_number"] = jsonOf(column(*creditNote, "cred_note_number"));
        p["original_invoice_no"] = jsonOf(column(*creditNote, "original_invoice_no"));
    }
    p["branch_id"] = jsonOf(column(header, "branch_id"));
    p["terminal_no"] = jsonOf(column(header, "terminal"));
    p["shift_no"] = jsonOf(column(header, "shift_no"));
    p["type"] = type;
    p["status"] = jsonOf(column(header, "status"));
    p["void"] = syncsql::asBool(column(header, "void"));
    p["e_commerce"] = syncsql::asBool(column(header, "e_commerce"));
    p["customer_id"] = jsonOf(column(header, "customer_id"));
    const std::string firstName = textOrEmpty(column(header, "first_name"));
    const std::string surname = textOrEmpty(column(header, "surname"));
    p["first_name"] = firstName;
    p["surname"] = surname;
    p["customer_first_name"] = firstName;
    p["customer_surname"] = surname;
    p["customer_vat_no"] = orElse(column(header, "cust_vat_no"), "");
    // A name on the credit note wins over the header's. Otherwise the trimmed first name and
    // surname are joined, skipping blank parts: "Ann" and "Lee" give "Ann Lee", and "Ann" with a
    // blank surname gives "Ann" with no trailing space.
    if (creditNote && !column(*creditNote, "name").isNull()) {
        p["name"] = jsonOf(column(*creditNote, "name"));
    } else {
        std::string name;
        for (std::string_view part : {syncsql::trim(firstName), syncsql::trim(surname)}) {
            if (part.empty()) continue;
            if (!name.empty()) name += ' ';
            name += part;
        }
        p["name"] = name;
    }
    if (creditNote && !column(*creditNote, "phone").isNull()) {
        p["phone"] = jsonOf(column(*creditNote, "phone"));
    } else {
        p["phone"] = orElse(column(header, "cell"), "");
    }
    p["employee_id"] = jsonOf(column(header, "employee_id"));
    // When no authoriser is stored, whoever created the sale is sent instead.
    p["authoriser"] = orElse(column(header, "authoriser"), jsonOf(column(header, "created_by")));
    // Null amounts go out as 0, so the totals are never null in the document.
    p["discount_amount"] = orElse(column(header, "discount"), 0);
    p["discount_percentage"] = orElse(column(header, "discount_percentage"), 0);
    p["discount_authoriser_id"] = jsonOf(column(header, "discount_authoriser_id"));
    p["total_at"] = orElse(column(header, "total_at"), 0);
    p["total_bt"] = orElse(column(header, "total_bt"), 0);
    p["total_vat"] = orElse(column(header, "vat"), 0);
    p["total_profit"] = orElse(column(header, "profit"), 0);
    p["total_cost"] = orElse(column(header, "total_cost"), 0);
    for (const char* key :
         {"gender", "seat", "destination", "air_class", "passport", "flight_no", "carrier", "reference"}) {
        p[key] = jsonOf(column(header, key));
    }
    // An invoice without remarks sends null, while a quotation sends a fixed word.
    p["remarks"] = orElse(column(header, "remarks"), quotation ? ordered_json("QUOTATION") : ordered_json());
    p["module_id"] = 0;

    ordered_json lines = ordered_json::array();
    // The bounds-checked at() throws if the list of original invoices is shorter than the list of
    // lines.
    for (std::size_t i = 0; i < sources.lines->size(); ++i)
        lines.push_back(saleLinePayload((*sources.lines)[i], sources, sources.originalInvoiceNumbers.at(i)));
    p["lines"] = std::move(lines);
    ordered_json payments = ordered_json::array();
    if (sources.payments) {
        for (const auto& payment : *sources.payments)
            payments.push_back(paymentPayload(payment));
    }
    p["payments"] = std::move(payments);
    return p;
}

ordered_json SyncPayloadBuilder::saleLinePayload(const sqlite::Row& line, const SaleSources& sources,
                                                 const std::optional<sqlite::Value>& originalInvoiceNo)
{
    // At most 21 members are set on a line, which fits the reserved room.
    ordered_json l = objectFor(26);
    if (sources.lineInvoiceNo) l["invoice_no"] = jsonOf(column(line, "invoice_no"));
    if (sources.lineInvoiceDetNo) l["invoice_det_no"] = jsonOf(column(line, "invoice_det_no"));
    l["product_id"] = jsonOf(column(line, "product_id"));
    l["qty"] = jsonOf(column(line, "quantity"));
    l["price"] = jsonOf(column(line, "price"));
    l["line_at"] = jsonOf(column(line, "total_at"));
    l["line_bt"] = jsonOf(column(line, "total_bt"));
    l["line_vat"] = jsonOf(column(line, "vat"));
    l["line_profit"] = jsonOf(column(line, "profit"));
    l["cost"] = jsonOf(column(line, "cost"));
    l["line_total_cost"] = jsonOf(column(line, "total_cost"));
    l["vat_id"] = jsonOf(column(line, "vat_id"));

    const double totalBt = syncsql::asDouble(column(line, "total_bt"));
    // A stored rate is normalised first, so 15 is sent as 0.15. Without one the rate comes from
    // the amounts: VAT of 30 on a total_bt of 200 gives 0.15. A zero total_bt would mean dividing
    // by zero, so the rate is then 0.
    if (sources.lineVatPerc && !column(line, "vat_perc").isNull()) {
        l["vat_perc"] = fraction(column(line, "vat_perc"));
    } else if (totalBt != 0.0) {
        l["vat_perc"] = syncsql::asDouble(column(line, "vat")) / totalBt;
    } else {
        l["vat_perc"] = 0;
    }
    // The line's discount is spread over its units: 30 on a quantity of 3 is sent as 10 each. A
    // missing quantity counts as 1, which leaves the discount whole, and a quantity of zero sends
    // 0 instead of dividing.
    const double quantity = syncsql::asDouble(column(line, "quantity"), 1.0);
    if (quantity != 0.0) {
        l["discount_value"] = syncsql::asDouble(column(line, "discount")) / quantity;
    } else {
        l["discount_value"] = 0;
    }
    l["discount_perc"] = fraction(column(line, "discount_percentage"));
    l["rfidtag_id"] = jsonOf(column(line, "rfidtag_id"));
    l["boeref"] = jsonOf(column(line, "boeref"));
    l["boe_line"] = jsonOf(column(line, "boe_line"));
    const auto& originalDetail = column(line, "original_invoice_detail_no");
    // A line that names no original invoice line falls back to the quotation line it refers to.
    l["original_invoice_detail_no"] = orElse(originalDetail, jsonOf(column(line, "original_quotation_detail_no")));

    // An unset original leaves the member out, but an original that was found with a null invoice
    // number is still sent, as null.
    if (originalInvoiceNo) l["original_invoice_no"] = jsonOf(*originalInvoiceNo);
    l["kit_items"] = ordered_json::array();
    return l;
}

ordered_json SyncPayloadBuilder::paymentPayload(const sqlite::Row& payment)
{
    // Exactly 14 members are set, so a new one needs this number raised to avoid a copying
    // regrowth.
    ordered_json p = objectFor(14);
    p["invoice_no"] = jsonOf(column(payment, "invoice_no"));
    p["invoice_payment_no"] = jsonOf(column(payment, "invoice_payment_no"));
    p["pay_type_id"] = orElse(column(payment, "pay_type_id"), 0);
    p["pay_type"] = jsonOf(column(payment, "pay_type"));
    p["amount"] = jsonOf(column(payment, "amount"));
    p["customer_id"] = jsonOf(column(payment, "customer_id"));
    p["referrence"] = jsonOf(column(payment, "referrence"));
    // The payment's own reference stands in when no credit note number is stored.
    p["credit_note_no"] = orElse(column(payment, "credit_note_no"), jsonOf(column(payment, "referrence")));
    p["authoriser"] = orElse(column(payment, "authoriser"), jsonOf(column(payment, "verified_by")));
    // The three currency defaults belong together: a payment of 250 with no currency details is
    // sent as quantity 250 at rate 1, which multiplies back to the same amount.
    p["curr_code_id"] = orElse(column(payment, "curr_code_id"), 1);
    p["curr_qty"] = orElse(column(payment, "curr_qty"), jsonOf(column(payment, "amount")));
    p["rate"] = orElse(column(payment, "rate"), 1);
    p["lbpayment"] = syncsql::asBool(column(payment, "lbpayment"));
    p["debtor_payment"] = syncsql::asBool(column(payment, "debtor_payment"));
    return p;
}

// Builds a transfer from its header and ibt_detail rows. Two members, the sending authoriser and
// the remarks, come from the header's jparams JSON instead of from columns.
ordered_json SyncPayloadBuilder::ibtPayload(const sqlite::Row& header)
{
    ordered_json extras;
    try {
        // Parsed before the lines are read, so a malformed header fails without querying them.
        extras = syncsql::jsonObject(column(header, "jparams"));
    } catch (const ordered_json::parse_error&) {
        throw SyncFormatError("The jparams column of an ibt_header row does not hold JSON.");
    }
    ordered_json lines = ordered_json::array();
    const auto lineRows = aggregates_.linkedRowsWithGuid("ibt_detail", header);
    for (const auto& line : *lineRows) {
        ordered_json l = ordered_json::object();
        l["product_id"] = jsonOf(column(line, "product_id"));
        l["qty"] = jsonOf(column(line, "quantity"));
        l["cost"] = jsonOf(column(line, "cost"));
        l["price"] = jsonOf(column(line, "price"));
        const double totalBt = syncsql::asDouble(column(line, "total_bt"));
        // The rate is worked out from the line's amounts here, as a fraction; a zero total_bt
        // gives 0 rather than a division by zero.
        if (totalBt != 0.0) {
            l["vat_perc"] = syncsql::asDouble(column(line, "vat")) / totalBt;
        } else {
            l["vat_perc"] = 0;
        }
        for (const char* key : {"vat_id", "line", "total_bt", "vat", "total_at", "rfidtag_id"}) {
            l[key] = jsonOf(column(line, key));
        }
        lines.push_back(std::move(l));
    }

    ordered_json p = ordered_json::object();
    p["transaction_uuid"] = jsonOf(column(header, "guid_ibt_header"));
    p["source_branch_id"] = jsonOf(column(header, "branch_id"));
    p["destination_branch_id"] = jsonOf(column(header, "branch_to"));
    p["terminal_no"] = jsonOf(column(header, "terminal"));
    // A key that is absent from jparams is sent as null, so the member itself is present either
    // way.
    p["sending_authoriser"] = extras.contains("sending_authoriser") ? extras["sending_authoriser"] : ordered_json();
    p["created_by"] = jsonOf(column(header, "created_by"));
    p["shift_no"] = jsonOf(column(header, "shift_no"));
    p["reference"] = jsonOf(column(header, "reference"));
    p["remarks"] = extras.contains("remarks") ? extras["remarks"] : ordered_json();
    // The count must be taken before the array is moved into the payload below, since a moved-from
    // array no longer holds the lines.
    p["lines_count"] = static_cast<std::int64_t>(lines.size());
    p["total_bt"] = jsonOf(column(header, "total_bt"));
    p["vat"] = jsonOf(column(header, "vat"));
    p["total_at"] = jsonOf(column(header, "total_at"));
    p["lines"] = std::move(lines);
    return p;
}

} // namespace valtora
