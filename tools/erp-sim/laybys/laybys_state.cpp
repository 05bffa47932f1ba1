/*
 * Answers the ERP's lay-by requests out of the invoice tables of the shared store. A lay-by is not
 * held in memory: read() builds a fresh snapshot from its header and payment rows each time, the
 * handlers decide from that snapshot, and changes go back as whole rows through tables.put. The
 * public methods of ErpSimLaybys take the store's lock first, while its private helpers expect it
 * to be held. Kept beside the tables are the ids given in this run, the ledger of accepted
 * operations and the copies setting. addLaybyEndpoints() maps the HTTP routes onto the handlers
 * and turns their answers into responses.
 */
#include "laybys_state.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../store/erp_sim_invoices.h"
#include "../store/erp_sim_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUuid>

#include <cmath>

namespace valtora::erpsim {

namespace {

using namespace invoicetables;

// Rounds to two decimals so that binary residue does not decide a comparison: 0.1 + 0.2 is
// slightly more than 0.3, times 100 it rounds to 30, and it comes back as 0.3. The exact tests for
// a remaining balance of 0 rely on this.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

// Handlers use 404 for an unknown lay-by or payment, 409 for a lay-by that is not active, and 422
// for an amount that cannot be taken or paid back.
ErpSimLaybyAnswer refusal(int status, const QString& message)
{
    return {status, {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}}};
}

// Both marks must hold. The type is compared in any letter case, but the number must begin with
// capital LB: type "lby" with LBRB000301 passes, the same row numbered lbrb000301 does not.
bool isLayby(const ErpSimSyncRow& row)
{
    return !row.deleted &&
           row.payload.value(QStringLiteral("type")).toString().trimmed().toUpper() == QLatin1String("LBY") &&
           row.payload.value(QStringLiteral("invoice_no")).toString().trimmed().startsWith(QLatin1String("LB"));
}

} // namespace

// A snapshot as read() found it, not a view of the rows. After a put it still holds the figures
// from before the change, and pay() counts on that when it works out the remaining balance.
struct ErpSimLaybys::Layby {
    QString guid;
    qint64 id = 0;
    // The whole stored payload, including columns this code does not use. Writers copy it, change
    // a few keys and put the copy back, so the other columns survive.
    QJsonObject header;
    QString invoiceNo;
    double total = 0;
    // The net of the payment rows. A refund's negative row counts too, so a lay-by that was paid
    // back in full reads 0 here.
    double paid = 0;
    QList<ErpSimSyncRow> payments;

    // A voided lay-by (expired or refunded) owes nothing any more.
    double balance() const { return voided() ? 0.0 : std::max(0.0, cents(total - paid)); }
    // Any one mark is enough: status V, a non-zero void, or a JSON true. The boolean has its own
    // test because toBool() gives false for a number, such as the 1 that voidLayby() writes.
    bool voided() const
    {
        return header.value(QStringLiteral("status")).toString().trimmed().toUpper() == QLatin1String("V") ||
               rowAmount(header.value(QStringLiteral("void"))) != 0 || header.value(QStringLiteral("void")).toBool();
    }
    // The condition for taking an instalment, expiring or refunding. The void mark wins over the
    // status, so a header that still says E but has void set is not active.
    bool active() const
    {
        return !voided() && header.value(QStringLiteral("status")).toString().trimmed().toUpper() == QLatin1String("E");
    }
};

// Both members refer into the store, so the store must outlive this object.
ErpSimLaybys::ErpSimLaybys(ErpSimStore& store) : store_(store), mutex_(store.mutex) {}

// The guid must belong to a row of the header table, because the row found is used directly. The
// callers take it from the rows they are iterating over.
ErpSimLaybys::Layby ErpSimLaybys::read(const QString& guid)
{
    const ErpSimSyncRow* row = store_.tables.find(header, guid);
    Layby layby;
    layby.guid = guid;
    layby.header = row->payload;
    layby.invoiceNo = row->payload.value(QStringLiteral("invoice_no")).toString().trimmed();
    // The id the header row carries is kept with the store, so a lay-by answers under the same id
    // after a restart; a row written without one gets an id for this run only.
    const qint64 kept = row->payload.value(QStringLiteral("id")).toInteger();
    // toInteger() gives 0 for a missing key, so a header without an id falls to the other branch.
    if (kept > 0) {
        layby.id = kept;
    } else {
        auto id = ids_.find(guid);
        // A number is drawn once per guid and then found again in the map. Drawing a new one on
        // each read would leave a terminal holding an id from search() that find() could no longer
        // match.
        if (id == ids_.end()) id = ids_.emplace(guid, store_.takeInvoiceId()).first;
        layby.id = id->second;
    }
    layby.total = rowAmount(row->payload.value(QStringLiteral("total_at")));
    // When no invoice is found under the number, payments stays empty and paid stays 0, which
    // leaves the full total as the balance.
    if (const auto invoice = findInvoice(store_.tables, layby.invoiceNo)) {
        for (const ErpSimSyncRow& payment : invoice->payments) {
            if (payment.deleted) continue;
            layby.payments.append(payment);
            layby.paid += rowAmount(payment.payload.value(QStringLiteral("amount")));
        }
    }
    // Adding doubles can leave a residue, so the sum is rounded before balance() and refund() work
    // with it.
    layby.paid = cents(layby.paid);
    return layby;
}

// Builds the snapshot of each lay-by before comparing, since the id may come from ids_ instead of
// the header row. The search is linear and can give ids to lay-bys it passes on the way.
std::optional<ErpSimLaybys::Layby> ErpSimLaybys::find(qint64 id)
{
    for (const ErpSimSyncRow& row : store_.tables.rows(header)) {
        if (!isLayby(row)) continue;
        const Layby layby = read(row.guid);
        if (layby.id == id) return layby;
    }
    return std::nullopt;
}

// Compares the trimmed numbers exactly, letter case included, and returns the first match. An
// ordinary invoice's number finds nothing, because isLayby() is tested first.
std::optional<ErpSimLaybys::Layby> ErpSimLaybys::findByNumber(const QString& invoiceNo)
{
    for (const ErpSimSyncRow& row : store_.tables.rows(header)) {
        if (isLayby(row) && row.payload.value(QStringLiteral("invoice_no")).toString().trimmed() == invoiceNo.trimmed())
            return read(row.guid);
    }
    return std::nullopt;
}

// Not a pure query: read() may draw an id for a lay-by whose header carries none, and later calls
// then give the same one.
qint64 ErpSimLaybys::idOf(const QString& invoiceNo)
{
    QMutexLocker lock(&mutex_);
    const auto layby = findByNumber(invoiceNo);
    return layby ? layby->id : 0;
}

void ErpSimLaybys::setFinalInvoiceCopies(std::optional<QJsonValue> copies)
{
    QMutexLocker lock(&mutex_);
    finalInvoiceCopies_ = std::move(copies);
}

// Returns a copy, so the caller can go through it without the lock while handlers append further
// entries.
QList<ErpSimLaybyLedgerEntry> ErpSimLaybys::ledger() const
{
    QMutexLocker lock(&mutex_);
    return ledger_;
}

// The JSON form of a lay-by, shared by search(), invoice() and finalInvoiceJobs(). A key changed
// here changes all three answers.
QJsonObject ErpSimLaybys::summary(const Layby& layby) const
{
    // The outer trim removes the joining space when either name is missing, so a surname alone
    // comes out without a leading blank.
    const QString name = (layby.header.value(QStringLiteral("first_name")).toString().trimmed() + QLatin1Char(' ') +
                          layby.header.value(QStringLiteral("surname")).toString().trimmed())
                             .trimmed();
    const qint64 customerId = static_cast<qint64>(rowAmount(layby.header.value(QStringLiteral("customer_id"))));
    QString customerNo;
    // The header holds just the customer's id, so the number is looked up in the customer table.
    // An id of 0 or less matches nobody and leaves customerNo empty; if several rows share the id,
    // the last one wins.
    for (const ErpSimSyncRow& customer : store_.tables.rows(QStringLiteral("customer"))) {
        if (customerId > 0 &&
            static_cast<qint64>(rowAmount(customer.payload.value(QStringLiteral("id")))) == customerId)
            customerNo = customer.payload.value(QStringLiteral("customer_no")).toString();
    }
    return {{QStringLiteral("id"), layby.id},
            {QStringLiteral("invoiceNo"), layby.invoiceNo},
            {QStringLiteral("customerId"), customerId},
            {QStringLiteral("customerNo"), customerNo},
            {QStringLiteral("customerName"), name},
            {QStringLiteral("totalAt"), cents(layby.total)},
            {QStringLiteral("balance"), layby.balance()},
            {QStringLiteral("void"), layby.voided()},
            {QStringLiteral("status"), layby.header.value(QStringLiteral("status")).toString()}};
}

// An empty query matches every lay-by, and no match is still a 200 with an empty list. The text
// may stand anywhere in the invoice number, customer name or customer number, in any letter case.
ErpSimLaybyAnswer ErpSimLaybys::search(const QString& query, bool unpaidOnly)
{
    QMutexLocker lock(&mutex_);
    const QString wanted = query.trimmed();
    QJsonArray invoices;
    for (const ErpSimSyncRow& row : store_.tables.rows(header)) {
        if (!isLayby(row)) continue;
        const Layby layby = read(row.guid);
        const QJsonObject found = summary(layby);
        // Being unpaid takes both conditions: a lay-by paid in full can still have status E, and
        // one with another status can still have a balance.
        if (unpaidOnly && (!layby.active() || layby.balance() <= 0)) continue;
        if (!wanted.isEmpty() && !layby.invoiceNo.contains(wanted, Qt::CaseInsensitive) &&
            !found.value(QStringLiteral("customerName")).toString().contains(wanted, Qt::CaseInsensitive) &&
            !found.value(QStringLiteral("customerNo")).toString().contains(wanted, Qt::CaseInsensitive)) {
            continue;
        }
        invoices.append(found);
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("invoices"), invoices}}};
}

ErpSimLaybyAnswer ErpSimLaybys::invoice(qint64 id)
{
    QMutexLocker lock(&mutex_);
    const auto layby = find(id);
    if (!layby) return refusal(404, QStringLiteral("The layby was not found."));
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("invoice"), summary(*layby)}}};
}

// Lists the payments read() kept, so deleted rows are left out. A refund appears as its own entry
// with a negative amount.
ErpSimLaybyAnswer ErpSimLaybys::history(qint64 id)
{
    QMutexLocker lock(&mutex_);
    const auto layby = find(id);
    if (!layby) return refusal(404, QStringLiteral("The layby was not found."));
    QJsonArray payments;
    for (const ErpSimSyncRow& row : layby->payments) {
        payments.append(QJsonObject{
            {QStringLiteral("paymentNo"), row.payload.value(QStringLiteral("invoice_payment_no")).toString()},
            {QStringLiteral("payType"), row.payload.value(QStringLiteral("pay_type")).toString()},
            {QStringLiteral("reference"), row.payload.value(QStringLiteral("referrence")).toString()},
            {QStringLiteral("amount"), cents(rowAmount(row.payload.value(QStringLiteral("amount"))))}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("payments"), payments}}};
}

// Takes an instalment: checks it against the snapshot, adds a payment row, updates the header and
// then the ledger. The lock is held throughout, so two instalments cannot both be checked against
// the same balance.
ErpSimLaybyAnswer ErpSimLaybys::pay(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto layby = find(static_cast<qint64>(rowAmount(body.value(QStringLiteral("invoiceHeaderId")))));
    if (!layby) return refusal(404, QStringLiteral("The layby was not found."));
    // Rounded before the checks, so the amount compared is the amount stored. An amount of 0.004
    // becomes 0 and is refused.
    const double amount = cents(rowAmount(body.value(QStringLiteral("amount"))));
    // Tested before the amount, because a voided lay-by has a balance of 0 and would otherwise be
    // refused with 422 instead of 409.
    if (!layby->active()) return refusal(409, QStringLiteral("The layby is not active."));
    // This refusal also covers zero and negative amounts. Paying exactly the balance is allowed
    // and settles the lay-by.
    if (amount <= 0 || amount > layby->balance()) {
        return refusal(422, QStringLiteral("The payment exceeds the layby balance."));
    }
    // Numbered after the payments already read: LBRB000301 with three payments gets LBRB000301-P4.
    const QString paymentNo = QStringLiteral("%1-P%2").arg(layby->invoiceNo).arg(layby->payments.size() + 1);
    const QString date = store_.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QJsonObject paymentRow{{QStringLiteral("invoice_no"), layby->invoiceNo},
                                 {QStringLiteral("invoice_payment_no"), paymentNo},
                                 {QStringLiteral("referrence"), body.value(QStringLiteral("reference")).toString()},
                                 {QStringLiteral("amount"), amount},
                                 {QStringLiteral("pay_type"), body.value(QStringLiteral("payType")).toString()},
                                 {QStringLiteral("pay_type_id"), body.value(QStringLiteral("payTypeId"))},
                                 {QStringLiteral("branch_id"), body.value(QStringLiteral("branchId"))},
                                 {QStringLiteral("customer_id"), layby->header.value(QStringLiteral("customer_id"))},
                                 {QStringLiteral("shift_no"), body.value(QStringLiteral("shiftNo")).toString()},
                                 {QStringLiteral("terminal"), body.value(QStringLiteral("terminalNo"))},
                                 {QStringLiteral("date"), date},
                                 {QStringLiteral("authoriser"), body.value(QStringLiteral("authoriser")).toString()},
                                 {QStringLiteral("curr_code_id"), body.value(QStringLiteral("currCodeId"))},
                                 {QStringLiteral("curr_qty"), body.value(QStringLiteral("currQty"))},
                                 {QStringLiteral("rate"), body.value(QStringLiteral("rate"))},
                                 {QStringLiteral("lbpayment"), 1}};
    // A fresh GUID makes this a new row in the payment table. The balance is derived from these
    // rows at the next read(), not from the header's balance column.
    store_.tables.put(payment, QUuid::createUuid().toString(QUuid::WithoutBraces), paymentRow);
    // The snapshot predates the new row, so the amount has to be taken off here. With a total of
    // 1200 and 550 paid the balance is 650, and an instalment of 150 leaves 500.
    const double remaining = std::max(0.0, cents(layby->balance() - amount));
    QJsonObject headerRow = layby->header;
    headerRow.insert(QStringLiteral("balance"), remaining);
    // The exact comparison works because remaining was rounded to cents. The answer's fullyPaid
    // uses the same test, so the two agree.
    headerRow.insert(QStringLiteral("paid"), remaining == 0 ? 1 : 0);
    store_.tables.put(header, layby->guid, headerRow);
    ledger_.append({ErpSimLaybyLedgerEntry::Kind::instalment, layby->invoiceNo, amount, paymentNo,
                    body.value(QStringLiteral("shiftNo")).toString(),
                    body.value(QStringLiteral("payType")).toString()});
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("invoiceNo"), layby->invoiceNo},
             {QStringLiteral("paymentNo"), paymentNo},
             {QStringLiteral("amountPaid"), amount},
             {QStringLiteral("remainingBalance"), remaining},
             {QStringLiteral("totalPaid"), cents(layby->paid + amount)},
             {QStringLiteral("fullyPaid"), remaining == 0},
             {QStringLiteral("confirmed"), true}}};
}

// Sets the status and the void mark together, so a reader that looks at just one of them sees the
// lay-by as voided. Payment rows are left alone. The caller holds the lock and has checked that
// the lay-by is active.
void ErpSimLaybys::voidLayby(const Layby& layby)
{
    QJsonObject headerRow = layby.header;
    headerRow.insert(QStringLiteral("status"), QStringLiteral("V"));
    headerRow.insert(QStringLiteral("void"), 1);
    headerRow.insert(QStringLiteral("balance"), 0);
    store_.tables.put(header, layby.guid, headerRow);
}

// Voids without paying anything back: the payments stay on record and no payment row is added. A
// second expiry finds the lay-by voided and gets 409.
ErpSimLaybyAnswer ErpSimLaybys::expire(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto layby = findByNumber(body.value(QStringLiteral("invoiceNo")).toString());
    if (!layby) return refusal(404, QStringLiteral("The layby was not found."));
    if (!layby->active()) return refusal(409, QStringLiteral("The layby is not active."));
    voidLayby(*layby);
    ledger_.append({ErpSimLaybyLedgerEntry::Kind::expiry, layby->invoiceNo, 0, QString(), QString(), QString()});
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("invoiceNo"), layby->invoiceNo}}};
}

// Pays back everything in one step and voids the lay-by. The amount comes from the payment rows;
// an amount in the request is not read.
ErpSimLaybyAnswer ErpSimLaybys::refund(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto layby = findByNumber(body.value(QStringLiteral("invoiceNo")).toString());
    if (!layby) return refusal(404, QStringLiteral("The layby was not found."));
    if (!layby->active()) return refusal(409, QStringLiteral("The layby is not active."));
    if (layby->paid <= 0) return refusal(422, QStringLiteral("Nothing was paid on the layby."));
    // The ERP decides what it refunds: everything paid on the lay-by.
    const double refunded = layby->paid;
    // Shares the count with instalments but has its own letter: after three payments the refund is
    // R4, not P4.
    const QString paymentNo = QStringLiteral("%1-R%2").arg(layby->invoiceNo).arg(layby->payments.size() + 1);
    // The negative amount brings the payments to zero: 550 paid plus -550 sums to 0 at the next
    // read(). The ledger and the answer carry the same figure as a positive number.
    const QJsonObject paymentRow{
        {QStringLiteral("invoice_no"), layby->invoiceNo},
        {QStringLiteral("invoice_payment_no"), paymentNo},
        {QStringLiteral("referrence"), body.value(QStringLiteral("reference")).toString()},
        {QStringLiteral("amount"), -refunded},
        {QStringLiteral("pay_type"), body.value(QStringLiteral("payType")).toString()},
        {QStringLiteral("pay_type_id"), body.value(QStringLiteral("payTypeId"))},
        {QStringLiteral("branch_id"), body.value(QStringLiteral("branchId"))},
        {QStringLiteral("customer_id"), layby->header.value(QStringLiteral("customer_id"))},
        {QStringLiteral("shift_no"), body.value(QStringLiteral("shiftNo")).toString()},
        {QStringLiteral("terminal"), body.value(QStringLiteral("terminalNo"))},
        {QStringLiteral("date"), store_.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("curr_code_id"), 1},
        {QStringLiteral("curr_qty"), -refunded},
        {QStringLiteral("rate"), 1},
        {QStringLiteral("lbpayment"), 1}};
    store_.tables.put(payment, QUuid::createUuid().toString(QUuid::WithoutBraces), paymentRow);
    voidLayby(*layby);
    ledger_.append({ErpSimLaybyLedgerEntry::Kind::refund, layby->invoiceNo, refunded, paymentNo,
                    body.value(QStringLiteral("shiftNo")).toString(),
                    body.value(QStringLiteral("payType")).toString()});
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("invoiceNo"), layby->invoiceNo},
             {QStringLiteral("refundPaymentNo"), paymentNo},
             {QStringLiteral("refundedAmount"), refunded}}};
}

// Builds the receipt's print payload for an operation in the ledger. The amounts and the customer
// name are passed on from the request, not worked out again from the tables.
ErpSimLaybyAnswer ErpSimLaybys::receipt(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const QString invoiceNo = body.value(QStringLiteral("invoiceNo")).toString().trimmed();
    const QString paymentNo = body.value(QStringLiteral("paymentNo")).toString().trimmed();
    bool known = false;
    // Invoice and payment number must match in the same entry. The ledger holds what pay(),
    // expire() and refund() accepted on this object, so a payment that was merely seeded into the
    // tables gets 404.
    for (const ErpSimLaybyLedgerEntry& entry : ledger_)
        known = known || (entry.invoiceNo == invoiceNo && entry.paymentNo == paymentNo);
    if (!known) return refusal(404, QStringLiteral("The layby payment was not found."));
    const QJsonObject receiptHeader{
        {QStringLiteral("invoiceNo"), invoiceNo},
        {QStringLiteral("paymentNo"), paymentNo},
        {QStringLiteral("customerName"), body.value(QStringLiteral("customerName"))},
        {QStringLiteral("amountPaid"), body.value(QStringLiteral("amountPaid"))},
        {QStringLiteral("totalPaid"), body.value(QStringLiteral("totalPaid"))},
        {QStringLiteral("remainingBalance"), body.value(QStringLiteral("remainingBalance"))},
        {QStringLiteral("fullyPaid"), body.value(QStringLiteral("fullyPaid"))},
        {QStringLiteral("date"), store_.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))}};
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("payload"),
              QJsonObject{{QStringLiteral("header"), receiptHeader},
                          {QStringLiteral("payments"), body.value(QStringLiteral("payments"))}}}}};
}

// Builds one print job from the stored invoice. The lay-by's state is not checked, so settled and
// voided ones get a job as well.
std::optional<ErpSimLaybyAnswer> ErpSimLaybys::finalInvoiceJobs(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const auto layby = findByNumber(body.value(QStringLiteral("invoiceNo")).toString());
    if (!layby) return std::nullopt;
    const auto invoice = findInvoice(store_.tables, layby->invoiceNo);
    // The lines as the ERP prints them: the stored row with the product's description and the
    // line's total under the names the invoice slip reads.
    QJsonArray lines;
    for (const ErpSimSyncRow& line : invoice->lines) {
        QJsonObject printed = line.payload;
        const qint64 productId = static_cast<qint64>(rowAmount(line.payload.value(QStringLiteral("product_id"))));
        QString description;
        // Goes through the products for each line, so the cost is lines times products, which is
        // felt with a large catalogue.
        for (const ErpSimSyncRow& product : store_.tables.rows(QStringLiteral("product")))
            if (static_cast<qint64>(rowAmount(product.payload.value(QStringLiteral("id")))) == productId)
                description = product.payload.value(QStringLiteral("description")).toString();
        // A product that is missing or has no description is printed under the line's
        // invoice_det_no.
        if (description.isEmpty()) description = line.payload.value(QStringLiteral("invoice_det_no")).toString();
        printed.insert(QStringLiteral("description"), description);
        // Added beside total_at, which stays in the copied row under its stored name.
        printed.insert(QStringLiteral("lineTotalAt"), line.payload.value(QStringLiteral("total_at")));
        lines.append(printed);
    }
    QJsonArray payments;
    for (const ErpSimSyncRow& payment : invoice->payments)
        payments.append(payment.payload);
    QJsonObject headerOut = summary(*layby);
    headerOut.insert(QStringLiteral("date"), layby->header.value(QStringLiteral("date")));
    headerOut.insert(QStringLiteral("vat"), layby->header.value(QStringLiteral("vat")));
    const QJsonObject payload{{QStringLiteral("header"), headerOut},
                              {QStringLiteral("lines"), lines},
                              {QStringLiteral("payments"), payments}};
    // The payload travels as a string of JSON inside the job, not as a nested object, so the
    // receiver has to parse it a second time.
    QJsonObject job{
        {QStringLiteral("path"), QStringLiteral("/api/print-invoice")},
        {QStringLiteral("payloadJson"), QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}};
    // An unset option leaves the key out, while an option holding a JSON null writes the key with
    // null. That is why the type is an optional around QJsonValue.
    if (finalInvoiceCopies_) job.insert(QStringLiteral("copies"), *finalInvoiceCopies_);
    return ErpSimLaybyAnswer{200, {{QStringLiteral("success"), true}, {QStringLiteral("jobs"), QJsonArray{job}}}};
}

// The handlers keep a reference to laybys, so it must live as long as the simulator can call its
// routes. The small helper lambdas are captured by copy, because they are locals of this function.
void addLaybyEndpoints(ErpSimulator& simulator, ErpSimLaybys& laybys)
{
    const auto respond = [](const ErpSimLaybyAnswer& answer) {
        return ErpSimResponse::json(answer.status, answer.body);
    };
    // Handlers that take a body run after it has parsed as a JSON object. Missing keys are left to
    // them: an absent invoiceNo, for example, becomes an empty string and ends in their 404.
    const auto withBody = [respond](const ErpSimRequest& request, const auto& handle) {
        const auto body = request.jsonObject();
        if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
        return respond(handle(*body));
    };
    // toLongLong() gives 0 for text that is not a number, so a malformed id goes through the
    // ordinary lookup and needs no error path of its own.
    const auto idOf = [](const ErpSimRequest& request) {
        return request.pathParameters.value(QStringLiteral("id")).toLongLong();
    };
    const Access guarded = Access::deviceSession;
    // The filter is switched on by the exact text "true"; other values, such as "1" or "TRUE",
    // leave it off.
    simulator.route(Method::Get, routes::laybySearch, guarded, [&laybys, respond](const ErpSimRequest& request) {
        return respond(
            laybys.search(request.query.queryItemValue(QStringLiteral("q")),
                          request.query.queryItemValue(QStringLiteral("unpaidOnly")) == QLatin1String("true")));
    });
    simulator.route(Method::Get, routes::laybyInvoice, guarded, [&laybys, respond, idOf](const ErpSimRequest& request) {
        return respond(laybys.invoice(idOf(request)));
    });
    simulator.route(Method::Get, routes::laybyHistory, guarded, [&laybys, respond, idOf](const ErpSimRequest& request) {
        return respond(laybys.history(idOf(request)));
    });
    simulator.route(Method::Post, routes::laybyPayment, guarded, [&laybys, withBody](const ErpSimRequest& request) {
        return withBody(request, [&laybys](const QJsonObject& body) { return laybys.pay(body); });
    });
    simulator.route(Method::Post, routes::laybyExpire, guarded, [&laybys, withBody](const ErpSimRequest& request) {
        return withBody(request, [&laybys](const QJsonObject& body) { return laybys.expire(body); });
    });
    simulator.route(Method::Post, routes::laybyRefund, guarded, [&laybys, withBody](const ErpSimRequest& request) {
        return withBody(request, [&laybys](const QJsonObject& body) { return laybys.refund(body); });
    });
    simulator.route(Method::Post, routes::laybyPaymentReceipt, guarded,
                    [&laybys, withBody](const ErpSimRequest& request) {
                        return withBody(request, [&laybys](const QJsonObject& body) { return laybys.receipt(body); });
                    });
}

} // namespace valtora::erpsim
