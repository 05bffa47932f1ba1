/*
 * Turns ERP invoice answers into return invoices and lines, builds the negative complete-sale body
 * of a return, posts it and checks what the ERP stored. A gateway call goes through
 * HttpReturnCore, which hands its HttpReturnCalls to the steps in its HttpReturnKind, and those
 * steps send the requests and use the helpers in returnanswers. Authorising comes before the body
 * is built, because the body carries the confirmed supervisor. The posted return is fetched only
 * with the result of an earlier post. Amounts stay without sign up to returnBody, which negates
 * them for the ERP.
 */
#include "features/transactions/data/http_return_core.h"

#include "features/transactions/domain/return_failures.h"

#include <QStringList>

namespace valtora::returnanswers {

// Combines the two parts of a found invoice: the id comes from the search item, most other fields
// from the answer's header. The type is the one the caller asked for, not one read back. A caller
// must pass an answer that holds a header, since the pointer to it is dereferenced directly.
ReturnInvoice returnInvoiceOf(const FoundReturnInvoice& found, const QString& type, bool headerOrItem)
{
    const json& item = found.item;
    const json* header = exact(found.answer, "header");
    // A header value wins whenever it is present. The item is read only when the header has none
    // and headerOrItem is set; without the flag a missing header value stays missing.
    const auto fromHeaderOrItem = [&](std::initializer_list<const char*> keys) {
        const json* value = read(*header, keys);
        return value || !headerOrItem ? value : read(item, keys);
    };
    ReturnInvoice invoice;
    invoice.invoiceId = integer(read(item, {"id"}));
    invoice.originalInvoiceNo = text(read(*header, {"invoiceNo", "invoice_no"}));
    invoice.invoiceType = type;
    invoice.invoiceStatus = text(read(*header, {"status"})).toUpper();
    invoice.invoiceDate = date(fromHeaderOrItem({"date", "createdAt", "created_at"}));
    invoice.customerId = integer(fromHeaderOrItem({"customerId", "customer_id"}));
    invoice.customerFirstName = text(fromHeaderOrItem({"firstName", "first_name"}));
    invoice.customerSurname = text(fromHeaderOrItem({"surname", "lastName", "last_name"}));
    // Empty parts are left out before joining, so a customer with only the first name Anna becomes
    // "Anna" without a trailing space.
    QStringList names;
    for (const QString& name : {invoice.customerFirstName, invoice.customerSurname}) {
        if (!name.isEmpty()) names.append(name);
    }
    invoice.customerName = names.join(QLatin1Char(' '));
    invoice.customerPhone = text(read(*header, {"phone", "cell"}));
    invoice.employeeId = integer(read(*header, {"employeeId", "employee_id"}));
    invoice.branchId = integer(read(*header, {"branchId", "branch_id"}));
    return invoice;
}

// Each field is read under several spellings, so one reader serves differently shaped ERP lines.
// With magnitudes set, a line stored as quantity -2 and total -50 is read as 2 and 50; otherwise
// those signs are kept.
ReturnInvoiceLine returnInvoiceLineOf(const json& object, bool magnitudes)
{
    const auto amount = [&](std::initializer_list<const char*> keys) {
        const Decimal value = decimal(read(object, keys));
        return magnitudes ? value.abs() : value;
    };
    ReturnInvoiceLine line;
    // Quantity and line total are read before the other fields because the unit price below is
    // derived from them.
    line.quantity = amount({"quantity"});
    line.lineTotalAt = amount({"lineTotalAfterTax", "lineTotalAt", "total_at"});
    line.lineId = integer(read(object, {"id"}));
    line.originalInvoiceDetNo = text(read(object, {"invoiceDetNo", "InvoiceDetNo", "invoice_det_no"}));
    line.productId = integer(read(object, {"productId", "product_id"}));
    line.ean = text(read(object, {"ean"}));
    line.description = text(read(object, {"description"}));
    // The price is derived from what was charged: a total of 50 for quantity 2 gives 25, and -50
    // for -2 gives 25 as well. The zero test keeps the division from running on a line without
    // quantity, which falls back to the listed price without its sign.
    line.unitPrice = line.quantity.isZero() ? decimal(read(object, {"unitPrice", "price"})).abs()
                                            : line.lineTotalAt.divideExactOrCut(line.quantity, 12);
    line.lineTotalBt = amount({"lineTotalBeforeTax", "lineTotalBt", "total_bt"});
    line.vatAmount = amount({"vatAmount", "lineVat", "vat"});
    // The cost loses its sign whether or not magnitudes is set, unlike the amounts above.
    line.cost = decimal(read(object, {"cost"})).abs();
    line.vatId = integer(read(object, {"vatId", "vat_id"}));
    line.rfidTagId = integer(read(object, {"rfidTagId", "rfidtag_id"}));
    return line;
}

// Sums first and rounds once at the end. Three lines of 0.335 add up to 1.005 and give 1.01,
// whereas rounding each line to 0.34 first would give 1.02.
ReturnedTotals totalsOf(const QList<ReturnedLine>& lines)
{
    ReturnedTotals totals;
    for (const ReturnedLine& line : lines) {
        totals.totalAt = totals.totalAt + line.lineTotalAt;
        totals.totalBt = totals.totalBt + line.lineTotalBt;
        totals.totalVat = totals.totalVat + line.vatAmount;
        totals.totalCost = totals.totalCost + line.lineCost;
    }
    totals.totalAt = totals.totalAt.roundedHalfAwayFromZero(2);
    totals.totalBt = totals.totalBt.roundedHalfAwayFromZero(2);
    totals.totalVat = totals.totalVat.roundedHalfAwayFromZero(2);
    totals.totalCost = totals.totalCost.roundedHalfAwayFromZero(2);
    return totals;
}

// Expects lines and totals without sign and negates them here, so passing values that are already
// negative would turn the return back into a sale. The branch is that of the returning terminal,
// while the employee is the one on the original invoice; the supervisor appears only as
// authoriser.
json returnBody(const ReturnCommand& command, const ReturnInvoice& invoice, const ReturnBodyParts& parts,
                const ConfirmedAuthoriser& authoriser, const QList<ReturnedLine>& lines, const ReturnedTotals& totals)
{
    // These two are negated before the profit is taken from them. With 100 before tax and a cost
    // of 60, totalProfit is -100 - (-60) = -40, the profit the return takes back.
    const Decimal totalBt = -totals.totalBt;
    const Decimal totalCost = -totals.totalCost;
    json body = json::object();
    if (parts.authCode) body["authCode"] = parts.authCode->toStdString();
    body["transactionUuid"] = command.transactionUuid.toStdString();
    body["invoiceNo"] = command.returnInvoiceNo.value_or(QString()).toStdString();
    body["pos"] = true;
    body["originalInvoiceNo"] = invoice.originalInvoiceNo.toStdString();
    if (parts.creditNoteNumber) body["creditNoteNumber"] = parts.creditNoteNumber->toStdString();
    body["branchId"] = command.terminal.branchId;
    body["employeeId"] = invoice.employeeId;
    body["customerId"] = parts.customerId;
    body["customerFirstName"] = parts.customerFirstName.toStdString();
    body["customerSurname"] = parts.customerSurname.toStdString();
    body["customerVatNo"] = "";
    body["phone"] = parts.phone.toStdString();
    body["customerName"] = parts.customerName.toStdString();
    body["type"] = parts.type.toStdString();
    body["shiftNo"] = command.shift.shiftNo.toStdString();
    body["void"] = false;
    body["eCommerce"] = false;
    body["paymentMethod"] = parts.paymentMethod.toStdString();
    body["reference"] = parts.reference;
    body["remarks"] = parts.remarks.toStdString();
    body["discountAmount"] = 0;
    body["discountPercentage"] = nullptr;
    body["discountAuthoriserId"] = authoriser.employeeId;
    body["authoriser"] = authoriser.name.toStdString();
    body["totalAt"] = number(-totals.totalAt);
    body["totalBt"] = number(totalBt);
    body["totalVat"] = number(-totals.totalVat);
    body["totalProfit"] = number(totalBt - totalCost);
    body["totalCost"] = number(totalCost);
    json items = json::array();
    for (const ReturnedLine& returned : lines) {
        const ReturnInvoiceLine& line = returned.line;
        json item = json::object();
        item["productId"] = line.productId;
        item["ean"] = line.ean.toStdString();
        item["description"] = line.description.toStdString();
        // Only the quantity carries the minus sign, the unit price does not: 2 pieces at 25 go out
        // as quantity -2, unitPrice 25 and lineAt -50.
        item["quantity"] = number(-returned.quantity);
        item["unitPrice"] = number(returned.unitPrice);
        item["cost"] = number(line.cost);
        item["lineCost"] = number(-returned.lineCost);
        item["vatPercentage"] = number(line.vatPercentage());
        item["vatId"] = line.vatId;
        // An id below 1 means the line has no tag and is sent as null rather than as a number.
        item["rfidTagId"] = line.rfidTagId < 1 ? json(nullptr) : json(line.rfidTagId);
        item["lineAt"] = number(-returned.lineTotalAt);
        item["lineBt"] = number(-returned.lineTotalBt);
        item["lineVat"] = number(-returned.vatAmount);
        // Same sign rule as totalProfit: a line of 100 before tax that cost 60 gives -40.
        item["lineProfit"] = number(-returned.lineTotalBt + returned.lineCost);
        item["discountValue"] = 0;
        item["discountPercentage"] = 0;
        item["originalInvoiceDetNo"] = line.originalInvoiceDetNo.toStdString();
        item["kitItems"] = json::array();
        items.push_back(std::move(item));
    }
    body["lineItems"] = std::move(items);
    body["payments"] = parts.payments;
    return body;
}

// The total is the one the caller computed, and the authoriser is the one confirmed before the
// post; the answer supplies only the invoice id, and its number arrives through answeredNo.
ReturnResult acceptedResult(const json& answer, const QString& answeredNo, const Decimal& total,
                            const ConfirmedAuthoriser& authoriser)
{
    ReturnResult result;
    result.invoiceId = integer(read(answer, {"invoiceId", "invoice_id"}));
    result.invoiceNo = answeredNo;
    result.totalAt = total;
    result.source = ReturnSource::online;
    result.authoriserName = authoriser.name;
    result.authoriserId = authoriser.employeeId;
    return result;
}

// Stops at the first mismatch by calling refuse, which has to throw: the lines after the first
// test dereference the header.
void checkPostedHeader(const json* header, const ReturnCommand& command, const ReturnResult& result,
                       const std::optional<QString>& expectedNo, const QString& type)
{
    if (!header || !header->is_object()) {
        // A missing header has no JSON type to name, so it is reported as "null".
        refuse(QStringLiteral("snapshot.header"), QStringLiteral("object"),
               header ? QString::fromLatin1(header->type_name()) : QStringLiteral("null"));
    }
    // This comparison is exact, including case, while the header's number is compared below
    // without regard to case.
    if (expectedNo && result.invoiceNo != *expectedNo)
        refuse(QStringLiteral("snapshot.invoice_no"), *expectedNo, result.invoiceNo);
    const QString n = result.invoiceNo.trimmed().toUpper();
    const QString headerNo = text(exact(*header, "invoice_no"));
    if (headerNo.toUpper() != n) refuse(QStringLiteral("snapshot.header.invoice_no"), n, headerNo);
    const QString headerUuid = text(exact(*header, "transaction_uuid"));
    if (headerUuid.toLower() != command.transactionUuid.trimmed().toLower()) {
        refuse(QStringLiteral("snapshot.header.transaction_uuid"), command.transactionUuid, headerUuid);
    }
    const QString headerType = text(exact(*header, "type"));
    // Only the header's side is upper-cased, so the caller must pass type in capitals.
    if (headerType.toUpper() != type) refuse(QStringLiteral("snapshot.header.type"), type, headerType);
    const qint64 branchId = integer(exact(*header, "branch_id"));
    if (branchId != command.terminal.branchId) {
        refuse(QStringLiteral("snapshot.header.branch_id"), QString::number(command.terminal.branchId),
               QString::number(branchId));
    }
}

json postedSnapshot(const json& header, const QList<json>& details, const QList<json>& payments, const json& creditNote)
{
    json snapshot = json::object();
    snapshot["header"] = header;
    // Set to an array before the loop so that a return without details is kept as an empty list
    // instead of null. The payments below follow the same rule.
    snapshot["details"] = json::array();
    for (const json& detail : details)
        snapshot["details"].push_back(detail);
    snapshot["payments"] = json::array();
    for (const json& payment : payments)
        snapshot["payments"].push_back(payment);
    snapshot["creditNote"] = creditNote;
    return snapshot;
}

} // namespace valtora::returnanswers

namespace valtora {

using namespace returnanswers;

HttpReturnCalls::HttpReturnCalls(std::shared_ptr<HttpClient> client, QString nameField)
    : client_(std::move(client)), nameField_(std::move(nameField))
{
}

QCoro::Task<std::optional<FoundReturnInvoice>> HttpReturnCalls::findInvoice(QString typed, QString type,
                                                                            QList<QPair<QString, QString>> searchQuery)
{
    co_return co_await findReturnableInvoice(*client_, std::move(typed), std::move(type), std::move(searchQuery));
}

QCoro::Task<ConfirmedAuthoriser> HttpReturnCalls::authorise(QString supervisorCode)
{
    co_return co_await confirmReturnAuthoriser(*client_, std::move(supervisorCode), nameField_);
}

// Sorts every ending into three: refused, outcome unknown, or an answer for the gateway to judge.
// The reading's outcomeUnknown must be set and must throw, since the code after the try block uses
// the response.
QCoro::Task<ReturnPostAnswer> HttpReturnCalls::post(json body, QString returnNo, ReturnPostReading reading)
{
    // From here on the request counts as sent: what cannot be read as a refusal or an acceptance
    // leaves the outcome unknown, and nothing may be posted again for this transaction.
    std::optional<HttpResponse> response;
    try {
        response = co_await client_->send(HttpRequest::post(completeSalePath, std::move(body)));
    } catch (const HttpFailure& failure) {
        const std::optional<int> status = failure.statusCode();
        // withoutResponse is tested first here and below because the status may only be
        // dereferenced when there was an answer.
        const bool timedOut = !withoutResponse(failure) && (*status == 408 || *status == 499);
        // No answer or a 503 leaves open whether the return was posted, and so does a 408 when the
        // reading says so. A 400, or a 408 under the other setting, goes on to throwTranslated.
        if (withoutResponse(failure) || *status >= 500 || (timedOut && reading.timeoutLeavesOutcomeOpen)) {
            reading.outcomeUnknown(translatedCause(failure), returnNo);
        }
        throwTranslated(failure);
    } catch (const std::exception&) {
        // Any other exception during the send also counts as an unknown outcome, because the
        // request may already have reached the ERP.
        reading.outcomeUnknown(currentReturnFailureCause(), returnNo);
    }

    ReturnPostAnswer posted;
    if (reading.strictSuccess) {
        posted.answer = response->data.is_object() ? response->data : json();
    } else {
        posted.answer = bodyOf(*response);
    }
    const json* success = reading.strictSuccess ? exact(posted.answer, "success") : read(posted.answer, {"success"});
    const auto falseText = [&](const QString& value) {
        return reading.strictSuccess ? value.toLower() == QLatin1String("false") : value == QLatin1String("false");
    };
    // An answer delivered without an HTTP failure can still be a refusal: false, 0 and the text
    // "false" count as one. A missing "success" does not; it passes on for the gateway to decide.
    if (success &&
        ((success->is_boolean() && !success->get<bool>()) || (success->is_number() && success->get<double>() == 0) ||
         (success->is_string() && falseText(QString::fromStdString(success->get<std::string>()))))) {
        throw OnlineReturnRejectedException(std::nullopt, errorMessage(posted.answer), response->statusCode,
                                            completeSalePath);
    }
    posted.success = flag(success);
    posted.answeredNo = text(read(posted.answer, {"invoiceNo", "invoice_no"}));
    co_return posted;
}

QCoro::Task<json> HttpReturnCalls::fetchPosted(ReturnCommand command, ReturnResult result)
{
    std::optional<HttpResponse> response;
    try {
        response =
            co_await client_->send(getWith(postedPath, {{QStringLiteral("invoiceNo"), result.invoiceNo},
                                                        {QStringLiteral("transactionUuid"), command.transactionUuid}}));
    } catch (const HttpFailure& failure) {
        // A failure here is translated like that of any other request and never goes to
        // outcomeUnknown, since reading the return back posts nothing.
        throwTranslated(failure);
    }
    co_return bodyOf(*response);
}

// erp_ is declared before kind_ and so is built first, which is why the name field is taken from
// the parameter and not from kind_. The kind is copied, so the caller's object need not outlive
// the gateway.
HttpReturnCore::HttpReturnCore(std::shared_ptr<HttpClient> client, const HttpReturnKind& kind)
    : erp_(std::move(client), kind.nameField), kind_(kind)
{
}

HttpReturnCore::~HttpReturnCore() = default;

QCoro::Task<std::optional<ReturnInvoice>> HttpReturnCore::findReturnInvoice(QString invoiceNo)
{
    const QString typed = invoiceNo.trimmed();
    // Blank input ends as "not found" without a request to the ERP, which also gives the kind's
    // step the non-empty number it expects.
    if (typed.isEmpty()) co_return std::nullopt;
    co_return co_await kind_.findReturnInvoice(erp_, typed);
}

QCoro::Task<void> HttpReturnCore::authoriseReturn(QString supervisorCode)
{
    // The confirmed supervisor is dropped: finishing without an exception is the whole answer.
    // Nothing is remembered for a later processReturn.
    co_await erp_.authorise(std::move(supervisorCode));
}

QCoro::Task<ReturnResult> HttpReturnCore::processReturn(ReturnCommand command, ReturnInvoice invoice)
{
    // The step receives erp_ by reference, so the gateway must stay alive until the returned task
    // has finished.
    co_return co_await kind_.processReturn(erp_, std::move(command), std::move(invoice));
}

QCoro::Task<ReturnResult> HttpReturnCore::loadPostedReturn(ReturnCommand command, ReturnResult result)
{
    // Command and result are passed as copies because both are needed again to check the answer;
    // only after that is the result moved on.
    const json answer = co_await erp_.fetchPosted(command, result);
    co_return kind_.postedReturn(command, std::move(result), answer);
}

} // namespace valtora
