/*
 * Lists the documents a till can reprint and rebuilds their slip payloads from the local SQLite
 * database. Both entry points first await the terminal registration for the branch id, then work
 * synchronously through a Reader bound to that branch. For a job, the supervisor code is checked
 * before any document is read; the kind then picks the Reader method that queries the rows and
 * builds the payload. Each header starts from the branch's fields and is overlaid with the
 * employee's, the customer's where there is one to show, and the document's own, so the order of
 * the merges and assignments decides which value prints.
 */
#include "features/reprints/data/sqlite_reprints_gateway.h"

#include "till/data/sqlite_supervisor_authoriser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace valtora {

namespace {

using json = nlohmann::ordered_json;
using sqlite::Row;
using sqlite::Value;
using namespace reprintrules;

// The company's deletion test belongs to the join, not to the WHERE: a branch whose company is
// missing or deleted still yields its row, with null company columns.
constexpr std::string_view branchSql =
    "SELECT b.*, c.vat_no AS company_vat_no, c.crn AS company_crn,\n"
    "c.inv_message AS company_message, c.sale_condition AS company_condition\n"
    "FROM branch b\n"
    "LEFT JOIN company c ON c.id = b.company_id AND c.deleted_at IS NULL\n"
    "WHERE b.id = ? AND b.deleted_at IS NULL";

// COALESCE lets a row whose void or hold is null count as neither. The invoice list below repeats
// these conditions, so that an invoice it offers can also be found here; change the two together.
constexpr std::string_view invoiceHeaderSql = "SELECT * FROM invoice_header\n"
                                              "WHERE invoice_no = ? AND branch_id = ? AND deleted_at IS NULL\n"
                                              "AND COALESCE(void, 0) = 0 AND COALESCE(hold, 0) = 0\n"
                                              "AND (status = 'I' OR (type = 'LBY' AND status IN ('E', 'L')))\n"
                                              "AND type IN ('INV', 'DRS', 'LBY', 'RFD')";

// The line row has an `ean` column of its own that posting leaves empty: the product's is read under
// a name of its own, or the line's empty one would hide it. The product's own price and manual
// pricing are read for the price before the discount, as the original printed it.
constexpr std::string_view invoiceLinesSql = "SELECT d.*, p.ean AS product_ean, p.price AS product_price,\n"
                                             "p.manual_pricing AS product_manual_pricing FROM invoice_detail d\n"
                                             "LEFT JOIN product p ON p.id = d.product_id\n"
                                             "WHERE d.invoice_no = ? AND d.branch_id = ?\n"
                                             "AND d.deleted_at IS NULL AND COALESCE(d.void, 0) = 0\n"
                                             "ORDER BY d.line, d.id";

// The outer join keeps a payment whose pay type has no row; its description is then null and
// paymentMap falls back to the stored code.
constexpr std::string_view invoicePaymentsSql = "SELECT ip.*, pt.description AS payment_description\n"
                                                "FROM invoice_payment ip\n"
                                                "LEFT JOIN pay_type pt ON pt.id = ip.pay_type_id\n"
                                                "WHERE ip.invoice_no = ? AND ip.branch_id = ?\n"
                                                "AND ip.deleted_at IS NULL\n"
                                                "ORDER BY ip.date, ip.id";

// The names number, date, amount and description are those entries() looks up, in this list and
// the payout list alike. TRIM removes the joining space when a name is missing. Dates SQLite
// cannot read sort as null, which puts them last.
constexpr std::string_view invoiceListSql = "SELECT invoice_no AS number, date, total_at AS amount, shift_no,\n"
                                            "TRIM(COALESCE(first_name, '') || ' ' || COALESCE(surname, ''))\n"
                                            "AS description\n"
                                            "FROM invoice_header\n"
                                            "WHERE branch_id = ? AND deleted_at IS NULL\n"
                                            "AND COALESCE(void, 0) = 0 AND COALESCE(hold, 0) = 0\n"
                                            "AND (status = 'I' OR (type = 'LBY' AND status IN ('E', 'L')))\n"
                                            "AND type IN ('INV', 'DRS', 'LBY', 'RFD')\n"
                                            "ORDER BY datetime(date) DESC, id DESC";

// The shift number is bound twice: an empty one makes the first test true and lists the payouts of
// every shift.
constexpr std::string_view payoutListSql = "SELECT pay_out_no AS number, date, amount, shift_no,\n"
                                           "reference AS description\n"
                                           "FROM pay_out\n"
                                           "WHERE branch_id = ? AND deleted_at IS NULL\n"
                                           "AND (? = '' OR shift_no = ?)\n"
                                           "ORDER BY datetime(date) DESC, id DESC";

// ---- Reading stored values ----

QString text(const Value& value)
{
    // Null and anything without a text reading both become empty text, so callers need only test
    // isEmpty().
    if (value.isNull()) return {};
    const auto read = value.toText();
    return read ? QString::fromStdString(*read).trimmed() : QString();
}

// Reads a required number. A column may hold an integer, a real or numeric text; null, a blob,
// other text and a value that is not finite make the whole payload invalid. Columns that may be
// null go through numberOr or numberOrNull instead.
double realOf(const Value& value)
{
    double read = 0;
    switch (value.type()) {
    case Value::Type::integer: read = double(value.integer()); break;
    case Value::Type::real: read = value.real(); break;
    case Value::Type::text: {
        bool ok = false;
        read = QString::fromStdString(value.text()).trimmed().toDouble(&ok);
        if (!ok) failReprint(ReprintFailure::invalidPayload);
        break;
    }
    default: failReprint(ReprintFailure::invalidPayload);
    }
    // Text such as "inf" or "nan" parses without error, so it is caught here rather than reaching
    // a total.
    if (!std::isfinite(read)) failReprint(ReprintFailure::invalidPayload);
    return read;
}

// Only null takes the fallback; a stored value that is not a number still fails as in realOf.
double numberOr(const Value& value, double fallback)
{
    return value.isNull() ? fallback : realOf(value);
}

// Keeps "nothing stored" apart from a stored 0 in the payload.
json numberOrNull(const Value& value)
{
    return value.isNull() ? json(nullptr) : json(realOf(value));
}

// Only a numeric 1 counts as set: null, the text "1" and other numbers such as 2 read as false.
bool flag(const Value& value)
{
    return value.isInteger() ? value.integer() == 1 : (value.type() == Value::Type::real && value.real() == 1.0);
}

// A stored value copied into the payload as the database gives it.
json stored(const Value& value)
{
    switch (value.type()) {
    case Value::Type::null: return nullptr;
    case Value::Type::integer: return value.integer();
    case Value::Type::real: return value.real();
    case Value::Type::text: return value.text();
    case Value::Type::blob: return json::binary(value.blob().bytes);
    }
    return nullptr;
}

// A column the row does not have gives null just as a null value does, so the payload key is still
// written. A wrong column name therefore shows up as an empty field, not as an error.
json stored(const Row& row, std::string_view column)
{
    return row.has(column) ? stored(row[column]) : json(nullptr);
}

// The empty value is static because a reference to it is returned. Otherwise the reference points
// into the row, which has to outlive it.
const Value& column(const Row& row, std::string_view name)
{
    static const Value none;
    return row.has(name) ? row[name] : none;
}

// The price before the discount, as the original receipt printed it: the product's own price, of
// which a promotion or price-list price is already a reduction the line's stored discount does not
// hold; for a manually priced line the typed price itself. `discount` is the whole line's, `price`
// one unit's: the price the line's discount was taken from is the unit price plus that discount
// shared over the quantity, and the product's price counts only above it (a price lowered since the
// sale shows no negative discount).
double basePriceOf(const Row& d, double price, double discount, double quantity)
{
    if (numberOr(column(d, "product_manual_pricing"), 0) != 0) return price;
    // For a price of 80, a line discount of 20 and a quantity of 2, the discounted price is 80 +
    // 20 / 2 = 90. A product price of 100 then gives 100, and one of 85 gives 90. A quantity of 0
    // skips the division and leaves the price as it is.
    const double discounted = quantity != 0 ? price + discount / quantity : price;
    return std::max(discounted, numberOr(column(d, "product_price"), 0));
}

std::string utf8(const QString& value)
{
    return value.toStdString();
}

void checkWindowOf(const Value& date, int days, const Clock& clock)
{
    checkWindow(text(date), days, clock);
}

// Finds a column by name once, before the rows are stepped, so that each row is read by index. A
// missing name is a mistake in the query text and so raises logic_error, not a reprint failure.
int columnIndex(const sqlite::Statement& statement, std::string_view name)
{
    for (int i = 0; i < statement.columnCount(); ++i) {
        if (statement.columnName(i) == name) return i;
    }
    throw std::logic_error("the list query has no column " + std::string(name));
}

// Whether a stored date is text that starts with a calendar date "yyyy-MM-dd" earlier than `day`
// (written the same way). Text in any other shape is not judged here.
bool writtenBefore(const Value& stored, const std::string& day)
{
    if (stored.type() != Value::Type::text) return false;
    const std::string& written = stored.text();
    if (written.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? written[i] != '-' : (written[i] < '0' || written[i] > '9')) return false;
    }
    // Both sides are zero-padded with the year first, so the order of the text is the order of the
    // dates; whatever follows the tenth character is not compared.
    return written.compare(0, 10, day) < 0;
}

// Merges the entries of `fields` into the header; a later key replaces an earlier one.
void merge(json& header, const json& fields)
{
    // Null values replace as well, so a merged record can blank a field that an earlier one had
    // filled.
    for (auto it = fields.begin(); it != fields.end(); ++it) header[it.key()] = it.value();
}

// Reads documents for one branch. It keeps references to the connection and the clock and is made
// anew for each list or job, so it must not outlive them.
class Reader {
public:
    Reader(sqlite::Connection& db, const Clock& clock, qint64 branchId) : db_(db), clock_(clock), branchId_(branchId) {}

    void checkSupervisor(const QString& supervisorCode, ReprintKind kind)
    {
        const QString code = checkedSupervisorCode(supervisorCode);
        // Only a refusal by the authoriser becomes unauthorised; another exception, such as a
        // database error, passes through unchanged.
        try {
            SqliteSupervisorAuthoriser(db_).authorise(code, supervisorFunction(kind));
        } catch (const SupervisorRefusedException&) {
            failReprint(ReprintFailure::unauthorised);
        }
    }

    // The one row of the query: notFound for none, invalidPayload for several.
    Row single(std::string_view sql, const sqlite::Params& params)
    {
        auto rows = db_.query(sql, params);
        if (rows.empty()) failReprint(ReprintFailure::notFound);
        if (rows.size() > 1) failReprint(ReprintFailure::invalidPayload);
        return std::move(rows.front());
    }

    // The branch is a parameter because a transfer prints its sending branch, which need not be
    // the till's own. A deleted or unknown branch ends in notFound, since the query goes through
    // single().
    json branchFields(const Value& branchId)
    {
        const Row b = single(branchSql, {branchId});
        json f = json::object();
        f["branchId"] = stored(b, "id");
        f["branchCode"] = stored(b, "branch_code");
        f["branchName"] = stored(b, "branch_name");
        f["vatBranch"] = flag(column(b, "vat_branch"));
        f["branchAddress"] = stored(b, "address");
        f["branchCity"] = stored(b, "city");
        f["branchState"] = stored(b, "state");
        f["branchCountry"] = stored(b, "country");
        f["branchPostalCode"] = stored(b, "zip_code");
        f["branchPhone"] = stored(b, "phone");
        f["branchEmail"] = stored(b, "email");
        f["branchInternetSite"] = stored(b, "internet_site");
        f["branchLogo"] = stored(b, "logo");
        f["branchMessage"] = stored(b, "branch_message");
        f["branchCondition"] = stored(b, "branch_condition");
        f["companyVatNo"] = stored(b, "company_vat_no");
        f["companyCrn"] = stored(b, "company_crn");
        f["companyMessage"] = stored(b, "company_message");
        f["companyCondition"] = stored(b, "company_condition");
        return f;
    }

    json customerFields(const Value& customerId)
    {
        json f = json::object();
        // Deletion is not tested, so a receipt for a customer deleted since still shows the
        // details. A null id matches no row, and the empty object returned then adds nothing when
        // merged.
        const auto rows = db_.query("SELECT * FROM customer WHERE id = ?", {customerId});
        if (rows.empty()) return f;
        const Row& c = rows.front();
        f["customerId"] = stored(c, "id");
        f["customerNo"] = stored(c, "customer_no");
        f["customerFirstName"] = stored(c, "first_name");
        f["customerSurname"] = stored(c, "surname");
        f["customerCompany"] = stored(c, "company");
        f["customerEmail"] = stored(c, "email");
        f["customerCell"] = stored(c, "cell");
        // The cell stands in only for a null phone; an empty phone text is kept.
        f["customerPhone"] = column(c, "phone").isNull() ? stored(c, "cell") : stored(c, "phone");
        f["customerAddress"] = stored(c, "address");
        f["customerCity"] = stored(c, "city");
        f["customerState"] = stored(c, "state");
        f["customerCountry"] = stored(c, "country");
        f["customerPostalCode"] = stored(c, "zip_code");
        f["customerVatNo"] = stored(c, "vat_no");
        f["customerCrn"] = stored(c, "crn");
        f["customerType"] = stored(c, "type");
        f["customerCashOnly"] = flag(column(c, "cash_only"));
        f["customerWithoutVat"] = flag(column(c, "without_vat"));
        return f;
    }

    json employeeFields(const Value& employeeId, const Value& loginName)
    {
        json f = json::object();
        // With an id given, the login name is ignored; with a null id, the login name is the key.
        // The id is bound twice for that test.
        const auto rows = db_.query(
            "SELECT first_name, surname FROM employee WHERE id = ? OR (? IS NULL AND login_name = ?) LIMIT 1",
            {employeeId, employeeId, loginName});
        // The payload carries either the two name keys or, when nobody matches, the login name as
        // cashier. The payout slip's reader takes the cashier first and otherwise joins the two
        // names.
        if (rows.empty()) {
            f["cashier"] = stored(loginName);
        } else {
            f["employeeFirstName"] = stored(rows.front(), "first_name");
            f["employeeSurname"] = stored(rows.front(), "surname");
        }
        return f;
    }

    static json paymentMap(const Row& p)
    {
        json m = json::object();
        const Value& description = column(p, "payment_description");
        m["description"] = description.isNull() ? stored(p, "pay_type") : stored(description);
        m["code"] = stored(p, "pay_type");
        m["payTypeId"] = stored(p, "pay_type_id");
        m["amount"] = realOf(column(p, "amount"));
        m["reference"] = stored(p, "referrence");
        return m;
    }

    // Builds the payload of an invoice or of its gift note from the same rows. The gift note gets
    // descriptions, codes and quantities, but no prices, totals, payments or customer details
    // beyond the name.
    json invoice(const QString& number, bool gift)
    {
        const std::string no = utf8(number);
        const Row h = single(invoiceHeaderSql, {no, branchId_});
        // The 7 days match the window readList passes for invoices, so that the list and the
        // reprint agree.
        checkWindowOf(column(h, "date"), 7, clock_);
        const auto lineRows = db_.query(invoiceLinesSql, {no, branchId_});
        // The header was found, so an invoice without lines counts as unreadable rather than as
        // not found.
        if (lineRows.empty()) failReprint(ReprintFailure::invalidPayload);

        // One filled field of these six makes it a travel sale. The names on the invoice are then
        // the passenger's, and further down they go to the passenger keys instead of replacing the
        // customer's.
        bool travel = false;
        for (const char* c : {"flight_no", "carrier", "gender", "seat", "destination", "air_class"}) {
            if (!text(column(h, c)).isEmpty()) travel = true;
        }

        json header = branchFields(Value(branchId_));
        if (gift) {
            const json customer = customerFields(column(h, "customer_id"));
            // Just the two names are taken from the customer record; without a customer they are
            // written as null.
            header["customerFirstName"] = customer.contains("customerFirstName") ? customer["customerFirstName"] : json();
            header["customerSurname"] = customer.contains("customerSurname") ? customer["customerSurname"] : json();
        } else {
            merge(header, customerFields(column(h, "customer_id")));
        }
        merge(header, employeeFields(column(h, "employee_id"), column(h, "created_by")));
        header["invoiceNo"] = no;
        // The gift note has no number of its own here: the invoice number is written under both
        // keys.
        if (gift) header["giftNoteNo"] = no;
        header["date"] = stored(h, "date");
        header["shiftNo"] = stored(h, "shift_no");
        header["terminalNo"] = stored(h, "terminal");
        header["saleModeAtPost"] = stored(h, "type");
        bool idOk = false;
        const qint64 customerId = text(column(h, "customer_id")).toLongLong(&idOk);
        // A customer id that is null, not an integer, 0 or negative means no customer.
        header["hasCustomer"] = idOk && customerId > 0;
        // A name typed on the invoice wins over the customer record, but an empty one leaves the
        // record's name standing. These assignments must follow the customer merge, which would
        // otherwise overwrite them.
        if (!travel) {
            if (!text(column(h, "first_name")).isEmpty()) header["customerFirstName"] = stored(h, "first_name");
            if (!text(column(h, "surname")).isEmpty()) header["customerSurname"] = stored(h, "surname");
        }
        header["orderNumber"] = stored(h, "order_number");

        if (!gift) {
            header["customerId"] = stored(h, "customer_id");
            // From here the same rule holds for the contact and address fields: the invoice's own
            // text replaces the customer record's only when it is not empty.
            if (!text(column(h, "email")).isEmpty()) header["customerEmail"] = stored(h, "email");
            if (!text(column(h, "cell")).isEmpty()) header["customerCell"] = stored(h, "cell");
            // The cell is chosen over the phone whenever it is not null, and the value and its
            // trimmed text are chosen by the same test. The customer record's phone stays when the
            // chosen text is empty.
            const json phone = column(h, "cell").isNull() ? stored(h, "phone") : stored(h, "cell");
            const QString phoneText = column(h, "cell").isNull() ? text(column(h, "phone")) : text(column(h, "cell"));
            if (!phoneText.isEmpty()) header["customerPhone"] = phone;
            if (!text(column(h, "invoice_address")).isEmpty()) header["customerAddress"] = stored(h, "invoice_address");
            if (!text(column(h, "cust_vat_no")).isEmpty()) header["customerVatNo"] = stored(h, "cust_vat_no");
            header["customerPassport"] = stored(h, "passport");
            if (travel) {
                for (const auto& [key, col] : {std::pair{"passengerFirstName", "first_name"},
                                               std::pair{"passengerSurname", "surname"}}) {
                    const QString name = text(column(h, col));
                    // A masked name, marked by its "H1|" prefix, is written as empty text so that
                    // the mask itself does not print.
                    header[key] = name.startsWith(QLatin1String("H1|")) ? std::string() : utf8(name);
                }
            }
            header["flightNumber"] = stored(h, "flight_no");
            header["carrier"] = stored(h, "carrier");
            header["gender"] = stored(h, "gender");
            header["seat"] = stored(h, "seat");
            header["destination"] = stored(h, "destination");
            header["passengerClass"] = stored(h, "air_class");
            header["invoiceAddress"] = stored(h, "invoice_address");
            // The total and the VAT must be stored, or the reprint fails. The total before tax and
            // the change default to 0, while discount and balance stay null when nothing was
            // stored.
            header["totalAt"] = realOf(column(h, "total_at"));
            header["totalBt"] = numberOr(column(h, "total_bt"), 0);
            header["vat"] = realOf(column(h, "vat"));
            header["change"] = numberOr(column(h, "change"), 0);
            header["discount"] = numberOrNull(column(h, "discount"));
            header["balance"] = numberOrNull(column(h, "balance"));
        }

        json lines = json::array();
        for (const Row& d : lineRows) {
            json line = json::object();
            line["description"] = stored(d, "description");
            line["ean"] = column(d, "product_ean").isNull() ? stored(d, "ean") : stored(d, "product_ean");
            // The quantity is required on a gift note too, though no amount is.
            const double quantity = realOf(column(d, "quantity"));
            line["quantity"] = quantity;
            if (!gift) {
                const double price = realOf(column(d, "price"));
                const double discount = numberOr(column(d, "discount"), 0);
                const double totalAt = realOf(column(d, "total_at"));
                const double lineVat = numberOr(column(d, "vat"), 0);
                line["productId"] = stored(d, "product_id");
                line["price"] = price;
                line["basePrice"] = basePriceOf(d, price, discount, quantity);
                line["lineDiscount"] = discount;
                line["lineTotalAt"] = totalAt;
                line["lineTotalBt"] = numberOr(column(d, "total_bt"), 0);
                line["lineVat"] = lineVat;
                // The rate is worked back from the stored amounts: a line total of 115 with VAT of
                // 15 has a net of 100 and a rate of 15. A refund of -115 with -15 gives the same
                // 15, and a net of 0 gives 0 instead of dividing by it.
                const double net = totalAt - lineVat;
                line["vatPercentage"] = net != 0 ? lineVat / net * 100 : 0.0;
                line["serialNo"] = stored(d, "serial_no");
                line["boeRef"] = stored(d, "boeref");
                line["boeLine"] = stored(d, "boe_line");
            }
            lines.push_back(std::move(line));
        }

        json payload = json::object();
        payload["header"] = std::move(header);
        payload["lines"] = std::move(lines);
        // A gift payload has no payments key at all, not an empty list.
        if (!gift) {
            const auto paymentRows = db_.query(invoicePaymentsSql, {no, branchId_});
            // Change handed back is stored as a payment row of its own: pay type CA with a
            // negative amount.
            const auto isChange = [](const Row& p) {
                return text(column(p, "pay_type")).toUpper() == QLatin1String("CA") && realOf(column(p, "amount")) < 0;
            };
            const double total = realOf(column(h, "total_at"));
            const double change = numberOr(column(h, "change"), 0);
            double changeRows = 0;
            for (const Row& p : paymentRows) {
                if (isChange(p)) changeRows += realOf(column(p, "amount"));
            }
            // The header already carries the change, so its rows are left out of the payments when
            // they add up to it. For a total of 80 paid with 100, the rows 100 and -20 and a
            // change of 20 leave only the 100. The tolerance absorbs rounding in the sum of
            // doubles. Where the amounts disagree, or the total is not positive as on a refund,
            // the rows all stay.
            const bool dropChange = total > 0 && change > 0 && std::abs(changeRows + change) <= 0.000001;
            json payments = json::array();
            for (const Row& p : paymentRows) {
                if (dropChange && isChange(p)) continue;
                payments.push_back(paymentMap(p));
            }
            payload["payments"] = std::move(payments);
        }
        return payload;
    }

    json payout(const QString& number)
    {
        const std::string no = utf8(number);
        const Row p = single("SELECT * FROM pay_out\nWHERE pay_out_no = ? AND branch_id = ? AND deleted_at IS NULL",
                             {no, branchId_});
        // The 30 days match the window readList passes for payouts.
        checkWindowOf(column(p, "date"), 30, clock_);
        json header = branchFields(Value(branchId_));
        // The null id makes the lookup go by login name, here and in the transfer and payment
        // readers, which also have only created_by to go on.
        merge(header, employeeFields(Value(), column(p, "created_by")));
        header["payOutNo"] = no;
        header["date"] = stored(p, "date");
        header["shiftNo"] = stored(p, "shift_no");
        header["terminalNo"] = stored(p, "terminal");
        // A null or unreadable amount fails here; a negative one is copied and then refused by the
        // payout slip's reader.
        header["amount"] = this->numberOf(p, "amount");
        header["type"] = stored(p, "type");
        header["supplier"] = stored(p, "supplier");
        header["reference"] = stored(p, "reference");
        json payload = json::object();
        payload["header"] = std::move(header);
        return payload;
    }

    json transfer(const QString& number)
    {
        const std::string no = utf8(number);
        // Either end of the transfer may reprint it. The cast makes the receiving branch compare
        // as a number even where it is stored as text.
        const Row h = single("SELECT * FROM ibt_header\nWHERE ibt_no = ? AND deleted_at IS NULL\n"
                             "AND (branch_id = ? OR CAST(branch_to AS INTEGER) = ?)",
                             {no, branchId_, branchId_});
        // The lines are looked up under the header's branch, the sender. With the till's own
        // branch, a reprint at the receiving end would find no lines.
        const auto lineRows = db_.query("SELECT * FROM ibt_detail\nWHERE ibt_no = ? AND branch_id = ? AND "
                                        "deleted_at IS NULL\nORDER BY line, id",
                                        {no, column(h, "branch_id")});
        if (lineRows.empty()) failReprint(ReprintFailure::invalidPayload);
        // Transfers have no day window; the date only has to be readable.
        if (!writtenDate(text(column(h, "date")))) failReprint(ReprintFailure::invalidPayload);
        const auto to = db_.query("SELECT branch_name FROM branch WHERE id = ?", {column(h, "branch_to")});

        json header = branchFields(column(h, "branch_id"));
        merge(header, employeeFields(Value(), column(h, "created_by")));
        header["ibtNo"] = no;
        bool countOk = false;
        const double declared = column(h, "lines").isNull() ? 0 : text(column(h, "lines")).toDouble(&countOk);
        // The stored count is used when it is a number above 0; null, 0 or other text gives way to
        // the number of lines read.
        header["lineCount"] = countOk && declared > 0 ? stored(h, "lines") : json(qint64(lineRows.size()));
        header["date"] = stored(h, "date");
        header["shiftNo"] = stored(h, "shift_no");
        header["terminalNo"] = stored(h, "terminal");
        // When the receiving branch has no row, its stored id is printed in place of the name.
        header["branchToName"] = to.empty() ? json(utf8(text(column(h, "branch_to")))) : stored(to.front(), "branch_name");
        header["reference"] = stored(h, "reference");

        json lines = json::array();
        for (const Row& d : lineRows) {
            json line = json::object();
            line["line"] = stored(d, "line");
            line["description"] = stored(d, "description");
            line["ean"] = stored(d, "ean");
            line["quantity"] = this->numberOf(d, "quantity");
            line["rfidTagId"] = stored(d, "rfidtag_id");
            lines.push_back(std::move(line));
        }
        json payload = json::object();
        payload["header"] = std::move(header);
        payload["lines"] = std::move(lines);
        return payload;
    }

    // Builds the payload of a layby or debtor payment. One payment number may cover several rows,
    // for instance two pay types, so the rows are read together and summed instead of going
    // through single().
    json payment(const QString& number, bool layby)
    {
        const std::string no = utf8(number);
        // A column name cannot be bound as a parameter, so one of two fixed names is put into the
        // text; the number and the branch stay bound.
        const std::string sql = std::string("SELECT ip.*, pt.description AS payment_description\n"
                                            "FROM invoice_payment ip\n"
                                            "LEFT JOIN pay_type pt ON pt.id = ip.pay_type_id\n"
                                            "WHERE ip.invoice_payment_no = ? AND ip.branch_id = ?\n"
                                            "AND ip.") +
                                (layby ? "lbpayment" : "debtor_payment") +
                                " = 1 AND ip.deleted_at IS NULL\nORDER BY ip.date, ip.id";
        const auto rows = db_.query(sql, {no, branchId_});
        if (rows.empty()) failReprint(ReprintFailure::notFound);
        const Row& first = rows.front();
        double paid = 0;
        // The rows must belong together: each within the 1-day window, all for the first row's
        // customer and, for a layby, all for one invoice. One row that differs fails the whole
        // reprint. Rows of 60 and 40 give 100 paid.
        for (const Row& r : rows) {
            checkWindowOf(column(r, "date"), 1, clock_);
            if (column(r, "customer_id") != column(first, "customer_id")) failReprint(ReprintFailure::invalidPayload);
            if (layby && column(r, "invoice_no") != column(first, "invoice_no"))
                failReprint(ReprintFailure::invalidPayload);
            paid += realOf(column(r, "amount"));
        }

        json header = branchFields(Value(branchId_));
        merge(header, customerFields(column(first, "customer_id")));
        merge(header, employeeFields(Value(), column(first, "created_by")));
        header["date"] = stored(first, "date");
        header["shiftNo"] = stored(first, "shift_no");
        header["terminalNo"] = stored(first, "terminal");
        header["amountPaid"] = paid;
        if (layby) {
            const Row invoice = single("SELECT * FROM invoice_header\nWHERE invoice_no = ? AND branch_id = ? AND "
                                       "deleted_at IS NULL",
                                       {column(first, "invoice_no"), branchId_});
            // Sums every layby payment on the invoice, not just the rows of this number, so the
            // totals are those at the time of the reprint.
            const Row total = single("SELECT COALESCE(SUM(amount), 0) AS total FROM invoice_payment\n"
                                     "WHERE invoice_no = ? AND lbpayment = 1\nAND deleted_at IS NULL",
                                     {column(invoice, "invoice_no")});
            const double totalPaid = realOf(column(total, "total"));
            header["invoiceNo"] = stored(invoice, "invoice_no");
            header["paymentNo"] = no;
            header["totalPaid"] = totalPaid;
            // A total of 500 with 300 paid leaves 200; paying more than the total leaves 0, not a
            // negative balance.
            header["remainingBalance"] = std::max(0.0, realOf(column(invoice, "total_at")) - totalPaid);
        } else {
            // The customer must still exist undeleted and have a balance, or the reprint fails;
            // the name fields above are more lenient.
            const Row balanceRow =
                single("SELECT balance FROM customer WHERE id = ? AND deleted_at IS NULL", {column(first, "customer_id")});
            const double balance = realOf(column(balanceRow, "balance"));
            header["receiptNo"] = no;
            // The opening balance is worked back from the customer's current one: 100 paid with
            // 250 now owing gives 350 before and 250 after.
            header["openingBalance"] = paid + balance;
            header["newBalance"] = balance;
        }

        json payments = json::array();
        for (const Row& r : rows) payments.push_back(paymentMap(r));
        json payload = json::object();
        payload["header"] = std::move(header);
        payload["payments"] = std::move(payments);
        if (!layby) {
            // Each payment row becomes one allocation; two rows against the same invoice stay
            // separate.
            json allocations = json::array();
            for (const Row& r : rows) {
                json a = json::object();
                a["invoiceNo"] = stored(r, "invoice_no");
                a["amountAllocated"] = realOf(column(r, "amount"));
                allocations.push_back(std::move(a));
            }
            payload["allocations"] = std::move(allocations);
        }
        return payload;
    }

    // The list's query has no date bound, so on a till of some years it yields every document of
    // the branch. Its rows are read as the statement steps rather than held whole, and a row written
    // plainly before the window is passed over before its date is parsed; every other row takes the
    // full reading, so the entries and their order are those of reading every row.
    QList<ReprintEntry> entries(std::string_view sql, const sqlite::Params& params, int days)
    {
        // Taken once, so that every row is judged against the same day even if midnight passes
        // while the list is read.
        const QDate today = localToday(clock_);
        // A day short of the window's first day: no time of day, zone or clock change moves a date
        // written before it into the window.
        const std::string passOverBefore = today.addDays(-days).toString(Qt::ISODate).toStdString();
        auto statement = db_.prepare(sql);
        statement.bindAll(params);
        const int numberAt = columnIndex(statement, "number");
        const int dateAt = columnIndex(statement, "date");
        const int amountAt = columnIndex(statement, "amount");
        const int descriptionAt = columnIndex(statement, "description");
        QList<ReprintEntry> found;
        while (statement.step()) {
            const Value storedDate = statement.column(dateAt);
            // This test comes first because it needs no parsing, and it is what keeps a long
            // history cheap to walk through.
            if (writtenBefore(storedDate, passOverBefore)) continue;
            const QString no = text(statement.column(numberAt));
            if (no.isEmpty()) continue;
            const auto date = readDate(text(storedDate));
            // A row whose date cannot be read is left out of the list instead of failing it.
            if (!date || !withinWindow(date->date(), today, days)) continue;
            const Value amount = statement.column(amountAt);
            // A null amount gives an entry without one, but an amount that is not a number fails
            // the whole list.
            found.append(ReprintEntry{no, *date, text(statement.column(descriptionAt)),
                                      amount.isNull() ? std::nullopt : std::optional<double>(realOf(amount))});
        }
        return found;
    }

private:
    double numberOf(const Row& row, std::string_view name) { return realOf(column(row, name)); }

    sqlite::Connection& db_;
    const Clock& clock_;
    qint64 branchId_;
};

} // namespace

SqliteReprintsGateway::SqliteReprintsGateway(sqlite::Connection& connection,
                                             RegistrationLoader loadTerminalRegistration, const Clock& clock)
    : db_(connection), loadTerminalRegistration_(std::move(loadTerminalRegistration)), clock_(clock)
{
}

qint64 SqliteReprintsGateway::branchOf(const std::optional<TerminalRegistration>& registration) const
{
    // Refusing a missing or non-positive branch id here keeps the queries from running for a
    // branch that does not exist.
    if (!registration || registration->branchId <= 0) failReprint(ReprintFailure::unavailable);
    return registration->branchId;
}

QCoro::Task<QList<ReprintEntry>> SqliteReprintsGateway::list(ReprintKind kind, QString shiftNo)
{
    // The registration is loaded again on each call, so a change of branch takes effect at the
    // next one. The arguments are taken by value because they must survive this suspension.
    const qint64 branchId = branchOf(co_await loadTerminalRegistration_());
    co_return readList(kind, shiftNo, branchId);
}

QCoro::Task<QList<ReprintJob>> SqliteReprintsGateway::prepare(ReprintRequest request, QString supervisorCode)
{
    // Refused before the registration is awaited; readJob refuses it again, together with the card
    // refund.
    if (request.kind == ReprintKind::shiftClose) failReprint(ReprintFailure::unavailable);
    const qint64 branchId = branchOf(co_await loadTerminalRegistration_());
    co_return QList<ReprintJob>{readJob(request, supervisorCode, branchId)};
}

QList<ReprintEntry> SqliteReprintsGateway::readList(ReprintKind kind, const QString& shiftNo, qint64 branchId)
{
    Reader reader(db_, clock_, branchId);
    switch (kind) {
    case ReprintKind::shiftClose:
    // These kinds cannot be listed from this database, which is reported as a failure; the next
    // three give an empty list, though readJob can still fetch them by number.
    case ReprintKind::paidOutCardRefund: failReprint(ReprintFailure::unavailable);
    case ReprintKind::ibt:
    case ReprintKind::debtorPayment:
    case ReprintKind::laybyPayment: return {};
    case ReprintKind::payout: {
        // One text serves both places of the shift number in the query, the test for an empty one
        // and the comparison.
        const std::string shift = utf8(shiftNo);
        return reader.entries(payoutListSql, {branchId, shift, shift}, 30);
    }
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice: return reader.entries(invoiceListSql, {branchId}, 7);
    }
    return {};
}

ReprintJob SqliteReprintsGateway::readJob(const ReprintRequest& request, const QString& supervisorCode, qint64 branchId)
{
    if (request.kind == ReprintKind::shiftClose || request.kind == ReprintKind::paidOutCardRefund)
        failReprint(ReprintFailure::unavailable);
    Reader reader(db_, clock_, branchId);
    // Comes before the number is looked at, so a refused code is reported as unauthorised whether
    // or not the document exists.
    reader.checkSupervisor(supervisorCode, request.kind);
    const QString number = request.number.trimmed();
    if (number.isEmpty()) failReprint(ReprintFailure::notFound);
    ReprintJob job;
    job.kind = request.kind;
    switch (request.kind) {
    case ReprintKind::invoice: job.payload = reader.invoice(number, false); break;
    case ReprintKind::giftInvoice: job.payload = reader.invoice(number, true); break;
    case ReprintKind::payout: job.payload = reader.payout(number); break;
    case ReprintKind::ibt: job.payload = reader.transfer(number); break;
    case ReprintKind::debtorPayment: job.payload = reader.payment(number, false); break;
    case ReprintKind::laybyPayment: job.payload = reader.payment(number, true); break;
    // Both were refused at the top; they are named here only so that the switch covers them.
    case ReprintKind::shiftClose:
    case ReprintKind::paidOutCardRefund: break;
    }
    // The count asked for is brought into range here rather than refused, unlike in the shift slip
    // builder, which rejects a job outside 1 to 5.
    job.copies = clampedCopies(request.copies);
    job.format = ReprintFormat::slip;
    job.isCopy = true;
    return job;
}

} // namespace valtora
