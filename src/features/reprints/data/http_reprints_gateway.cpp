/*
 * Turns a reprint request into print jobs by asking the ERP over HTTP, and lists the documents
 * that can be reprinted. A request is checked locally, then the supervisor code is confirmed, and
 * only then is a payload fetched: in two calls for invoices and debtor receipts, in one for the
 * other slips. Each answer comes through one helper that turns transport failures into reprint
 * failures, and is then compared with the number asked for before a job is built from it. Every
 * job leaves here marked as a copy.
 */
#include "features/reprints/data/http_reprints_gateway.h"

#include "core/api/erp_answer.h"
#include "core/api/http_types.h"
#include "till/data/erp_supervisor_authoriser.h"

#include <QUrl>

#include <chrono>

namespace valtora {

namespace {

using json = nlohmann::ordered_json;
using namespace reprintrules;
using namespace std::chrono_literals;

// Both verbs get the same header and receive limit here, so a change reaches every request that
// goes through exchange. The supervisor check is sent elsewhere and is given its own 20 seconds.
HttpRequest prepared(HttpRequest request)
{
    request.headers.set("Content-Type", "application/json");
    request.receiveTimeout = 20s;
    return request;
}

// The path stays bare and the items become the query: invoiceNo with 1001 is sent as
// invoiceNo=1001. No items means no query.
HttpRequest getWith(const QString& path, const QList<QPair<QString, QString>>& items = {})
{
    HttpRequest request = HttpRequest::get(path);
    for (const auto& [name, value] : items) request.query.addQueryItem(name, value);
    return prepared(std::move(request));
}

HttpRequest postWith(const QString& path, json body)
{
    return prepared(HttpRequest::post(path, std::move(body)));
}

// A failure without a response counts as unavailable, the same as a status of 500 or more. A
// status not named here, such as 409, ends as invalidPayload.
ReprintFailure failureOf(const HttpFailure& failure, bool supervisorCheck)
{
    const auto& response = failure.response();
    if (!response) return ReprintFailure::unavailable;
    const int status = response->statusCode;
    // The meaning of 400 depends on who asked: from the supervisor check it is a refused code,
    // from any other request a document that cannot be used.
    if (status == 400) return supervisorCheck ? ReprintFailure::unauthorised : ReprintFailure::invalidPayload;
    if (status == 401 || status == 403) return ReprintFailure::unauthorised;
    if (status == 404) return ReprintFailure::notFound;
    if (status >= 500) return ReprintFailure::unavailable;
    return ReprintFailure::invalidPayload;
}

// Sends the request and answers its JSON object, mapping every failure as the reprints read them.
QCoro::Task<json> exchange(HttpClient& client, HttpRequest request)
{
    // The handler only records the failure, and failReprint runs after the handler has ended.
    // Exceptions other than HttpFailure pass through unchanged.
    std::optional<ReprintFailure> failed;
    HttpResponse response;
    try {
        response = co_await client.send(std::move(request));
    } catch (const HttpFailure& failure) {
        failed = failureOf(failure, false);
    }
    if (failed) failReprint(*failed);
    if (!response.data.is_object()) failReprint(ReprintFailure::invalidPayload);
    // Only the JSON value false counts as a refusal, and it is reported as notFound although the
    // HTTP call itself went well. An absent "success", or one that is not a boolean, leaves the
    // answer to the caller's own checks.
    const json* success = field(response.data, "success");
    if (success != nullptr && success->is_boolean() && !success->get<bool>()) failReprint(ReprintFailure::notFound);
    // A member of a local is not moved implicitly, so without std::move the whole payload would be
    // copied.
    co_return std::move(response.data);
}

// The ERP's supervisor check for the kind: a refusal is unauthorised, an answer it cannot read an
// invalid payload.
QCoro::Task<> confirmSupervisor(HttpClient& client, QString code, int posFunction)
{
    std::optional<ReprintFailure> failed;
    try {
        co_await ErpSupervisorAuthoriser(client).confirm(std::move(code), posFunction, ErpSupervisorRules::reprints(), 20s);
    } catch (const HttpFailure& failure) {
        failed = failureOf(failure, true);
    } catch (const ErpSupervisorRefusedException& refusal) {
        failed = refusal.reason() == ErpSupervisorRefusal::unreadableAnswer ? ReprintFailure::invalidPayload
                                                                            : ReprintFailure::unauthorised;
    }
    if (failed) failReprint(*failed);
}

// Gives null both for an absent value and for one of another JSON type, so callers need a single
// test. The result points into the answer it was read from, which must outlive it.
const json* mapOf(const json* value)
{
    return value != nullptr && value->is_object() ? value : nullptr;
}

// What counts is the text of the value: "42" gives 42, while "4.5" or an empty text gives none.
std::optional<qint64> integerOf(const json* value)
{
    bool ok = false;
    const qint64 read = textOf(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(read) : std::nullopt;
}

// An absent amount stays empty instead of becoming zero, so a list entry can tell the two apart.
std::optional<double> amountOf(const json* value)
{
    if (value == nullptr) return std::nullopt;
    return ErpAnswer(*value, ErpAnswerReading::reprints()).real();
}

// Only the JSON true confirms.
bool confirmed(const json* value)
{
    return value != nullptr && ErpAnswer(*value, ErpAnswerReading::reprints()).boolean();
}

// The checks every slip payload passes: a header, no credit note, the requested number and, when
// there is one, the window.
void validate(const json& payload, ReprintKind kind, const QString& number, bool inBundle,
              std::optional<int> window, const Clock& clock)
{
    const json* header = mapOf(field(payload, "header"));
    if (header == nullptr) failReprint(ReprintFailure::invalidPayload);
    // A credit note key may be present as long as its value is null. Any other value refuses the
    // payload, even an empty text.
    for (const char* key : {"creditNoteNo", "creditNoteNumber", "credNoteNumber"}) {
        const json* value = field(*header, key);
        if (value != nullptr && !value->is_null()) failReprint(ReprintFailure::invalidPayload);
    }
    // A lay-by payment inside an invoice bundle was asked for by invoice number, so it is compared
    // by that. Fetched on its own, it is compared by its own number key.
    const QString key = kind == ReprintKind::laybyPayment && inBundle ? QStringLiteral("invoiceNo") : numberKey(kind);
    if (textOf(field(*header, key.toUtf8().constData())) != number) failReprint(ReprintFailure::invalidPayload);
    if (!window) return;
    // A shift is dated by its end, the other kinds by their plain date.
    const char* dateKey = kind == ReprintKind::shiftClose ? "endDateTime" : "date";
    checkWindow(textOf(field(*header, dateKey)), *window, clock);
}

// The comparison is exact and in lower case, so the caller lowers the path first. An unknown path
// gives none, which invoiceJobs treats as an invalid payload.
std::optional<ReprintKind> kindOfPath(const QString& path)
{
    if (path == QLatin1String("/api/print-invoice")) return ReprintKind::invoice;
    if (path == QLatin1String("/api/print-gift-note")) return ReprintKind::giftInvoice;
    if (path == QLatin1String("/api/print-debtor-receipt")) return ReprintKind::debtorPayment;
    if (path == QLatin1String("/api/print-layby-receipt")) return ReprintKind::laybyPayment;
    return std::nullopt;
}

// The format is slip unless the caller says otherwise, and only debtorReceipt does. isCopy makes
// the printer start the print job's name with the "copy" label.
ReprintJob jobOf(ReprintKind kind, json payload, int copies, ReprintFormat format = ReprintFormat::slip)
{
    ReprintJob job;
    job.kind = kind;
    job.payload = std::move(payload);
    job.copies = copies;
    job.format = format;
    job.isCopy = true;
    return job;
}

} // namespace

const QString HttpReprintsGateway::invoiceByNoPath = QStringLiteral("/api/reprints/invoices/by-no");
const QString HttpReprintsGateway::invoiceJobsPath = QStringLiteral("/api/slip-print/build-invoice-jobs-no-cn");
const QString HttpReprintsGateway::shiftClosePayloadPath = QStringLiteral("/api/slip-print/print-shift-close");
const QString HttpReprintsGateway::payoutPayloadPath = QStringLiteral("/api/slip-print/print-pay-out");
const QString HttpReprintsGateway::ibtPayloadPath = QStringLiteral("/api/slip-print/ibt-payload");
const QString HttpReprintsGateway::laybyPaymentPayloadPath = QStringLiteral("/api/reprints/layby-payment/payload");
const QString HttpReprintsGateway::customerSearchPath =
    QStringLiteral("/api/office/debtor-payments/customers/search");
const QString HttpReprintsGateway::recentInvoicesPath = QStringLiteral("/api/reprints/invoices/day");
const QString HttpReprintsGateway::recentShiftsPath = QStringLiteral("/api/reprints/shifts/recent");
const QString HttpReprintsGateway::shiftPayoutsPath = QStringLiteral("/api/reprints/payouts/shift");

QString HttpReprintsGateway::debtorReceiptPath(qint64 customerId, const QString& receiptNo)
{
    // Encoding keeps a slash in the number from adding a path segment: "A/7" goes in as "A%2F7".
    // The encoded text must be the last argument filled in, because a later arg call would take
    // its "%2" for a place marker.
    return QStringLiteral("/api/office/debtor-payments/customers/%1/payments/%2/receipt")
        .arg(customerId)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(receiptNo)));
}

HttpReprintsGateway::HttpReprintsGateway(ErpApiClient erp, const Clock& clock) : erp_(std::move(erp)), clock_(clock) {}

QCoro::Task<QList<ReprintJob>> HttpReprintsGateway::prepare(ReprintRequest request, QString supervisorCode)
{
    // The ERP never saw a card refund a release paid out: its slip lives in the till's journal alone.
    if (request.kind == ReprintKind::paidOutCardRefund) failReprint(ReprintFailure::unavailable);
    // The trimmed number is the one sent and later compared with the answers, so outer blanks in
    // the input cannot cause a mismatch.
    const QString number = request.number.trimmed();
    if (number.isEmpty()) failReprint(ReprintFailure::notFound);
    const QString customerNo = request.customerNo.value_or(QString()).trimmed();
    // Only a debtor payment needs the customer number, because its receipt is found through the
    // customer.
    if (request.kind == ReprintKind::debtorPayment && customerNo.isEmpty()) failReprint(ReprintFailure::notFound);
    const QString code = checkedSupervisorCode(supervisorCode);

    // This must finish before any payload is requested: a refusal throws here, and nothing below
    // runs.
    co_await confirmSupervisor(erp_.client(), code, supervisorFunction(request.kind));

    const int copies = clampedCopies(request.copies);
    switch (request.kind) {
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice: co_return co_await invoiceJobs(request.kind, number, copies);
    case ReprintKind::debtorPayment: co_return co_await debtorReceipt(number, customerNo, copies, request.format);
    // Shift closes, payouts, transfers and lay-by payments arrive here; the card refund was turned
    // away at the top.
    default: co_return co_await slipJob(request.kind, number, copies);
    }
}

QCoro::Task<QList<ReprintJob>> HttpReprintsGateway::slipJob(ReprintKind kind, QString number, int copies)
{
    json body = json::object();
    QString path;
    switch (kind) {
    case ReprintKind::shiftClose: path = shiftClosePayloadPath; break;
    case ReprintKind::payout: path = payoutPayloadPath; break;
    case ReprintKind::ibt: path = ibtPayloadPath; break;
    default: path = laybyPaymentPayloadPath; break;
    }
    // The number is sent under the same key that validate later looks up in the returned header,
    // so the two must stay in step.
    body[numberKey(kind).toStdString()] = number.toStdString();
    body["copies"] = copies;
    body["returnPayload"] = true;
    if (kind == ReprintKind::shiftClose) body["includePaymentBreakdown"] = true;
    const json answer = co_await exchange(erp_.client(), postWith(path, std::move(body)));
    // The slip may come wrapped in "payload" or be the answer itself; both forms are accepted and
    // validated alike.
    const json* inner = mapOf(field(answer, "payload"));
    json payload = inner != nullptr ? *inner : answer;
    // A kind without a window gives none here, and validate then skips the date check.
    validate(payload, kind, number, false, windowDays(kind), clock_);
    co_return QList<ReprintJob>{jobOf(kind, std::move(payload), copies)};
}

QCoro::Task<QList<ReprintJob>> HttpReprintsGateway::invoiceJobs(ReprintKind kind, QString number, int copies)
{
    const json found = co_await exchange(erp_.client(), getWith(invoiceByNoPath, {{QStringLiteral("invoiceNo"), number}}));
    const json* item = mapOf(field(found, "item"));
    if (item == nullptr || textOf(field(*item, "invoiceNo")) != number) failReprint(ReprintFailure::invalidPayload);
    // The date found by the lookup is checked before any job is requested, so an invoice outside
    // the seven days is refused early. Each payload's own header date is checked again below.
    checkWindow(textOf(field(*item, "date")), 7, clock_);

    json body = json::object();
    body["invoiceNo"] = number.toStdString();
    body["copies"] = copies;
    body["printGiftInvoice"] = kind == ReprintKind::giftInvoice;
    body["printDebtorReceipt"] = false;
    const json answer = co_await exchange(erp_.client(), postWith(invoiceJobsPath, std::move(body)));
    const json* jobs = field(answer, "jobs");
    if (jobs == nullptr || !jobs->is_array() || jobs->empty()) failReprint(ReprintFailure::invalidPayload);

    // Every job of the bundle is validated, including kinds that are dropped afterwards, so one
    // bad job fails the whole call.
    QList<ReprintJob> kept;
    for (const json& element : *jobs) {
        if (!element.is_object()) failReprint(ReprintFailure::invalidPayload);
        const auto elementKind = kindOfPath(textOf(field(element, "path")).toLower());
        if (!elementKind) failReprint(ReprintFailure::invalidPayload);
        const QString payloadText = textOf(field(element, "payloadJson"));
        // The payload is JSON held as text inside the JSON answer. With exceptions turned off,
        // malformed text comes back as a discarded value, which the next line refuses.
        json payload = json::parse(payloadText.toStdString(), nullptr, false);
        if (payload.is_discarded() || !payload.is_object()) failReprint(ReprintFailure::invalidPayload);
        validate(payload, *elementKind, number, true, 7, clock_);
        // A bundle may hold more than was asked for: with an invoice and a gift note in it, a gift
        // invoice request keeps the gift note alone.
        if (*elementKind == kind) kept.append(jobOf(kind, std::move(payload), copies));
    }
    if (kept.isEmpty()) failReprint(ReprintFailure::invalidPayload);
    co_return kept;
}

QCoro::Task<QList<ReprintJob>> HttpReprintsGateway::debtorReceipt(QString number, QString customerNo, int copies,
                                                                  ReprintFormat format)
{
    // The receipt's path needs the customer's id, so the customer number is resolved to it first.
    const json found =
        co_await exchange(erp_.client(), getWith(customerSearchPath, {{QStringLiteral("customerNo"), customerNo},
                                                                      {QStringLiteral("includeAllCustomers"),
                                                                       QStringLiteral("true")}}));
    const json* items = field(found, "items");
    if (items == nullptr || !items->is_array()) failReprint(ReprintFailure::invalidPayload);
    // No match means the customer is unknown. More than one leaves open whose receipt is meant, so
    // it is refused instead of taking the first.
    if (items->empty()) failReprint(ReprintFailure::notFound);
    if (items->size() > 1) failReprint(ReprintFailure::invalidPayload);
    const json* customer = mapOf(&items->front());
    if (customer == nullptr) failReprint(ReprintFailure::invalidPayload);
    const auto customerId = integerOf(field(*customer, "id"));
    if (!customerId || *customerId <= 0 || textOf(field(*customer, "customerNo")) != customerNo)
        failReprint(ReprintFailure::invalidPayload);

    const json answer = co_await exchange(erp_.client(), getWith(debtorReceiptPath(*customerId, number)));
    const json* receipt = mapOf(field(answer, "receipt"));
    if (receipt == nullptr) failReprint(ReprintFailure::invalidPayload);
    // The receipt must repeat the number, the customer id and the customer number. A missing id
    // reads as none, which cannot equal the positive id found above. The posting date only has to
    // be readable, as no window is applied to it.
    if (textOf(field(*receipt, "paymentNumber")) != number || integerOf(field(*receipt, "customerId")) != customerId ||
        textOf(field(*receipt, "customerNo")) != customerNo || !readDate(textOf(field(*receipt, "postedAt"))))
        failReprint(ReprintFailure::invalidPayload);
    co_return QList<ReprintJob>{jobOf(ReprintKind::debtorPayment, *receipt, copies, format)};
}

QCoro::Task<QList<ReprintEntry>> HttpReprintsGateway::list(ReprintKind kind, QString shiftNo)
{
    HttpRequest request;
    switch (kind) {
    case ReprintKind::ibt:
    case ReprintKind::debtorPayment:
    case ReprintKind::laybyPayment:
    // These kinds have no list to fetch, so the answer is empty and no request is sent.
    case ReprintKind::paidOutCardRefund: co_return {};
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice: request = getWith(recentInvoicesPath); break;
    case ReprintKind::shiftClose: request = getWith(recentShiftsPath); break;
    case ReprintKind::payout:
        // Payouts are listed per shift; without a shift number there is nothing to ask for.
        if (shiftNo.trimmed().isEmpty()) co_return {};
        request = getWith(shiftPayoutsPath, {{QStringLiteral("shiftNo"), shiftNo.trimmed()}});
        break;
    }
    const json answer = co_await exchange(erp_.client(), std::move(request));
    const json* items = field(answer, "items");
    if (items == nullptr || !items->is_array()) failReprint(ReprintFailure::invalidPayload);
    // An element that is not an object fails the whole list, and this is settled before any entry
    // is built.
    for (const json& element : *items) {
        if (!element.is_object()) failReprint(ReprintFailure::invalidPayload);
    }
    // The value is read without a test, so a kind given a request above must also have a window in
    // windowDays.
    const int days = *windowDays(kind);
    // Read once, so that all entries are measured against the same day even if midnight passes
    // during the loop.
    const QDate today = localToday(clock_);
    const bool shift = kind == ReprintKind::shiftClose;
    const bool payout = kind == ReprintKind::payout;
    QList<ReprintEntry> entries;
    for (const json& element : *items) {
        const QString number = textOf(field(element, shift ? "shiftNo" : payout ? "payOutNo" : "invoiceNo"));
        const auto date = readDate(textOf(field(element, shift ? "endDate" : "date")));
        if (shift) {
            // A shift that is still open has no final close slip to reprint, so it is left out.
            if (!confirmed(field(element, "isClosed"))) continue;
        }
        // Unlike a malformed element, an item without a number, without a readable date or outside
        // the window is skipped and the rest of the list stays usable.
        if (number.isEmpty() || !date || !withinWindow(date->date(), today, days)) continue;
        entries.append(ReprintEntry{number, *date, textOf(field(element, payout ? "reason" : "customerName")),
                                    amountOf(field(element, payout ? "amount" : "totalAt"))});
    }
    co_return entries;
}

} // namespace valtora
