/*
 * Closes a shift at the ERP and fetches the data of its slip, each with one POST through the
 * shared client, and turns the loosely typed JSON answers into domain values. closeShift() has
 * three outcomes: a closure when the body confirms, none for the failures that unreachable()
 * accepts, and OnlineShiftCloseException for other HTTP failures and unconfirmed answers.
 * loadCloseSlip() gives none for an HTTP failure, a missing confirmation or an incomplete payload.
 * The readers stand a shared null in for whatever is missing, so nested lookups need no checks in
 * between.
 */
#include "features/shift/data/online/http_online_shift_gateway.h"

#include "core/api/api_error.h"
#include "core/api/erp_answer.h"
#include "core/support/logging.h"
#include "features/shift/domain/local_shift_exceptions.h"

#include <QJsonDocument>

#include <algorithm>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// Static, because read() and objectAt() return references that must outlive the call.
const Json& noValue()
{
    static const Json none;
    return none;
}

// The value of the first key that equals `key` ignoring case; none for a missing key or no object.
const Json& read(const Json& object, const char* key)
{
    const Json* found = ErpAnswer::find(object, key, ErpAnswerReading::shiftClose());
    return found == nullptr ? noValue() : *found;
}

// A value of the wrong type becomes the shared null, in which read() finds nothing. A missing
// "summary" thus makes each of its figures take its fallback.
const Json& objectAt(const Json& object, const char* key)
{
    const Json& value = read(object, key);
    return value.is_object() ? value : noValue();
}

QString text(const Json& value)
{
    return ErpAnswer(value, ErpAnswerReading::shiftClose()).text();
}

std::optional<Decimal> number(const Json& value)
{
    return ErpAnswer(value, ErpAnswerReading::shiftClose()).decimal();
}

// An ISO-8601 time; with a zone it becomes UTC, without one it is local time. Year 1 and the like
// are the ERP's "no date".
std::optional<QDateTime> date(const Json& value)
{
    const QDateTime parsed = QDateTime::fromString(text(value), Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    const QDateTime moment = parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toUTC();
    // Checked after the conversion to UTC, so 0001-01-01T00:00:00+02:00, which falls before year 1
    // in UTC, is refused as well.
    if (moment.date().year() < 2) return std::nullopt;
    return moment;
}

// The fallback also replaces a value that is present but cannot be read as a number.
Decimal numberOr(const Json& object, const char* key, const Decimal& fallback)
{
    return number(read(object, key)).value_or(fallback);
}

// Whether a failed request never reached an ERP that could have acted on it.
bool unreachable(const HttpFailure& failure)
{
    switch (failure.kind()) {
    case HttpFailureKind::connectionError:
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return true;
    // Without a known kind, the slightest sign of an HTTP answer (a response, a status code or a
    // status in the normalised error) counts as having reached the ERP.
    case HttpFailureKind::unknown:
        return !failure.response() && !failure.statusCode() &&
               !(failure.normalizedError() && failure.normalizedError()->error().httpStatus());
    // Any other kind counts as reached, which makes closeShift() throw instead of returning none.
    default:
        return false;
    }
}

// Only the JSON true confirms.
bool confirmed(const Json& body)
{
    return ErpAnswer(body, ErpAnswerReading::shiftClose())["success"].boolean();
}

// The payload is printed only when it names the closed shift and carries what the slip shows.
bool slipPayloadHolds(const Json& payload, const QString& shiftNo)
{
    const Json& header = objectAt(payload, "header");
    if (text(read(header, "shiftNo")) != shiftNo.trimmed()) return false;
    if (!date(read(header, "endDateTime"))) return false;
    if (!number(read(objectAt(payload, "sales"), "totalSales"))) return false;
    if (!number(read(objectAt(payload, "generalInfo"), "transactionCount"))) return false;
    const Json& rows = read(payload, "reconciliation");
    // all_of() is true for an empty list, so a payload without rows has to be refused here.
    if (!rows.is_array() || rows.empty()) return false;
    // Only the presence of the figures is tested, not their value: a row with 0 expected and 0
    // counted passes.
    return std::all_of(rows.begin(), rows.end(), [](const Json& row) {
        return row.is_object() && !text(read(row, "label")).isEmpty() && number(read(row, "expected")) &&
               number(read(row, "actual")) && number(read(row, "difference"));
    });
}

Json amount(const Decimal& value)
{
    return value.toDouble();
}

} // namespace

// The arguments are taken by value, so they live in the coroutine while it waits; the counted
// amounts are needed again after the answer as fallbacks.
QCoro::Task<std::optional<ServerShiftClosure>> HttpOnlineShiftGateway::closeShift(ShiftActuals actuals,
                                                                                  LocalShift shift)
{
    // The counted debtor amount is not part of the request; it goes into the closure below
    // unchanged.
    Json request = Json::object();
    request["shiftNo"] = shift.shiftNo.toStdString();
    request["actualCash"] = amount(actuals.cash);
    request["actualCard"] = amount(actuals.card);
    request["actualCheque"] = amount(actuals.cheque);
    request["actualVoucher"] = amount(actuals.voucher);
    request["actualCreditNote"] = amount(actuals.creditNote);
    request["actualEft"] = amount(actuals.eft);
    request["actualPayOut"] = amount(actuals.payout);
    HttpRequest post = HttpRequest::post(QStringLiteral("/api/shift/close"), std::move(request));
    post.receiveTimeout = receiveTimeout_;

    std::optional<HttpResponse> response;
    // Unset when the request succeeded, otherwise whether the ERP was reached. Past the check
    // below, `response` therefore holds a value.
    std::optional<bool> reached;
    try {
        response = co_await client_.send(std::move(post));
    } catch (const HttpFailure& failure) {
        reached = !unreachable(failure);
        qCWarning(logging::app) << "The ERP shift close failed:" << toText(failure.kind());
    }
    if (reached) {
        if (!*reached) co_return std::nullopt;
        throw OnlineShiftCloseException();
    }

    // A body that is no object is replaced by an empty one, which cannot confirm and so ends in
    // the exception. `summary` refers into this local, which has to stay alive until the figures
    // are read.
    const Json body = response->data.is_object() ? response->data : Json::object();
    if (!confirmed(body)) throw OnlineShiftCloseException();

    const Json& summary = objectAt(body, "summary");
    const std::optional<QDateTime> closedAt = date(read(objectAt(body, "shiftCloseInfo"), "enDate"));
    const Decimal zero;
    // The ERP's keys are not always the field names: "payOut" fills payouts and "layBuy" fills
    // layBy.
    ShiftTotals totals{.sales = numberOr(summary, "sales", zero),
                       .vat = numberOr(summary, "vat", zero),
                       .discount = numberOr(summary, "discount", zero),
                       .cash = numberOr(summary, "cash", zero),
                       .card = numberOr(summary, "card", zero),
                       .cheque = numberOr(summary, "cheque", zero),
                       .voucher = numberOr(summary, "voucher", zero),
                       .creditNote = numberOr(summary, "creditNote", zero),
                       .eft = numberOr(summary, "eft", zero),
                       .payouts = numberOr(summary, "payOut", zero),
                       .debtor = numberOr(summary, "debtor", zero),
                       .layBy = numberOr(summary, "layBuy", zero),
                       .returns = numberOr(summary, "returns", zero),
                       .invoiceCount = 0,
                       .actuals = ShiftActuals{.cash = numberOr(summary, "actualCash", actuals.cash),
                                               .card = numberOr(summary, "actualCard", actuals.card),
                                               .cheque = numberOr(summary, "actualCheque", actuals.cheque),
                                               .voucher = numberOr(summary, "actualVoucher", actuals.voucher),
                                               .creditNote =
                                                   numberOr(summary, "actualCreditNote", actuals.creditNote),
                                               .eft = numberOr(summary, "actualEft", actuals.eft),
                                               .payout = numberOr(summary, "actualPayOut", actuals.payout),
                                               .debtor = actuals.debtor},
                       .difference = numberOr(summary, "difference", zero)};
    // A count may come with decimals: 12.0 and 12.7 both give 12. One beyond 64 bits counts as 0.
    if (const auto count = number(read(summary, "invoiceCount"))) {
        totals.invoiceCount = count->truncated(0).toInt64().value_or(0);
    }
    // Without a usable end time the present local time stands in, so the closure has a valid
    // closedAt, which the pending-closes file demands when it reads an entry back.
    co_return ServerShiftClosure{.totals = std::move(totals),
                                 .closedAt = closedAt.value_or(QDateTime::currentDateTime())};
}

// Only an HttpFailure is logged and turned into none; another exception passes on to the caller.
QCoro::Task<std::optional<ServerShiftSlip>> HttpOnlineShiftGateway::loadCloseSlip(QString shiftNo)
{
    Json request = Json::object();
    request["shiftNo"] = shiftNo.toStdString();
    request["copies"] = 1;
    request["includePaymentBreakdown"] = true;
    request["returnPayload"] = true;
    HttpRequest post = HttpRequest::post(QStringLiteral("/api/slip-print/print-shift-close"), std::move(request));
    post.receiveTimeout = receiveTimeout_;

    std::optional<HttpResponse> response;
    try {
        response = co_await client_.send(std::move(post));
    } catch (const HttpFailure& failure) {
        qCWarning(logging::app) << "The ERP shift-close slip could not be fetched:" << toText(failure.kind());
    }
    if (!response) co_return std::nullopt;

    const Json& body = response->data;
    if (!confirmed(body)) co_return std::nullopt;
    const Json& payload = objectAt(body, "payload");
    // Checked before anything is built, so a caller receives either a payload with all the
    // required figures or none.
    if (!slipPayloadHolds(payload, shiftNo)) co_return std::nullopt;

    int copies = 1;
    if (const auto asked = number(read(body, "copies"))) {
        const Decimal whole = asked->truncated(0);
        // The limits are compared as decimals before the conversion, so toInt64() is only
        // dereferenced for 1 to 5, however large the number. 0 gives 1, 2.9 gives 2 and 99 gives
        // 5.
        copies = whole < Decimal::fromInt(1) ? 1 : whole > Decimal::fromInt(5) ? 5 : int(*whole.toInt64());
    }
    // Passes from one JSON library to the other as text. The keys keep the ERP's case here; the
    // slip builder lowers them.
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(payload.dump())).object();
    co_return ServerShiftSlip{.payload = object, .copies = copies};
}

} // namespace valtora
