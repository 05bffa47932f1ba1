/*
 * Plays the ERP's side of returning goods: it finds invoices, accepts returns against them and
 * reports what was posted. Tests or setup code fill in invoices and supervisors, and the endpoints
 * at the end pass requests to the same object. completeSale answers a repeated transaction from
 * the stored return, sets one aside when a late post was asked for, or hands it to post, which
 * checks it and builds the rows. A return that was set aside is posted by the lookups in
 * postedByNumber. One mutex guards all of this state, and the public methods take it.
 */
#include "returns_state.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"

#include <QMutexLocker>

#include <stdexcept>

namespace valtora::erpsim {

namespace {

// The body that goes with every refusing status answered by ErpSimReturns, so that clients can
// read the reason from "message" whatever the status is.
QJsonObject refusal(const QString& message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// Builds the entries of returnedLines_. Writers and readers must both go through it: the invoice
// number is upper-cased but the line number is kept as it is, so "inv7" and "7-1" give "INV7/7-1".
QString lineKey(const QString& invoiceNo, const QString& detNo)
{
    return invoiceNo.toUpper() + QLatin1Char('/') + detNo;
}

// Accepts an amount sent either as a JSON number or as a string. Text that does not parse, and any
// other kind of value, counts as 0.
double jsonNumber(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

} // namespace

void ErpSimReturns::addInvoice(ErpSimReturnableInvoice invoice)
{
    QMutexLocker lock(&mutex_);
    // The key is copied out before the invoice is moved from. As it is upper-cased, adding a
    // number again in another case replaces the earlier invoice.
    const QString key = invoice.invoiceNo.toUpper();
    invoices_[key] = std::move(invoice);
}

void ErpSimReturns::addSupervisor(const QString& code, ErpSimSupervisor supervisor)
{
    QMutexLocker lock(&mutex_);
    supervisors_.insert(code, std::move(supervisor));
}

// Arms a single late post: the next new sale is answered with a time-out and posted only during a
// later lookup. With 2, the first lookup of its number still finds nothing and the second one
// posts and finds it; 1 or less posts on the first lookup.
void ErpSimReturns::postNextLater(int afterLookups)
{
    QMutexLocker lock(&mutex_);
    postNextLater_ = afterLookups;
}

ErpSimReturnsAnswer ErpSimReturns::search(const QString& query, const QString& type) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    const QString wanted = query.trimmed();
    for (const auto& [key, invoice] : invoices_) {
        // An empty query matches nothing instead of listing every invoice. Otherwise any part of
        // the number is enough, ignoring case, while the type below has to match as a whole.
        if (wanted.isEmpty() || !invoice.invoiceNo.contains(wanted, Qt::CaseInsensitive)) continue;
        if (!type.isEmpty() && invoice.type.compare(type, Qt::CaseInsensitive) != 0) continue;
        QJsonObject item{{QStringLiteral("id"), invoice.id},
                         {QStringLiteral("invoiceNo"), invoice.invoiceNo},
                         {QStringLiteral("type"), invoice.type}};
        // These fields are optional in the header and are left out of the item when the invoice
        // has none.
        for (const char* field : {"customerId", "firstName", "surname", "date"}) {
            const QString name = QString::fromLatin1(field);
            if (invoice.header.contains(name)) item.insert(name, invoice.header.value(name));
        }
        items.append(item);
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

ErpSimReturnsAnswer ErpSimReturns::byNumber(const QString& invoiceNo, bool returnableOnly) const
{
    QMutexLocker lock(&mutex_);
    const auto found = invoices_.find(invoiceNo.trimmed().toUpper());
    if (found == invoices_.end()) return {404, refusal(QStringLiteral("Invoice not found."))};
    const ErpSimReturnableInvoice& invoice = found->second;
    QJsonArray lines;
    for (const QJsonValue& value : invoice.lines) {
        // Works on a copy, so the used mark set below shows in the answer while the stored invoice
        // stays as it was added. The mark is worked out again from returnedLines_ at each call.
        QJsonObject line = value.toObject();
        const bool returned =
            returnedLines_.contains(lineKey(invoice.invoiceNo, line.value(QStringLiteral("invoiceDetNo")).toString()));
        if (returned) line.insert(QStringLiteral("creditNoteRefUsed"), true);
        // Also drops lines that were added with the mark already set, not just those returned
        // through post.
        if (returnableOnly && line.value(QStringLiteral("creditNoteRefUsed")).toBool()) continue;
        lines.append(line);
    }
    QJsonObject header = invoice.header;
    header.insert(QStringLiteral("invoiceNo"), invoice.invoiceNo);
    header.insert(QStringLiteral("type"), invoice.type);
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("header"), header}, {QStringLiteral("lines"), lines}}};
}

// Expects authCode as "code,function" and grants it only when that supervisor holds that function.
// Each way of failing gets the same 403, so the answer does not tell an unknown code from a
// missing permission.
ErpSimReturnsAnswer ErpSimReturns::validateAuthoriser(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const QString authCode = body.value(QStringLiteral("authCode")).toString();
    // Splits at the last comma, so a code may contain commas itself: "12,34,7" is code "12,34" and
    // function 7. Without a comma, or with a function that is not a number, ok stays false and the
    // request is refused.
    const qsizetype comma = authCode.lastIndexOf(QLatin1Char(','));
    const QString code = comma < 0 ? authCode : authCode.left(comma);
    bool ok = false;
    const int function = comma < 0 ? 0 : authCode.mid(comma + 1).toInt(&ok);
    const auto supervisor = supervisors_.constFind(code);
    // The order matters: the supervisor may be dereferenced only after the comparison with cend().
    if (code.isEmpty() || !ok || supervisor == supervisors_.cend() || !supervisor->posFunctions.contains(function)) {
        return {403, refusal(QStringLiteral("The code does not authorise this function."))};
    }
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("employee"),
              QJsonObject{{QStringLiteral("employeeId"), supervisor->employeeId},
                          {QStringLiteral("fullName"), supervisor->fullName}}}}};
}

ErpSimReturnsAnswer ErpSimReturns::completeSale(const QJsonObject& body)
{
    QMutexLocker lock(&mutex_);
    const QString uuid = body.value(QStringLiteral("transactionUuid")).toString().trimmed();
    const auto existing = posted_.find(uuid);
    // A repeated transactionUuid gets the first answer again and only raises the posts counter; no
    // ids are used and no lines are marked. This comes before the late-post branch, so a repeat
    // does not use up an armed late post.
    if (!uuid.isEmpty() && existing != posted_.end()) {
        ++existing->second.posts;
        const ErpSimPostedReturn& posted = existing->second;
        return {200,
                {{QStringLiteral("success"), true},
                 {QStringLiteral("invoiceId"), posted.invoiceId},
                 {QStringLiteral("invoiceNo"), posted.invoiceNo},
                 {QStringLiteral("creditNoteNo"), posted.creditNoteNo.isEmpty() ? QJsonValue() : posted.creditNoteNo}}};
    }
    // Keeps the body unchecked and answers 504, as if the ERP's reply had been lost. Resetting the
    // option lets the following sale through normally.
    if (postNextLater_) {
        const QString number = body.value(QStringLiteral("invoiceNo")).toString();
        laterPosts_[number.toUpper()] = LaterPost{body, *postNextLater_};
        postNextLater_.reset();
        return {504, refusal(QStringLiteral("The gateway timed out."))};
    }
    return post(body);
}

// Takes no lock itself, because completeSale and postedByNumber call it with mutex_ held. All
// checks come before the first change of state, so a refused return uses no invoice id and marks
// no line.
ErpSimReturnsAnswer ErpSimReturns::post(const QJsonObject& body)
{
    const QString uuid = body.value(QStringLiteral("transactionUuid")).toString().trimmed();
    const QString number = body.value(QStringLiteral("invoiceNo")).toString().trimmed();
    const QString type = body.value(QStringLiteral("type")).toString();
    const QString originalNo = body.value(QStringLiteral("originalInvoiceNo")).toString();
    if (uuid.isEmpty() || number.isEmpty()) return {422, refusal(QStringLiteral("transactionUuid and invoiceNo are required."))};
    if (type != QLatin1String("RFD") && type != QLatin1String("CNT") && type != QLatin1String("DRS")) {
        return {422, refusal(QStringLiteral("Unknown return type."))};
    }
    // posted_ is keyed by uuid, so finding a number already in use means walking through it. This
    // also stops a late post from being booked twice: if the same sale was sent again and accepted
    // in the meantime, the copy set aside is refused here.
    for (const auto& [key, other] : posted_) {
        if (other.invoiceNo.compare(number, Qt::CaseInsensitive) == 0) {
            return {409, refusal(QStringLiteral("Invoice number %1 is already used.").arg(number))};
        }
    }
    const auto original = invoices_.find(originalNo.toUpper());
    if (original == invoices_.end()) return {422, refusal(QStringLiteral("Original invoice not found."))};
    const QJsonArray lineItems = body.value(QStringLiteral("lineItems")).toArray();
    if (lineItems.isEmpty()) return {422, refusal(QStringLiteral("No lines to return."))};
    for (const QJsonValue& item : lineItems) {
        const QString detNo = item.toObject().value(QStringLiteral("originalInvoiceDetNo")).toString();
        // A DRS return is neither checked against the returned lines nor recorded in them further
        // down, so it leaves a line open for other returns.
        if (type != QLatin1String("DRS") && returnedLines_.contains(lineKey(original->second.invoiceNo, detNo))) {
            return {422, refusal(QStringLiteral("Line %1 was already returned.").arg(detNo))};
        }
    }

    ErpSimPostedReturn posted;
    posted.invoiceId = nextInvoiceId_++;
    posted.invoiceNo = number;
    posted.transactionUuid = uuid;
    posted.type = type;
    const qint64 branchId = body.value(QStringLiteral("branchId")).toInteger();
    const QJsonValue customerId = body.value(QStringLiteral("customerId"));
    // Stored under the column names of the ERP tables, while the request uses camel case. A null
    // customerId becomes 0. Other fields that the body lacks are undefined values, which
    // QJsonObject leaves out, so the row then has no such key.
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
        if (type != QLatin1String("DRS")) {
            // Uses the number stored with the original invoice, the same one byNumber and the
            // check above build their keys from.
            returnedLines_.insert(
                lineKey(original->second.invoiceNo, item.value(QStringLiteral("originalInvoiceDetNo")).toString()));
        }
    }
    int paymentNo = 0;
    for (const QJsonValue& value : body.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        ++paymentNo;
        // Payments number their ids with the same formula as the lines, so an id is unique among
        // payments but can equal that of a detail row. The date is a constant and not taken from
        // the request.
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
    // Only a CNT return issues a credit note. For the other types the number stays empty and the
    // note unset, and both are reported as null.
    if (type == QLatin1String("CNT")) {
        posted.creditNoteNo = QStringLiteral("CN%1").arg(nextCreditNote_++, 6, 10, QLatin1Char('0'));
        // The total of a return is expected to be negative and the note holds the opposite: a
        // totalAt of -150 gives an amount of 150. The balance starts at the full amount.
        const double amount = -jsonNumber(body.value(QStringLiteral("totalAt")));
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
    }
    // Has to be built before the move below, since it still reads from posted.
    const QJsonObject answer{{QStringLiteral("success"), true},
                             {QStringLiteral("invoiceId"), posted.invoiceId},
                             {QStringLiteral("invoiceNo"), number},
                             {QStringLiteral("creditNoteNo"),
                              posted.creditNoteNo.isEmpty() ? QJsonValue() : QJsonValue(posted.creditNoteNo)}};
    posted_[uuid] = std::move(posted);
    return {200, answer};
}

// Not const, because a lookup can itself cause a post: it counts down the late post waiting under
// this number, if there is one.
ErpSimReturnsAnswer ErpSimReturns::postedByNumber(const QString& invoiceNo, const QString& transactionUuid)
{
    QMutexLocker lock(&mutex_);
    const auto later = laterPosts_.find(invoiceNo.trimmed().toUpper());
    if (later != laterPosts_.end() && --later->second.lookupsLeft <= 0) {
        const QJsonObject body = later->second.body;
        laterPosts_.erase(later);
        // The result is dropped on purpose of the flow: whether the body was accepted shows in the
        // search below, and a refused one ends in the 404. The entry was erased first, so it is
        // tried once.
        post(body);
    }
    for (const auto& [uuid, posted] : posted_) {
        if (posted.invoiceNo.compare(invoiceNo.trimmed(), Qt::CaseInsensitive) != 0) continue;
        // The uuid is an optional second condition. A number that was posted under another
        // transaction then counts as not posted.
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

// Gives back a copy, which stays valid after the lock is released. The uuid must match exactly
// here, while postedByNumber ignores its case.
std::optional<ErpSimPostedReturn> ErpSimReturns::posted(const QString& transactionUuid) const
{
    QMutexLocker lock(&mutex_);
    const auto found = posted_.find(transactionUuid);
    if (found == posted_.end()) return std::nullopt;
    return found->second;
}

// Counts transactions, not requests: repeats of one uuid add nothing, and a late post counts once
// a lookup has booked it.
int ErpSimReturns::postedCount() const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(posted_.size());
}

// Stays false for lines that came back only through DRS returns, as those are not recorded.
bool ErpSimReturns::lineReturned(const QString& invoiceNo, const QString& invoiceDetNo) const
{
    QMutexLocker lock(&mutex_);
    return returnedLines_.contains(lineKey(invoiceNo, invoiceDetNo));
}

// The handlers keep a reference to returns, so it must outlive every request the simulator serves.
// respond is a local and is therefore captured by value.
void addReturnEndpoints(ErpSimulator& simulator, ErpSimReturns& returns)
{
    const auto respond = [](const ErpSimReturnsAnswer& answer) { return ErpSimResponse::json(answer.status, answer.body); };
    simulator.route(Method::Get, routes::invoiceSearch, Access::deviceSession, [&returns, respond](const ErpSimRequest& request) {
        // FullyDecoded is needed because the default decoding leaves some sequences, such as %25,
        // encoded, and the text would then not match the stored numbers.
        return respond(returns.search(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                                      request.query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded)));
    });
    simulator.route(Method::Get, routes::invoiceByNumber, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        // Only the exact text "true" turns the filter on; a missing parameter or
                        // any other value returns all lines.
                        return respond(returns.byNumber(
                            request.query.queryItemValue(QStringLiteral("invoiceNo"), QUrl::FullyDecoded),
                            request.query.queryItemValue(QStringLiteral("returnableOnly")) == QLatin1String("true")));
                    });
    simulator.route(Method::Post, routes::invoiceCompleteSale, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        const auto body = request.jsonObject();
                        // A body that cannot be read is refused before the return state is
                        // touched, so it does not use up an armed late post.
                        if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not JSON."));
                        return respond(returns.completeSale(*body));
                    });
    simulator.route(Method::Get, routes::invoicePostedByNumber, Access::deviceSession,
                    [&returns, respond](const ErpSimRequest& request) {
                        return respond(returns.postedByNumber(
                            request.query.queryItemValue(QStringLiteral("invoiceNo"), QUrl::FullyDecoded),
                            request.query.queryItemValue(QStringLiteral("transactionUuid"), QUrl::FullyDecoded)));
                    });
}

} // namespace valtora::erpsim
