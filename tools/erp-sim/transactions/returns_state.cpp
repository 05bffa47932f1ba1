/*
 * Answers the tills' questions about invoices that can be returned and posts the returns made
 * against them, each answer being a status with a JSON body. Seeded invoices are kept in invoices_
 * and also booked as rows in the shared store; other sales are read from the store and brought
 * into the same shape by returnable(). A new return goes from completeSale() to post(), which
 * checks it, builds its rows, books them, settles the original invoice and keeps the result in
 * posted_. Resends and postedByNumber() are answered from there. The methods that lock mutex_ call
 * book(), returnable(), debtorReturned(), nameProducts() and post(), which do not lock and need it
 * held already.
 */
#include "returns_state.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../sales/sales_state.h"
#include "../store/erp_sim_invoices.h"
#include "../store/erp_sim_store.h"

#include <QHash>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace valtora::erpsim {

namespace {

QJsonObject refusal(const QString& message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// Amounts may arrive as JSON numbers or as text, so "12.50" and 12.5 both give 12.5. Null, a
// missing value and text that is not a number give 0.
double jsonNumber(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// Halves round away from zero, so a return's negative amount rounds as the mirror of the sale's:
// 10.126 gives 10.13 and -10.126 gives -10.13.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

using Columns = std::initializer_list<std::pair<QLatin1StringView, QLatin1StringView>>;

// The return endpoints' keys of an invoice and the store's columns they are booked under.
constexpr Columns headerColumns{{QLatin1StringView("status"), QLatin1StringView("status")},
                                {QLatin1StringView("date"), QLatin1StringView("date")},
                                {QLatin1StringView("customerId"), QLatin1StringView("customer_id")},
                                {QLatin1StringView("employeeId"), QLatin1StringView("employee_id")},
                                {QLatin1StringView("branchId"), QLatin1StringView("branch_id")},
                                {QLatin1StringView("firstName"), QLatin1StringView("first_name")},
                                {QLatin1StringView("surname"), QLatin1StringView("surname")},
                                {QLatin1StringView("phone"), QLatin1StringView("phone")}};
// Both tables are read in both directions: book() copies from key to column, returnable() from
// column to key. A pair added here therefore takes effect in both. The row's line number, branch
// and GUID are not listed because book() sets them itself.
constexpr Columns lineColumns{{QLatin1StringView("id"), QLatin1StringView("id")},
                              {QLatin1StringView("invoiceDetNo"), QLatin1StringView("invoice_det_no")},
                              {QLatin1StringView("productId"), QLatin1StringView("product_id")},
                              {QLatin1StringView("ean"), QLatin1StringView("ean")},
                              {QLatin1StringView("description"), QLatin1StringView("description")},
                              {QLatin1StringView("quantity"), QLatin1StringView("quantity")},
                              {QLatin1StringView("lineTotalAfterTax"), QLatin1StringView("total_at")},
                              {QLatin1StringView("lineTotalBeforeTax"), QLatin1StringView("total_bt")},
                              {QLatin1StringView("vatAmount"), QLatin1StringView("vat")},
                              {QLatin1StringView("cost"), QLatin1StringView("cost")},
                              {QLatin1StringView("vatId"), QLatin1StringView("vat_id")},
                              {QLatin1StringView("rfidTagId"), QLatin1StringView("rfidtag_id")},
                              {QLatin1StringView("inventory"), QLatin1StringView("inventory")},
                              {QLatin1StringView("creditNoteRefUsed"), QLatin1StringView("credit_note_ref_used")}};

// contains() would count a key that holds null as there. This treats null like a missing key, so a
// null does not override a default or hide a value from elsewhere.
bool present(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull();
}

} // namespace

// mutex_ is the store's own mutex, not a second one, so returns, sales and uploads working on the
// same tables exclude each other.
ErpSimReturns::ErpSimReturns(ErpSimStore& store, ErpSimSales& sales)
    : store_(store), sales_(sales), mutex_(store.mutex)
{
}

void ErpSimReturns::addInvoice(ErpSimReturnableInvoice invoice)
{
    QMutexLocker lock(&mutex_);
    book(invoice);
    // Read before the move in the next statement, which takes the number away with the rest of the
    // invoice. Upper case makes later lookups independent of case, and a second invoice with the
    // same number replaces the first here.
    const QString key = invoice.invoiceNo.toUpper();
    invoices_[key] = std::move(invoice);
}

// A seeded invoice as the ERP's rows: a debtor invoice owes its total unless seeded paid (or with a
// balance of its own).
void ErpSimReturns::book(const ErpSimReturnableInvoice& invoice)
{
    // GUIDs come from the invoice id and the line's position, so the same seed gives the same row
    // keys each time.
    const QString guid = QStringLiteral("erp-inv-h-%1").arg(invoice.id);
    QJsonObject header{{QStringLiteral("id"), invoice.id},
                       {QStringLiteral("invoice_no"), invoice.invoiceNo},
                       {QStringLiteral("type"), invoice.type},
                       {QStringLiteral("guid_invoice_header"), guid}};
    // A key the seed leaves out creates no column, so the row does not claim a value nobody gave.
    for (const auto& [key, column] : headerColumns) {
        if (invoice.header.contains(key)) header.insert(column, invoice.header.value(key));
    }
    double totalAt = 0, totalBt = 0, vat = 0;
    int lineNo = 0;
    for (const QJsonValue& value : invoice.lines) {
        const QJsonObject line = value.toObject();
        ++lineNo;
        const QString lineGuid = QStringLiteral("erp-inv-d-%1-%2").arg(invoice.id).arg(lineNo);
        QJsonObject row{{QStringLiteral("invoice_no"), invoice.invoiceNo},
                        {QStringLiteral("line"), lineNo},
                        {QStringLiteral("branch_id"), header.value(QStringLiteral("branch_id"))},
                        {QStringLiteral("guid_invoice_detail"), lineGuid}};
        for (const auto& [key, column] : lineColumns) {
            if (line.contains(key)) row.insert(column, line.value(key));
        }
        // The sums are rounded once, after the loop, so rounding does not build up over the lines.
        // Lines of 259.98 and 149.99 give a header total of 409.97.
        totalAt += jsonNumber(line.value(QStringLiteral("lineTotalAfterTax")));
        totalBt += jsonNumber(line.value(QStringLiteral("lineTotalBeforeTax")));
        vat += jsonNumber(line.value(QStringLiteral("vatAmount")));
        store_.tables.put(invoicetables::detail, lineGuid, row);
    }
    header.insert(QStringLiteral("total_at"), cents(totalAt));
    header.insert(QStringLiteral("total_bt"), cents(totalBt));
    header.insert(QStringLiteral("vat"), cents(vat));
    header.insert(QStringLiteral("lines"), lineNo);
    // Only a DRS invoice can owe something by default. Its status is compared without regard to
    // case, and a missing status counts as unpaid.
    const bool unpaid = invoice.type.compare(QLatin1String("DRS"), Qt::CaseInsensitive) == 0 &&
                        invoice.header.value(QStringLiteral("status")).toString().compare(
                            QLatin1String("PAID"), Qt::CaseInsensitive) != 0;
    // A balance in the seed wins over the rule. Without one, an unpaid DRS invoice with lines of
    // 519.96 and 399.98 owes 919.94, and other invoices owe 0.
    const double balance = present(invoice.header.value(QStringLiteral("balance")))
                               ? jsonNumber(invoice.header.value(QStringLiteral("balance")))
                               : (unpaid ? cents(totalAt) : 0.0);
    header.insert(QStringLiteral("balance"), balance);
    // Follows from the balance and not from the seeded status, so a PAID invoice seeded with a
    // balance of 50 is booked as not paid.
    header.insert(QStringLiteral("paid"), balance <= 0);
    store_.tables.put(invoicetables::header, guid, header);
}

// A posted return's rows, under the GUIDs its snapshot names.
void ErpSimReturns::book(const ErpSimPostedReturn& posted)
{
    // post() has already built these objects under the store's column names, so they go in without
    // the key mapping that seeded invoices need.
    store_.tables.put(invoicetables::header, posted.header.value(QStringLiteral("guid_invoice_header")).toString(),
                      posted.header);
    for (const QJsonValue& line : posted.details) {
        store_.tables.put(invoicetables::detail,
                          line.toObject().value(QStringLiteral("guid_invoice_detail")).toString(), line.toObject());
    }
    for (const QJsonValue& payment : posted.payments) {
        store_.tables.put(invoicetables::payment,
                          payment.toObject().value(QStringLiteral("guid_invoice_payment")).toString(),
                          payment.toObject());
    }
}

// Adds up what the posted DRS returns have taken from one invoice line. The invoice number is
// compared trimmed and without regard to case, the line number exactly. RFD and CNT returns are
// left out: they take a line whole, and lineReturnedIn() is asked about those.
double ErpSimReturns::debtorReturned(const QString& invoiceNo, const QString& invoiceDetNo) const
{
    double taken = 0;
    for (const auto& [uuid, posted] : posted_) {
        if (posted.type != QLatin1String("DRS") ||
            posted.header.value(QStringLiteral("original_invoice_no")).toString().trimmed().compare(
                invoiceNo.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        for (const QJsonValue& detail : posted.details) {
            const QJsonObject row = detail.toObject();
            // Return rows carry negative quantities, so subtracting them counts upwards: rows of
            // -1 and -2 give 3 taken.
            if (row.value(QStringLiteral("original_invoice_detail_no")).toString() == invoiceDetNo)
                taken -= jsonNumber(row.value(QStringLiteral("quantity")));
        }
    }
    return taken;
}

void ErpSimReturns::nameProducts(QJsonArray& lines) const
{
    // A till uploads a sale's lines by product id alone; the ERP's invoice names each product, as
    // its catalogue holds it. One pass over the catalogue for the lines that lack a name or a code.
    QHash<qint64, QJsonObject> wanted;
    // Collects the product ids first, each with an empty object as placeholder, so the catalogue
    // is read once however many lines need it.
    for (const QJsonValue& value : std::as_const(lines)) {
        const QJsonObject line = value.toObject();
        if (!present(line.value(QStringLiteral("description"))) || !present(line.value(QStringLiteral("ean"))))
            wanted.insert(static_cast<qint64>(rowAmount(line.value(QStringLiteral("productId")))), {});
    }
    // Saves the pass over the catalogue when the lines are complete, as the store's copy of a
    // fully described sale is.
    if (wanted.isEmpty()) return;
    for (const ErpSimSyncRow& product : store_.tables.rows(QStringLiteral("product"))) {
        // Both sides turn the id into a whole number in the same way, so the match does not depend
        // on how either row writes it.
        const auto found = wanted.find(static_cast<qint64>(rowAmount(product.payload.value(QStringLiteral("id")))));
        if (found != wanted.end()) *found = product.payload;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines[i].toObject();
        // A product that was not wanted, or that the catalogue lacks, gives an empty object here,
        // and the line then stays as it was.
        const QJsonObject product = wanted.value(static_cast<qint64>(rowAmount(line.value(QStringLiteral("productId")))));
        for (const QString& key : {QStringLiteral("description"), QStringLiteral("ean")}) {
            // Fills gaps only. A description or code already on the line is kept, even where the
            // catalogue now says something else.
            if (!present(line.value(key)) && present(product.value(key))) line.insert(key, product.value(key));
        }
        // toObject() gave a copy, so the changed line has to be written back into the array.
        lines[i] = line;
    }
}

std::optional<ErpSimReturnableInvoice> ErpSimReturns::returnable(const QString& invoiceNo) const
{
    // A seeded invoice is answered as it was seeded, not from its row in the store. That is why
    // byNumber() afterwards lays the store's id, balance and paid state over the header.
    const auto seeded = invoices_.find(invoiceNo.trimmed().toUpper());
    if (seeded != invoices_.end()) return seeded->second;
    const std::optional<ErpSimInvoice> held = findInvoice(store_.tables, invoiceNo);
    if (!held) return std::nullopt;
    const QJsonObject& header = held->header.payload;
    const QString type = header.value(QStringLiteral("type")).toString().trimmed().toUpper();
    // RFD and CNT returns drop out by their type. A debtor return has the type DRS, just like a
    // debtor sale, so it takes the original_invoice_no test below to tell the two apart. Void
    // invoices are turned away there too, and callers see nullopt just as for an unknown number.
    const bool sale = type == QLatin1String("INV") || type == QLatin1String("DRS");
    // A return is an invoice of its own that names the one it returns; it is not returned itself.
    if (!sale || !header.value(QStringLiteral("original_invoice_no")).toString().trimmed().isEmpty() ||
        header.value(QStringLiteral("void")).toBool()) {
        return std::nullopt;
    }
    ErpSimReturnableInvoice invoice;
    invoice.id = header.value(QStringLiteral("id")).toInteger();
    invoice.invoiceNo = header.value(QStringLiteral("invoice_no")).toString().trimmed();
    invoice.type = type;
    // Empty columns are skipped, so the header has either a real value or no key at all; search()
    // relies on that when it copies fields with contains().
    for (const auto& [key, column] : headerColumns) {
        if (present(header.value(column))) invoice.header.insert(key, header.value(column));
    }
    for (const ErpSimSyncRow& row : held->lines) {
        QJsonObject line;
        for (const auto& [key, column] : lineColumns) {
            if (present(row.payload.value(column))) line.insert(key, row.payload.value(column));
        }
        // Seeded lines carry this key with 0, and a stored line without the column gets the same
        // value, so both kinds of line have the field.
        if (!line.contains(QStringLiteral("rfidTagId"))) line.insert(QStringLiteral("rfidTagId"), 0);
        invoice.lines.append(line);
    }
    // Has to follow the mapping, because it finds the products by the lines' productId.
    nameProducts(invoice.lines);
    return invoice;
}

void ErpSimReturns::addSupervisor(const QString& code, ErpSimSupervisor supervisor)
{
    QMutexLocker lock(&mutex_);
    // The code is the key, so adding the same code again replaces that supervisor and the
    // functions granted.
    supervisors_.insert(code, std::move(supervisor));
}

// Arms a single delayed posting: the next new sale in completeSale() is answered with a timeout,
// kept aside, and posted by a later postedByNumber(). With 2, the first lookup still finds nothing
// and the second one posts. With 1 or 0 the first lookup posts. Calling this again before a sale
// arrives replaces the count.
void ErpSimReturns::postNextLater(int afterLookups)
{
    QMutexLocker lock(&mutex_);
    postNextLater_ = afterLookups;
}

// Finds returnable invoices whose number contains the query, ignoring case, so "000101" finds
// INVJHB1Z000101. An empty query gives an empty list with status 200, not every invoice.
ErpSimReturnsAnswer ErpSimReturns::search(const QString& query, const QString& type) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    const QString wanted = query.trimmed();
    // The seeded invoices first, then the sales the store holds besides them.
    std::vector<ErpSimReturnableInvoice> candidates;
    for (const auto& [key, invoice] : invoices_) candidates.push_back(invoice);
    if (!wanted.isEmpty()) {
        for (const ErpSimSyncRow& row : store_.tables.rows(invoicetables::header)) {
            const QString number = row.payload.value(QStringLiteral("invoice_no")).toString().trimmed();
            // Seeded invoices were also booked into the store, so they are skipped here or they
            // would be listed twice. The number is compared before returnable() runs, which spares
            // the full lookup for rows that cannot match.
            if (row.deleted || invoices_.contains(number.toUpper()) || !number.contains(wanted, Qt::CaseInsensitive))
                continue;
            // Returns and void invoices come back as nullopt and so stay out of the list.
            if (auto invoice = returnable(number)) candidates.push_back(std::move(*invoice));
        }
    }
    for (const ErpSimReturnableInvoice& invoice : candidates) {
        // The store's candidates have passed this test already; it is the seeded ones, added
        // unfiltered, that need it.
        if (wanted.isEmpty() || !invoice.invoiceNo.contains(wanted, Qt::CaseInsensitive)) continue;
        // An empty type means no restriction, so both INV and DRS sales are listed.
        if (!type.isEmpty() && invoice.type.compare(type, Qt::CaseInsensitive) != 0) continue;
        QJsonObject item{{QStringLiteral("id"), invoice.id},
                         {QStringLiteral("invoiceNo"), invoice.invoiceNo},
                         {QStringLiteral("type"), invoice.type}};
        for (const char* field : {"customerId", "firstName", "surname", "date"}) {
            const QString name = QString::fromLatin1(field);
            if (invoice.header.contains(name)) item.insert(name, invoice.header.value(name));
        }
        items.append(item);
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

// Shows one invoice with what previous returns have left of it. The changes are made on copies, so
// neither the seeded invoice nor the stored rows are altered by a lookup.
ErpSimReturnsAnswer ErpSimReturns::byNumber(const QString& invoiceNo, bool returnableOnly) const
{
    QMutexLocker lock(&mutex_);
    const std::optional<ErpSimReturnableInvoice> found = returnable(invoiceNo);
    if (!found) return {404, refusal(QStringLiteral("Invoice not found."))};
    const ErpSimReturnableInvoice& invoice = *found;
    QJsonArray lines;
    for (const QJsonValue& value : invoice.lines) {
        QJsonObject line = value.toObject();
        const bool returned = lineReturnedIn(store_.tables, invoice.invoiceNo,
                                             line.value(QStringLiteral("invoiceDetNo")).toString());
        // The flag is only ever switched on here, so a line that already carries it as true keeps
        // it.
        if (returned) line.insert(QStringLiteral("creditNoteRefUsed"), true);
        // A debtor invoice offers what its debtor returns left of each line, its amounts in
        // proportion.
        const double taken = debtorReturned(invoice.invoiceNo, line.value(QStringLiteral("invoiceDetNo")).toString());
        const double quantity = jsonNumber(line.value(QStringLiteral("quantity")));
        // The quantity test guards the division below. With 4 sold for 519.96 and 1 returned, 3
        // are left and the line total becomes 389.97. The cost is not scaled.
        if (taken > 0 && quantity > 0) {
            const double left = std::max(0.0, quantity - taken);
            for (const char* key : {"lineTotalAfterTax", "lineTotalBeforeTax", "vatAmount"}) {
                const QString name = QLatin1String(key);
                line.insert(name, cents(jsonNumber(line.value(name)) * left / quantity));
            }
            line.insert(QStringLiteral("quantity"), left);
        }
        // Goes by the flag and not by the quantity left, and runs after the store's answer has
        // been merged into that flag.
        if (returnableOnly && line.value(QStringLiteral("creditNoteRefUsed")).toBool()) continue;
        lines.append(line);
    }
    QJsonObject header = invoice.header;
    header.insert(QStringLiteral("invoiceNo"), invoice.invoiceNo);
    header.insert(QStringLiteral("type"), invoice.type);
    // The invoice's id and what it still owes as the store holds them now (a payment on account
    // or a debtor return changes them).
    if (const std::optional<ErpSimInvoice> held = findInvoice(store_.tables, invoice.invoiceNo)) {
        // A column that is missing or null in the store leaves the value from the header above in
        // place.
        for (const char* column : {"id", "balance", "paid"}) {
            const QJsonValue value = held->header.payload.value(QLatin1String(column));
            if (present(value)) header.insert(QLatin1String(column), value);
        }
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("header"), header}, {QStringLiteral("lines"), lines}}};
}

// Expects the code and the function number in one string with a comma between them: "A,12" asks
// whether code A may do function 12.
ErpSimReturnsAnswer ErpSimReturns::validateAuthoriser(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const QString authCode = body.value(QStringLiteral("authCode")).toString();
    // Split at the last comma, so the code itself may contain commas: "A,B,12" gives code "A,B"
    // and function 12.
    const qsizetype comma = authCode.lastIndexOf(QLatin1Char(','));
    const QString code = comma < 0 ? authCode : authCode.left(comma);
    bool ok = false;
    // Without a comma, or when the part after it is not a whole number, ok stays false and the
    // request is refused below.
    const int function = comma < 0 ? 0 : authCode.mid(comma + 1).toInt(&ok);
    const auto supervisor = supervisors_.constFind(code);
    // An unreadable string, an unknown code and a function that is not granted all get the same
    // 403, so the caller cannot tell them apart.
    if (code.isEmpty() || !ok || supervisor == supervisors_.cend() || !supervisor->posFunctions.contains(function)) {
        return {403, refusal(QStringLiteral("The code does not authorise this function."))};
    }
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("employee"),
              QJsonObject{{QStringLiteral("employeeId"), supervisor->employeeId},
                          {QStringLiteral("fullName"), supervisor->fullName}}}}};
}

// Posting is repeatable by transactionUuid: the first call books the return, and later calls with
// the same id get the same invoice and credit note numbers back without booking again.
ErpSimReturnsAnswer ErpSimReturns::completeSale(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const QString uuid = body.value(QStringLiteral("transactionUuid")).toString().trimmed();
    const auto existing = posted_.find(uuid);
    // An empty id is never treated as a repeat; it goes on to post(), which refuses it with 422.
    if (!uuid.isEmpty() && existing != posted_.end()) {
        // Counts the resends. The rest of the resent body is not compared with the first one; the
        // answer comes from the stored return.
        ++existing->second.posts;
        const ErpSimPostedReturn& posted = existing->second;
        return {200,
                {{QStringLiteral("success"), true},
                 {QStringLiteral("invoiceId"), posted.invoiceId},
                 {QStringLiteral("invoiceNo"), posted.invoiceNo},
                 {QStringLiteral("creditNoteNo"), posted.creditNoteNo.isEmpty() ? QJsonValue() : posted.creditNoteNo}}};
    }
    // Comes after the repeat check, so a resend of a posted return does not use up the delay meant
    // for the next new one.
    if (postNextLater_) {
        const QString number = body.value(QStringLiteral("invoiceNo")).toString();
        // The body is kept unchecked, and post() judges it only when a lookup releases it. Until
        // then nothing is booked and no invoice id is taken.
        laterPosts_[number.toUpper()] = LaterPost{body, *postNextLater_};
        // Cleared at once, so just one sale is held back. If the till resends after the timeout,
        // the return is posted straight away.
        postNextLater_.reset();
        return {504, refusal(QStringLiteral("The gateway timed out."))};
    }
    return post(body);
}

// Does its checks before it takes an id or writes a row, so a refused return leaves no trace. The
// caller must hold the mutex.
ErpSimReturnsAnswer ErpSimReturns::post(const QJsonObject& body)
{
    const QString uuid = body.value(QStringLiteral("transactionUuid")).toString().trimmed();
    const QString number = body.value(QStringLiteral("invoiceNo")).toString().trimmed();
    const QString type = body.value(QStringLiteral("type")).toString();
    const QString originalNo = body.value(QStringLiteral("originalInvoiceNo")).toString();
    if (uuid.isEmpty() || number.isEmpty()) return {422, refusal(QStringLiteral("transactionUuid and invoiceNo are required."))};
    // The three types behave differently below: CNT also issues a credit note, and DRS is checked
    // by quantity where RFD and CNT take whole lines. The comparison is case-sensitive.
    if (type != QLatin1String("RFD") && type != QLatin1String("CNT") && type != QLatin1String("DRS")) {
        return {422, refusal(QStringLiteral("Unknown return type."))};
    }
    // Looks for another posted return with the same number, ignoring case. A plain resend does not
    // get this far, since completeSale() answers it by its transaction id.
    for (const auto& [key, other] : posted_) {
        if (other.invoiceNo.compare(number, Qt::CaseInsensitive) == 0) {
            return {409, refusal(QStringLiteral("Invoice number %1 is already used.").arg(number))};
        }
    }
    // Going through returnable() means that a return, a void invoice and an unknown number are all
    // refused as an original.
    const std::optional<ErpSimReturnableInvoice> original = returnable(originalNo);
    if (!original) return {422, refusal(QStringLiteral("Original invoice not found."))};
    const QJsonArray lineItems = body.value(QStringLiteral("lineItems")).toArray();
    if (lineItems.isEmpty()) return {422, refusal(QStringLiteral("No lines to return."))};
    for (const QJsonValue& item : lineItems) {
        const QString detNo = item.toObject().value(QStringLiteral("originalInvoiceDetNo")).toString();
        // For RFD and CNT a line can be returned once, whatever the quantity. DRS lines may be
        // returned in parts and are checked by what is left.
        if (type != QLatin1String("DRS") && lineReturnedIn(store_.tables, original->invoiceNo, detNo)) {
            return {422, refusal(QStringLiteral("Line %1 was already returned.").arg(detNo))};
        }
        if (type == QLatin1String("DRS")) {
            // Stays at -1 when the original has no such line, which the test below refuses with "0
            // left to return".
            double sold = -1;
            for (const QJsonValue& line : original->lines) {
                if (line.toObject().value(QStringLiteral("invoiceDetNo")).toString() == detNo)
                    sold = jsonNumber(line.toObject().value(QStringLiteral("quantity")));
            }
            // The till sends returned quantities as negative numbers, so a positive one ends up as
            // asked <= 0 and is refused. With 4 sold and 1 already returned, -3 is accepted, while
            // -4 is refused with 3 left.
            const double asked = -jsonNumber(item.toObject().value(QStringLiteral("quantity")));
            const double left = sold - debtorReturned(original->invoiceNo, detNo);
            // The small margin absorbs binary rounding of fractional quantities: 0.3 - 0.1 comes
            // out slightly below 0.2, and a request for the remaining 0.2 must still pass.
            if (sold < 0 || asked <= 0 || asked > left + 1e-9) {
                return {422, refusal(QStringLiteral("Line %1 has %2 left to return.").arg(detNo).arg(std::max(0.0, left)))};
            }
        }
    }

    ErpSimPostedReturn posted;
    // Drawn from the store's counter once nothing can refuse the return any more. The row ids and
    // GUIDs below are built from it.
    posted.invoiceId = store_.takeInvoiceId();
    posted.invoiceNo = number;
    posted.transactionUuid = uuid;
    posted.type = type;
    const qint64 branchId = body.value(QStringLiteral("branchId")).toInteger();
    const QJsonValue customerId = body.value(QStringLiteral("customerId"));
    // Uses the store's column names, so book() and postedByNumber() can pass the object on
    // unchanged. original_invoice_no marks the row as a return: debtorReturned() matches on it,
    // and returnable() refuses an invoice that has it. A null customer is stored as 0.
    posted.header = {{QStringLiteral("id"), posted.invoiceId},
                     {QStringLiteral("invoice_no"), number},
                     {QStringLiteral("transaction_uuid"), uuid},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("branch_id"), branchId},
                     {QStringLiteral("customer_id"), customerId.isNull() ? QJsonValue(0) : customerId},
                     {QStringLiteral("employee_id"), body.value(QStringLiteral("employeeId"))},
                     {QStringLiteral("shift_no"), body.value(QStringLiteral("shiftNo"))},
                     {QStringLiteral("original_invoice_no"), originalNo},
                     {QStringLiteral("total_at"), body.value(QStringLiteral("totalAt"))},
                     {QStringLiteral("total_bt"), body.value(QStringLiteral("totalBt"))},
                     {QStringLiteral("vat"), body.value(QStringLiteral("totalVat"))},
                     {QStringLiteral("remarks"), body.value(QStringLiteral("remarks"))},
                     {QStringLiteral("guid_invoice_header"), QStringLiteral("erp-h-%1").arg(posted.invoiceId)},
                     {QStringLiteral("sync_version"), 1}};
    int lineNo = 0;
    QStringList returnedDetailNos;
    for (const QJsonValue& value : lineItems) {
        const QJsonObject item = value.toObject();
        ++lineNo;
        posted.details.append(QJsonObject{
            {QStringLiteral("id"), posted.invoiceId * 100 + lineNo},
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("invoice_det_no"), QStringLiteral("%1-%2").arg(number).arg(lineNo)},
            {QStringLiteral("line"), lineNo},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("product_id"), item.value(QStringLiteral("productId"))},
            {QStringLiteral("ean"), item.value(QStringLiteral("ean"))},
            {QStringLiteral("description"), item.value(QStringLiteral("description"))},
            {QStringLiteral("quantity"), item.value(QStringLiteral("quantity"))},
            {QStringLiteral("price"), item.value(QStringLiteral("unitPrice"))},
            {QStringLiteral("cost"), item.value(QStringLiteral("cost"))},
            {QStringLiteral("total_bt"), item.value(QStringLiteral("lineBt"))},
            {QStringLiteral("vat"), item.value(QStringLiteral("lineVat"))},
            {QStringLiteral("total_at"), item.value(QStringLiteral("lineAt"))},
            {QStringLiteral("vat_id"), item.value(QStringLiteral("vatId"))},
            {QStringLiteral("original_invoice_detail_no"), item.value(QStringLiteral("originalInvoiceDetNo"))},
            {QStringLiteral("guid_invoice_detail"), QStringLiteral("erp-d-%1-%2").arg(posted.invoiceId).arg(lineNo)},
            {QStringLiteral("sync_version"), 1}});
        returnedDetailNos.append(item.value(QStringLiteral("originalInvoiceDetNo")).toString());
    }
    int paymentNo = 0;
    // A body without payments gives an empty array here, so the return is posted without payment
    // rows.
    for (const QJsonValue& value : body.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        ++paymentNo;
        // Numbered like the details, but stored in a table of their own, so equal ids do not meet.
        // The date is a constant and does not follow the store's clock.
        posted.payments.append(QJsonObject{
            {QStringLiteral("id"), posted.invoiceId * 100 + paymentNo},
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("invoice_payment_no"), QStringLiteral("%1-P%2").arg(number).arg(paymentNo)},
            {QStringLiteral("referrence"), payment.value(QStringLiteral("reference"))},
            {QStringLiteral("amount"), payment.value(QStringLiteral("amount"))},
            {QStringLiteral("pay_type"), payment.value(QStringLiteral("payType"))},
            {QStringLiteral("pay_type_id"), payment.value(QStringLiteral("payTypeId"))},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("date"), QStringLiteral("2026-12-15T10:00:00")},
            {QStringLiteral("authoriser"), payment.value(QStringLiteral("authoriser"))},
            {QStringLiteral("curr_code_id"), payment.value(QStringLiteral("currCodeId"))},
            {QStringLiteral("curr_qty"), payment.value(QStringLiteral("currQty"))},
            {QStringLiteral("rate"), payment.value(QStringLiteral("rate"))},
            {QStringLiteral("guid_invoice_payment"), QStringLiteral("erp-p-%1-%2").arg(posted.invoiceId).arg(paymentNo)},
            {QStringLiteral("sync_version"), 1}});
    }
    if (type == QLatin1String("CNT")) {
        // Padded to six digits, so a counter at 42 gives CN000042. The counter moves on for CNT
        // returns only.
        posted.creditNoteNo = QStringLiteral("CN%1").arg(nextCreditNote_++, 6, 10, QLatin1Char('0'));
        // A return's total is negative, so the sign is turned: a total of -259.98 gives a note
        // worth 259.98. The balance starts at that full amount.
        const double amount = -jsonNumber(body.value(QStringLiteral("totalAt")));
        // The note is kept in two shapes: this one has column names and is what postedByNumber()
        // returns, while the one given to sales_ has the keys of the credit-note lookup. Both must
        // carry the same number, amount and balance.
        posted.creditNote = QJsonObject{
            {QStringLiteral("id"), posted.invoiceId},
            {QStringLiteral("cred_note_number"), posted.creditNoteNo},
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("original_invoice_no"), originalNo},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("name"), body.value(QStringLiteral("customerName"))},
            {QStringLiteral("phone"), body.value(QStringLiteral("phone"))},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("balance"), amount},
            {QStringLiteral("used"), false},
            {QStringLiteral("guid_credit_note"), QStringLiteral("erp-cn-%1").arg(posted.invoiceId)},
            {QStringLiteral("sync_version"), 1}};
        // The note is the ERP's from now on: the credit-note lookup a tender asks answers it.
        sales_.putCreditNote(QJsonObject{{QStringLiteral("id"), posted.invoiceId},
                                         {QStringLiteral("credNoteNumber"), posted.creditNoteNo},
                                         {QStringLiteral("name"), body.value(QStringLiteral("customerName"))},
                                         {QStringLiteral("amount"), amount},
                                         {QStringLiteral("balance"), amount},
                                         {QStringLiteral("used"), false}});
    }
    // Built while posted is still whole; it is moved into posted_ before the answer is returned.
    const QJsonObject answer{{QStringLiteral("success"), true},
                             {QStringLiteral("invoiceId"), posted.invoiceId},
                             {QStringLiteral("invoiceNo"), number},
                             {QStringLiteral("creditNoteNo"),
                              posted.creditNoteNo.isEmpty() ? QJsonValue() : QJsonValue(posted.creditNoteNo)}};
    // The ERP books the return and settles its part of the original invoice in the one store.
    book(posted);
    // Gets the total with the sign the till sent, together with the original's line numbers
    // gathered above, so that the original invoice can be settled for exactly these lines.
    applyReturn(store_.tables, original->invoiceNo, type, jsonNumber(body.value(QStringLiteral("totalAt"))),
                returnedDetailNos);
    // The last step, so posted_ holds only returns whose rows are booked. From here on a resend
    // with this id is answered as a repeat, and the invoice number counts as used.
    posted_[uuid] = std::move(posted);
    return {200, answer};
}

// Not const, because a lookup can itself post a return that completeSale() held back. The delay is
// counted in lookups for that invoice number, not in time.
ErpSimReturnsAnswer ErpSimReturns::postedByNumber(const QString& invoiceNo, const QString& transactionUuid)
{
    QMutexLocker lock(&mutex_);
    const auto later = laterPosts_.find(invoiceNo.trimmed().toUpper());
    // The count goes down only when a return is waiting under this number, so lookups for other
    // invoices do not bring it closer.
    if (later != laterPosts_.end() && --later->second.lookupsLeft <= 0) {
        // Copied out first, because erasing the entry destroys the body that post() needs.
        const QJsonObject body = later->second.body;
        laterPosts_.erase(later);
        // The answer is dropped on purpose of the flow: if the till has resent the return
        // meanwhile, post() refuses the number as used, and the loop below finds the one already
        // booked. A body refused for another reason ends in the 404.
        post(body);
    }
    for (const auto& [uuid, posted] : posted_) {
        if (posted.invoiceNo.compare(invoiceNo.trimmed(), Qt::CaseInsensitive) != 0) continue;
        // The transaction id is optional. When it is given it must match as well, so a return
        // posted under the same number by another transaction is reported as not posted.
        if (!transactionUuid.isEmpty() && uuid.compare(transactionUuid.trimmed(), Qt::CaseInsensitive) != 0) continue;
        return {200,
                {{QStringLiteral("success"), true},
                 {QStringLiteral("header"), posted.header},
                 {QStringLiteral("details"), posted.details},
                 {QStringLiteral("payments"), posted.payments},
                 {QStringLiteral("creditNote"), posted.creditNote ? QJsonValue(*posted.creditNote) : QJsonValue()}}};
    }
    return {404, refusal(QStringLiteral("Return not posted."))};
}

// Returns a copy, so the caller can go on using it after the lock is released. The id must match
// exactly, without trimming or folding of case.
std::optional<ErpSimPostedReturn> ErpSimReturns::posted(const QString& transactionUuid) const
{
    QMutexLocker lock(&mutex_);
    const auto found = posted_.find(transactionUuid);
    if (found == posted_.end()) return std::nullopt;
    return found->second;
}

// Counts distinct returns; resends raise the posts count of their return and not this number.
int ErpSimReturns::postedCount() const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(posted_.size());
}

// Asks the same question of the same tables as post() does before it accepts an RFD or CNT line,
// so both give the same answer.
bool ErpSimReturns::lineReturned(const QString& invoiceNo, const QString& invoiceDetNo) const
{
    QMutexLocker lock(&mutex_);
    return lineReturnedIn(store_.tables, invoiceNo, invoiceDetNo);
}

// The handlers keep a reference to returns, so it must live as long as the simulator can call
// them. The small respond helper is captured by copy, because it is a local that ends with this
// function.
void addReturnEndpoints(ErpSimulator& simulator, ErpSimReturns& returns)
{
    const auto respond = [](const ErpSimReturnsAnswer& answer) { return ErpSimResponse::json(answer.status, answer.body); };
    simulator.route(Method::Get, routes::invoiceSearch, Access::deviceSession, [&returns, respond](const ErpSimRequest& request) {
        return respond(returns.search(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                                      request.query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded)));
    });
    // Only the exact text "true" limits the answer to returnable lines; another value or a missing
    // parameter shows the used lines too.
    simulator.route(Method::Get, routes::invoiceByNumber, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        return respond(returns.byNumber(
                            request.query.queryItemValue(QStringLiteral("invoiceNo"), QUrl::FullyDecoded),
                            request.query.queryItemValue(QStringLiteral("returnableOnly")) == QLatin1String("true")));
                    });
    simulator.route(Method::Post, routes::invoiceCompleteSale, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        // A body that cannot be read as a JSON object is refused here with 400 and
                        // never reaches completeSale(), so it does not use up an armed delay.
                        const auto body = request.jsonObject();
                        if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not JSON."));
                        return respond(returns.completeSale(*body));
                    });
    // Although this is a GET, it can change state: a lookup may post a return that was held back.
    simulator.route(Method::Get, routes::invoicePostedByNumber, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        return respond(returns.postedByNumber(
                            request.query.queryItemValue(QStringLiteral("invoiceNo"), QUrl::FullyDecoded),
                            request.query.queryItemValue(QStringLiteral("transactionUuid"), QUrl::FullyDecoded)));
                    });
}

} // namespace valtora::erpsim
