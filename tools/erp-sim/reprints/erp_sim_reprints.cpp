/*
 * Keeps finished slip payloads and short document records in memory and answers reprint requests
 * from them. The put methods fill the containers; the query methods look a document up by number
 * and return a status with a JSON body, which the routes registered at the end turn into HTTP
 * responses. POST requests first pass through a shared body check. The containers are guarded by
 * the store's recursive mutex, shared with the rest of the simulator, while closed shifts are read
 * from the shift object instead of being kept here.
 */
#include "erp_sim_reprints.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../shift/shift_state.h"
#include "../store/erp_sim_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace valtora::erpsim {

namespace {

// The text passed in opens the sentence, so it needs its article and capital: "The payout" gives
// "The payout was not found."
std::pair<int, QJsonObject> missing(const QString& what)
{
    return {404, QJsonObject{{QStringLiteral("success"), false},
                             {QStringLiteral("message"), QStringLiteral("%1 was not found.").arg(what)}}};
}

// Echoes the number of copies asked for, and falls back to 1 when it is missing or not a whole
// JSON number, so "2" sent as text also gives 1. The stored payload goes out unchanged.
std::pair<int, QJsonObject> slipAnswer(const QJsonObject& payload, const QJsonObject& body)
{
    return {200, QJsonObject{{QStringLiteral("success"), true},
                             {QStringLiteral("copies"), body.value(QStringLiteral("copies")).toInt(1)},
                             {QStringLiteral("payload"), payload}}};
}

// Lets a client send a document number as text or as a JSON number: " 31 " and 31 both become
// "31". A missing field or another type becomes an empty text, which then goes through the normal
// lookup.
QString textOf(const QJsonObject& body, const char* key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString().trimmed();
}

ErpSimResponse respond(const std::pair<int, QJsonObject>& answer)
{
    return ErpSimResponse::json(answer.first, answer.second);
}

// Runs the handler only when the body parses as a JSON object, and answers 400 otherwise. The
// handler is called before this returns, so it may capture locals by reference.
ErpSimResponse withBody(const ErpSimRequest& request,
                        const std::function<std::pair<int, QJsonObject>(const QJsonObject&)>& handle)
{
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
    return respond(handle(*body));
}

} // namespace

// Keeps references to the shifts and to their store's mutex, so both must outlive this object.
ErpSimReprints::ErpSimReprints(ErpSimShifts& shifts) : shifts_(shifts), mutex_(shifts.store().mutex) {}

// The number is copied out as the key before the invoice is moved into the map. Putting the same
// number again replaces the earlier invoice together with its jobs.
void ErpSimReprints::putInvoice(ErpSimReprintInvoice invoice)
{
    QMutexLocker lock(&mutex_);
    const QString number = invoice.invoiceNo;
    invoices_[number] = std::move(invoice);
}

// Keyed by payout number alone, so the same number put for another shift replaces the first
// payout.
void ErpSimReprints::putPayout(ErpSimReprintPayout payout)
{
    QMutexLocker lock(&mutex_);
    const QString number = payout.payOutNo;
    payouts_[number] = std::move(payout);
}

// The number must come without outer spaces: requests are trimmed before the lookup, but the key
// is stored as given.
void ErpSimReprints::putIbt(const QString& ibtNo, const QJsonObject& payload)
{
    QMutexLocker lock(&mutex_);
    ibts_.insert(ibtNo, payload);
}

void ErpSimReprints::putLaybyPayment(const QString& paymentNo, const QJsonObject& payload)
{
    QMutexLocker lock(&mutex_);
    laybyPayments_.insert(paymentNo, payload);
}

// Appends without looking for duplicates, so a customer put twice is also found twice by the
// search.
void ErpSimReprints::putCustomer(qint64 id, const QString& customerNo, const QString& name)
{
    QMutexLocker lock(&mutex_);
    customers_.append(QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("customerNo"), customerNo},
                                  {QStringLiteral("name"), name}});
}

// Customer 2 with payment number DPRB000009 is kept under "2/DPRB000009", the same key receipt()
// builds. A receipt with the same pair replaces the earlier one.
void ErpSimReprints::putReceipt(qint64 customerId, const QJsonObject& receipt)
{
    QMutexLocker lock(&mutex_);
    receipts_.insert(QStringLiteral("%1/%2").arg(customerId).arg(receipt.value(QStringLiteral("paymentNumber")).toString()),
                     receipt);
}

// Returns only the summary a user needs to recognise the invoice; the print jobs are fetched
// separately through invoiceJobs().
std::pair<int, QJsonObject> ErpSimReprints::invoiceByNo(const QString& invoiceNo) const
{
    QMutexLocker lock(&mutex_);
    const auto found = invoices_.find(invoiceNo.trimmed());
    if (found == invoices_.end()) return missing(QStringLiteral("The invoice"));
    const ErpSimReprintInvoice& invoice = found->second;
    return {200, QJsonObject{{QStringLiteral("success"), true},
                             {QStringLiteral("item"),
                              QJsonObject{{QStringLiteral("invoiceNo"), invoice.invoiceNo},
                                          {QStringLiteral("date"), invoice.date},
                                          {QStringLiteral("customerName"), invoice.customerName},
                                          {QStringLiteral("totalAt"), invoice.totalAt}}}}};
}

// Replaces any earlier callback. It is later called with the store's lock held; the lock is
// recursive, so the callback may take it again on the same thread.
void ErpSimReprints::setOtherInvoiceJobs(OtherInvoiceJobs other)
{
    QMutexLocker lock(&mutex_);
    otherInvoiceJobs_ = std::move(other);
}

// Builds the list of print jobs for one invoice. Gift notes and debtor receipts are optional
// extras that the request must ask for; jobs with any other path are always included.
std::pair<int, QJsonObject> ErpSimReprints::invoiceJobs(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const auto found = invoices_.find(textOf(body, "invoiceNo"));
    if (found == invoices_.end()) {
        // Invoices put here win; the callback is asked only about unknown numbers. Its answer is
        // passed on with its own status, and an empty optional falls through to the 404.
        if (otherInvoiceJobs_) {
            if (auto other = otherInvoiceJobs_(body)) return *other;
        }
        return missing(QStringLiteral("The invoice"));
    }
    // A missing flag counts as false. Asking for an extra the invoice has no job for is not an
    // error; the list simply lacks it.
    const bool gift = body.value(QStringLiteral("printGiftInvoice")).toBool();
    const bool debtorReceipt = body.value(QStringLiteral("printDebtorReceipt")).toBool();
    QJsonArray jobs;
    for (const auto& [path, payload] : found->second.jobs) {
        if (path == QLatin1String("/api/print-gift-note") && !gift) continue;
        if (path == QLatin1String("/api/print-debtor-receipt") && !debtorReceipt) continue;
        // The payload travels as compact JSON text inside a string, not as a nested object, so the
        // client has to parse it or pass it on as it is.
        jobs.append(QJsonObject{
            {QStringLiteral("path"), path},
            {QStringLiteral("payloadJson"), QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
    }
    return {200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("jobs"), jobs}}};
}

// The shift number plays no part here; the payout number alone selects the slip.
std::pair<int, QJsonObject> ErpSimReprints::payoutPayload(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const auto found = payouts_.find(textOf(body, "payOutNo"));
    if (found == payouts_.end()) return missing(QStringLiteral("The payout"));
    return slipAnswer(found->second.payload, body);
}

std::pair<int, QJsonObject> ErpSimReprints::ibtPayload(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const auto found = ibts_.constFind(textOf(body, "ibtNo"));
    if (found == ibts_.cend()) return missing(QStringLiteral("The transfer"));
    return slipAnswer(*found, body);
}

std::pair<int, QJsonObject> ErpSimReprints::laybyPaymentPayload(const QJsonObject& body) const
{
    QMutexLocker lock(&mutex_);
    const auto found = laybyPayments_.constFind(textOf(body, "paymentNo"));
    if (found == laybyPayments_.cend()) return missing(QStringLiteral("The lay-by payment"));
    return slipAnswer(*found, body);
}

// Matches the whole customer number, not a part of it. When nothing matches, the answer is still
// 200 with an empty list, unlike the document lookups, which answer 404.
std::pair<int, QJsonObject> ErpSimReprints::customerSearch(const QString& customerNo) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    for (const QJsonObject& customer : customers_) {
        if (customer.value(QStringLiteral("customerNo")).toString() == customerNo.trimmed()) items.append(customer);
    }
    return {200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

// The receipt must belong to the customer named: a valid number under another customer's id gives
// 404. The number is compared exactly as passed, without trimming.
std::pair<int, QJsonObject> ErpSimReprints::receipt(qint64 customerId, const QString& receiptNo) const
{
    QMutexLocker lock(&mutex_);
    const auto found = receipts_.constFind(QStringLiteral("%1/%2").arg(customerId).arg(receiptNo));
    if (found == receipts_.cend()) return missing(QStringLiteral("The receipt"));
    return {200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("receipt"), *found}}};
}

// The order is that of the map, ascending by invoice number and not by date, and the list has no
// upper limit.
QJsonObject ErpSimReprints::recentInvoices() const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    for (const auto& [number, invoice] : invoices_) {
        items.append(QJsonObject{{QStringLiteral("invoiceNo"), invoice.invoiceNo},
                                 {QStringLiteral("date"), invoice.date},
                                 {QStringLiteral("customerName"), invoice.customerName},
                                 {QStringLiteral("totalAt"), invoice.totalAt}});
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}};
}

// Takes no lock itself, because it reads none of the containers kept here; the list and its order
// come from closedShifts(). That source holds closed shifts only, hence the fixed isClosed.
QJsonObject ErpSimReprints::recentShifts() const
{
    QJsonArray items;
    for (const auto& [shiftNo, endUtc] : shifts_.closedShifts()) {
        items.append(QJsonObject{{QStringLiteral("shiftNo"), shiftNo},
                                 {QStringLiteral("endDate"), endUtc.toString(Qt::ISODate)},
                                 {QStringLiteral("isClosed"), true}});
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}};
}

// Goes through all payouts, since they are keyed by their own number and not by shift. An unknown
// shift gives an empty list with success, not 404.
QJsonObject ErpSimReprints::shiftPayouts(const QString& shiftNo) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    for (const auto& [number, payout] : payouts_) {
        if (payout.shiftNo != shiftNo.trimmed()) continue;
        items.append(QJsonObject{{QStringLiteral("payOutNo"), payout.payOutNo},
                                 {QStringLiteral("date"), payout.date},
                                 {QStringLiteral("reason"), payout.reason},
                                 {QStringLiteral("amount"), payout.amount}});
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}};
}

// The route handlers capture the reprints by reference, so the object must live as long as the
// simulator can serve requests.
void addReprintEndpoints(ErpSimulator& simulator, ErpSimReprints& reprints)
{
    // Shared by every route below, so none of them is served without a device session.
    const Access guarded = Access::deviceSession;
    // A missing query item arrives as an empty text and goes through the same lookup as any other
    // number.
    simulator.route(Method::Get, routes::reprintInvoiceByNo, guarded, [&reprints](const ErpSimRequest& request) {
        return respond(reprints.invoiceByNo(request.query.queryItemValue(QStringLiteral("invoiceNo"))));
    });
    simulator.route(Method::Post, routes::reprintInvoiceJobs, guarded, [&reprints](const ErpSimRequest& request) {
        return withBody(request, [&reprints](const QJsonObject& body) { return reprints.invoiceJobs(body); });
    });
    simulator.route(Method::Post, routes::reprintPayoutPayload, guarded, [&reprints](const ErpSimRequest& request) {
        return withBody(request, [&reprints](const QJsonObject& body) { return reprints.payoutPayload(body); });
    });
    simulator.route(Method::Post, routes::reprintIbtPayload, guarded, [&reprints](const ErpSimRequest& request) {
        return withBody(request, [&reprints](const QJsonObject& body) { return reprints.ibtPayload(body); });
    });
    simulator.route(Method::Post, routes::reprintLaybyPaymentPayload, guarded,
                    [&reprints](const ErpSimRequest& request) {
                        return withBody(request,
                                        [&reprints](const QJsonObject& body) { return reprints.laybyPaymentPayload(body); });
                    });
    // The debtor search by number is served with the debtor payments' search by text
    // (payments/erp_sim_debtor_payments.h), on the same path.
    simulator.route(Method::Get, routes::reprintDebtorReceipt, guarded, [&reprints](const ErpSimRequest& request) {
        return respond(reprints.receipt(request.pathParameters.value(QStringLiteral("id")).toLongLong(),
                                        request.pathParameters.value(QStringLiteral("receiptNo"))));
    });
    // This list and the two after it have no not-found case: their methods return a bare body, and
    // the status is set to 200 here.
    simulator.route(Method::Get, routes::reprintRecentInvoices, guarded,
                    [&reprints](const ErpSimRequest&) { return ErpSimResponse::json(200, reprints.recentInvoices()); });
    simulator.route(Method::Get, routes::reprintRecentShifts, guarded,
                    [&reprints](const ErpSimRequest&) { return ErpSimResponse::json(200, reprints.recentShifts()); });
    simulator.route(Method::Get, routes::reprintShiftPayouts, guarded, [&reprints](const ErpSimRequest& request) {
        return ErpSimResponse::json(200,
                                    reprints.shiftPayouts(request.query.queryItemValue(QStringLiteral("shiftNo"))));
    });
}

} // namespace valtora::erpsim
