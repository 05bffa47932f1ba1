/*
 * Carries lay-by work to the ERP: finding lay-bys, taking a payment, expiring, refunding and
 * preparing print jobs. Calls that change no money go through read(), where a failure means "go
 * online" or "refused". Payments, expiries and refunds go through send(), where anything short of
 * a clear refusal or a readable acceptance is an unknown outcome. Such an action first checks the
 * command, then gets a supervisor's approval if it needs one, then loads the lay-by afresh, and
 * after sending compares the acknowledgement with that fresh copy.
 */
#include "features/transactions/data/http_layby_payment_gateway.h"

#include "core/api/erp_answer.h"
#include "features/transactions/domain/layby_failures.h"
#include "till/data/erp_supervisor_authoriser.h"
#include "till/pos_functions.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// One set of reading rules for the lay-by answers. The field helpers below reach it through at(),
// so a change here affects them all.
const ErpAnswerReading reading = ErpAnswerReading::laybys();

// Reports an answer that cannot be read. Raised inside acknowledged(), it reaches the caller as an
// unknown outcome instead.
[[noreturn]] void formatFailure(const char* text)
{
    throw LaybyFormatException(QString::fromLatin1(text));
}

// Reports a rule broken on this side or an answer that does not fit the request. It passes through
// acknowledged() unchanged.
[[noreturn]] void refuse(LaybyRefusal refusal)
{
    throw LaybyRejectedException(refusal);
}

// Looks up one key under the lay-by reading. The result may be missing, so the helpers below test
// its pointer before using it.
ErpAnswer at(const Json& object, std::string_view key)
{
    return ErpAnswer(object, reading)[key];
}

QString textOf(const Json& object, std::string_view key)
{
    return at(object, key).text();
}

// For values the caller cannot do without, such as the invoice number that ties an answer to its
// lay-by.
QString requiredText(const Json& object, std::string_view key)
{
    QString value = textOf(object, key);
    if (value.isEmpty()) formatFailure("Required value is missing.");
    return value;
}

// An empty text and an absent one both become "no value", so callers have one case to handle.
std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    QString value = textOf(object, key);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

// Throws when the amount is missing or malformed; it does not fall back to zero, which could be
// taken for a settled balance.
Decimal decimalOf(const Json& object, std::string_view key)
{
    const auto value = at(object, key).decimal();
    if (!value) formatFailure("Expected a decimal.");
    return *value;
}

// Accepts whole numbers above zero, so "17" passes while "0", "-1" and an empty text throw.
qint64 identifierOf(const Json& object, std::string_view key)
{
    bool ok = false;
    const qint64 value = textOf(object, key).toLongLong(&ok);
    if (!ok || value <= 0) formatFailure("Invalid identifier.");
    return value;
}

// A whole number, or none.
std::optional<qint64> wholeNumberOf(const Json& object, std::string_view key)
{
    bool ok = false;
    const qint64 value = textOf(object, key).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Returns a copy, so the result stays usable after the answer it came from is gone.
Json objectOf(const Json& object, std::string_view key)
{
    const Json* value = at(object, key).get();
    if (value == nullptr || !value->is_object()) formatFailure("Expected an object.");
    return *value;
}

// Copies the items out of the answer. A single element that is not an object fails the whole list,
// while an empty array is accepted.
QList<Json> listOf(const Json& object, std::string_view key)
{
    const Json* value = at(object, key).get();
    if (value == nullptr || !value->is_array()) formatFailure("Expected a list.");
    QList<Json> items;
    for (const Json& item : *value) {
        if (!item.is_object()) formatFailure("Expected a list.");
        items.append(item);
    }
    return items;
}

bool flagOf(const Json& object, std::string_view key)
{
    return at(object, key).boolean();
}

// Unlike flagOf(), takes nothing but a JSON true or false. It is used where a lenient guess could
// hide a wrong acknowledgement.
bool strictBooleanOf(const Json& object, std::string_view key)
{
    const Json* value = at(object, key).get();
    if (value == nullptr || !value->is_boolean()) formatFailure("Expected a boolean.");
    return value->get<bool>();
}

// `success` as the JSON false.
bool refused(const Json& answer)
{
    const Json* success = at(answer, "success").get();
    // A missing "success" or one of another type is not a refusal here. read() lets such an answer
    // pass, while send() treats it as unknown.
    return success != nullptr && success->is_boolean() && !success->get<bool>();
}

// Finds some text for any shape of body: "message", else "detail" of an object; nothing for null;
// a string trimmed; anything else as its JSON text, so that [1,2] gives "[1,2]".
QString errorMessage(const Json& body)
{
    if (body.is_object()) {
        const ErpAnswer message = at(body, "message");
        return message.isNull() ? textOf(body, "detail") : message.text();
    }
    if (body.is_null()) return QString();
    if (body.is_string()) return QString::fromStdString(body.get<std::string>()).trimmed();
    return QString::fromStdString(body.dump());
}

QString errorMessage(const HttpFailure& failure)
{
    return failure.response() ? errorMessage(failure.response()->data) : QString();
}

// A read that got no answer: without one, or after a time-out, the ERP is needed online; any other
// status is its refusal.
[[noreturn]] void throwReadFailure(const HttpFailure& failure)
{
    const std::optional<int> status = failure.statusCode();
    // 408 is grouped with no answer because it says nothing about the lay-by itself.
    if (!status || *status == 408) throw LaybyRequiresOnlineException();
    throw LaybyRejectedException(errorMessage(failure), status);
}

// The amount as a JSON number with the decimal's digits.
Json amount(const Decimal& value)
{
    // An amount that toInt64() can give is sent as a JSON integer; one such as 99.95 goes through
    // its text to a double.
    if (const auto whole = value.toInt64()) return *whole;
    return std::stod(value.toString());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Sends JSON null for an empty text, so the key is still present in the body.
Json textOrNull(const QString& text)
{
    return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
}

// The id, number, total and balance have to be readable, or the read fails. The customer fields
// may be absent, and a missing customer id becomes 0.
LaybySummary readSummary(const Json& object)
{
    LaybySummary summary;
    summary.invoiceHeaderId = identifierOf(object, "id");
    summary.invoiceNo = requiredText(object, "invoiceNo");
    summary.customerId = wholeNumberOf(object, "customerId").value_or(0);
    summary.customerNo = textOf(object, "customerNo");
    summary.customerName = textOf(object, "customerName");
    summary.total = decimalOf(object, "totalAt");
    summary.balance = decimalOf(object, "balance");
    summary.status = textOf(object, "status");
    // Any one of the three signs is enough: "void", "voided", or a status that trims to V in
    // either case.
    summary.voided =
        flagOf(object, "void") || flagOf(object, "voided") || summary.status.trimmed().toUpper() == QLatin1String("V");
    return summary;
}

// 19.99 equals its truncation to two places; 19.999 becomes 19.99 and is refused.
bool hasAtMostTwoPlaces(const Decimal& value)
{
    return value == value.truncated(2);
}

bool isFourDigits(const QString& text)
{
    // Callers pass trimmed text, which matters because "$" also matches just before a final line
    // break.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(text).hasMatch();
}

// A money action needs an open shift, one without an end time, that belongs to this very branch
// and terminal. An invalid lay-by id is reported with the same refusal.
void validateContext(qint64 invoiceHeaderId, const TerminalRegistration& terminal, const LocalShift& shift)
{
    if (invoiceHeaderId <= 0 || terminal.branchId <= 0 || terminal.terminalNo <= 0 ||
        shift.shiftNo.trimmed().isEmpty() || shift.endTime || shift.branchId != terminal.branchId ||
        shift.terminalNo != terminal.terminalNo) {
        refuse(LaybyRefusal::shiftRequired);
    }
}

// Checks a tender before any request is made. Tenders that are not cards need only a pay type and
// a positive amount in whole cents.
void validatePayment(const LocalSalePayment& tender)
{
    if (tender.payType.id <= 0 || tender.payType.code.trimmed().isEmpty() || tender.amount <= Decimal() ||
        !hasAtMostTwoPlaces(tender.amount)) {
        refuse(LaybyRefusal::invalidPayment);
    }
    if (!tender.payType.isCard()) return;
    // With evidence from a terminal, the response code has to be "00" and a transaction id
    // present. Without evidence, the typed reference stands in for it and must be four characters
    // long.
    if (tender.cardEvidence) {
        if (tender.cardEvidence->isoResponseCode != QLatin1String("00") ||
            tender.cardEvidence->transactionId.trimmed().isEmpty()) {
            refuse(LaybyRefusal::cardPaymentNotApproved);
        }
    } else if (tender.reference.trimmed().size() != 4) {
        // Only the length counts here, so "12a4" passes; refund() adds the test for digits.
        refuse(LaybyRefusal::manualCardReference);
    }
}

// Refunds may go out only under the codes CA and CC, in either case. The returned reference points
// into the command, so the command has to outlive it.
const LocalPayType& validateRefundType(const LaybyActionCommand& command)
{
    if (!command.payType || command.payType->id <= 0) refuse(LaybyRefusal::refundType);
    const QString code = command.payType->code.trimmed().toUpper();
    if (code != QLatin1String("CA") && code != QLatin1String("CC")) refuse(LaybyRefusal::refundType);
    return *command.payType;
}

// Runs the acknowledgement check of an accepted money request: a refusal passes, anything else
// that goes wrong leaves the outcome unknown.
template <typename Check> auto acknowledged(Check check)
{
    try {
        // This handler has to come before the general one, which would otherwise turn a definite
        // refusal into an unknown outcome.
        return check();
    } catch (const LaybyRejectedException&) {
        throw;
    } catch (...) {
        throw LaybyOutcomeUnknownException();
    }
}

} // namespace

HttpLaybyPaymentGateway::HttpLaybyPaymentGateway(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

// Builds the reference that goes to the ERP and onto the receipt. A card tender with evidence is
// described by that evidence; other tenders use their typed reference.
QString HttpLaybyPaymentGateway::tenderReference(const LocalSalePayment& tender)
{
    if (!tender.payType.isCard() || !tender.cardEvidence) return tender.reference.trimmed();
    const CardPaymentEvidence& evidence = *tender.cardEvidence;
    QStringList parts;
    const auto add = [&parts](const char* label, const QString& value) {
        // Blank parts are left out with their labels. Evidence with rrn 123, transactionId 789 and
        // nothing else gives "RRN:123 TXN:789".
        if (!value.trimmed().isEmpty()) parts.append(QString::fromLatin1(label) + value.trimmed());
    };
    add("RRN:", evidence.rrn);
    add("AUTH:", evidence.authorizationCode);
    add("UTI:", evidence.uti);
    add("TXN:", evidence.transactionId);
    return parts.join(QLatin1Char(' '));
}

// Returns an object that the ERP has not refused. It also serves the POST requests that only
// prepare print data, since repeating those books no money.
QCoro::Task<HttpLaybyPaymentGateway::Json> HttpLaybyPaymentGateway::read(HttpRequest request)
{
    std::optional<HttpResponse> response;
    try {
        response = co_await client_->send(std::move(request));
    } catch (const HttpFailure& failure) {
        throwReadFailure(failure);
    }
    // Moves the body out but leaves the response in place, because its status code is still needed
    // for a refusal below.
    Json answer = std::move(response->data);
    if (!answer.is_object()) formatFailure("Expected an object.");
    if (refused(answer)) throw LaybyRejectedException(errorMessage(answer), response->statusCode);
    co_return answer;
}

// Sends a request that changes the ERP's records. A normal return means that "success" was the
// JSON true; the caller still has to check the other fields inside acknowledged().
QCoro::Task<HttpLaybyPaymentGateway::Json> HttpLaybyPaymentGateway::send(QString path, Json body)
{
    // From here on the request counts as sent: what is neither a refusal nor a readable
    // acceptance may have been applied by the ERP.
    std::optional<HttpResponse> response;
    try {
        response = co_await client_->send(HttpRequest::post(std::move(path), std::move(body)));
    } catch (const HttpFailure& failure) {
        const std::optional<int> status = failure.statusCode();
        // A client error other than 408 is a definite refusal. A time-out, a server error or no
        // status at all leaves open whether the request was applied.
        if (status && *status >= 400 && *status <= 499 && *status != 408) {
            throw LaybyRejectedException(errorMessage(failure), status);
        }
        throw LaybyOutcomeUnknownException();
    } catch (...) {
        throw LaybyOutcomeUnknownException();
    }
    Json answer = std::move(response->data);
    if (!answer.is_object()) throw LaybyOutcomeUnknownException();
    if (refused(answer)) throw LaybyRejectedException(errorMessage(answer), response->statusCode);
    // False has already been thrown as a refusal, so a boolean here can only be true.
    const Json* success = at(answer, "success").get();
    // "No payment acknowledgement returned.": the outcome is unknown.
    if (success == nullptr || !success->is_boolean()) throw LaybyOutcomeUnknownException();
    co_return answer;
}

// Returns the supervisor's name, which refund() may use as its reference; expire() and
// prepareRefund() need only the approval. A failed approval throws, so the code after a call to it
// runs only when approval was given.
QCoro::Task<QString> HttpLaybyPaymentGateway::authorise(QString code)
{
    ErpSupervisor supervisor;
    try {
        supervisor = co_await ErpSupervisorAuthoriser(*client_).identify(std::move(code), PosFunction::laybyAction,
                                                                        ErpSupervisorRules::laybys());
    } catch (const HttpFailure& failure) {
        throwReadFailure(failure);
    } catch (const ErpSupervisorRefusedException& refusal) {
        // The throwing cases do not fall into the next one, since refuse() and formatFailure()
        // never return.
        switch (refusal.reason()) {
        case ErpSupervisorRefusal::blankCode:
            refuse(LaybyRefusal::authoriserCodeRequired);
        case ErpSupervisorRefusal::unnamed:
            refuse(LaybyRefusal::authoriserUnnamed);
        case ErpSupervisorRefusal::unreadableAnswer:
            formatFailure("Expected an object.");
        case ErpSupervisorRefusal::denied:
            // A "success" of false is refused as every read refuses it, with the answer's status.
            throw LaybyRejectedException(refusal.message(), refusal.statusCode());
        case ErpSupervisorRefusal::refused:
            break;
        }
        throw LaybyRejectedException(refusal.message());
    }
    co_return supervisor.name;
}

QCoro::Task<QList<LaybySummary>> HttpLaybyPaymentGateway::searchLaybys(QString query)
{
    // A blank query is sent as it is and not answered locally. The list is limited to unpaid
    // lay-bys by the request, not filtered afterwards.
    HttpRequest request = HttpRequest::get(searchPath);
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("q"), query.trimmed());
    items.addQueryItem(QStringLiteral("unpaidOnly"), QStringLiteral("true"));
    request.query = items;
    const Json answer = co_await read(std::move(request));
    QList<LaybySummary> found;
    for (const Json& item : listOf(answer, "invoices"))
        found.append(readSummary(item));
    co_return found;
}

// Gives the ERP's present view of one lay-by. The actions below call it again just before sending
// and do not rely on an earlier copy.
QCoro::Task<LaybySummary> HttpLaybyPaymentGateway::loadInvoice(qint64 invoiceHeaderId)
{
    if (invoiceHeaderId < 1) refuse(LaybyRefusal::invalidInvoiceId);
    const Json answer = co_await read(HttpRequest::get(invoicePath.arg(invoiceHeaderId)));
    LaybySummary summary = readSummary(objectOf(answer, "invoice"));
    // Guards later steps, which take the balance and invoice number from this summary: an answer
    // about another lay-by would send money to the wrong one.
    if (summary.invoiceHeaderId != invoiceHeaderId) refuse(LaybyRefusal::differentLayby);
    co_return summary;
}

// Lists the payments made on a lay-by. refundableAmount() computes from this list, so an entry
// without a number or with an unreadable amount fails the read and does not distort the sum.
QCoro::Task<QList<PaymentHistoryEntry>> HttpLaybyPaymentGateway::loadHistory(qint64 invoiceHeaderId)
{
    if (invoiceHeaderId < 1) refuse(LaybyRefusal::invalidInvoiceId);
    const Json answer = co_await read(HttpRequest::get(historyPath.arg(invoiceHeaderId)));
    QList<PaymentHistoryEntry> entries;
    for (const Json& item : listOf(answer, "payments")) {
        PaymentHistoryEntry entry;
        entry.paymentNo = requiredText(item, "paymentNo");
        entry.payType = textOf(item, "payType");
        entry.reference = textOf(item, "reference");
        entry.amount = decimalOf(item, "amount");
        entries.append(entry);
    }
    co_return entries;
}

// Takes exactly one tender. The local checks come first and cost no request; then the balance is
// read afresh, and only then is the payment sent.
QCoro::Task<LaybyPaymentResult> HttpLaybyPaymentGateway::postPayment(LaybyPaymentCommand command)
{
    validateContext(command.invoiceHeaderId, command.terminal, command.shift);
    if (command.tenders.size() != 1) refuse(LaybyRefusal::oneTender);
    const LocalSalePayment tender = command.tenders.front();
    validatePayment(tender);
    const LaybySummary layby = co_await loadInvoice(command.invoiceHeaderId);
    // Overpayment is refused against the fresh balance: with 200.00 open, a tender of 200.00
    // passes and 200.01 does not.
    if (!layby.isActive() || tender.amount > layby.balance) refuse(LaybyRefusal::exceedsBalance);

    Json body = Json::object();
    body["invoiceHeaderId"] = layby.invoiceHeaderId;
    body["amount"] = amount(tender.amount);
    body["payTypeId"] = tender.payType.id;
    body["payType"] = utf8(tender.payType.code.trimmed().toUpper());
    body["reference"] = textOrNull(tenderReference(tender));
    body["authoriser"] = utf8(command.employee.loginName);
    body["branchId"] = command.terminal.branchId;
    body["terminalNo"] = command.terminal.terminalNo;
    body["shiftNo"] = utf8(command.shift.shiftNo.trimmed());
    body["currCodeId"] = 1;
    // Repeats the amount, in keeping with the fixed rate of 1 below.
    body["currQty"] = amount(tender.amount);
    body["rate"] = 1;
    const Json answer = co_await send(paymentPath, std::move(body));
    // From here the ERP has accepted the payment, so a field that cannot be read must not look
    // like a failed payment. acknowledged() turns it into an unknown outcome.
    co_return acknowledged([&] {
        LaybyPaymentResult result;
        result.remainingBalance = decimalOf(answer, "remainingBalance");
        result.paymentNo = textOf(answer, "paymentNo");
        result.invoiceNo = requiredText(answer, "invoiceNo");
        result.amountPaid = decimalOf(answer, "amountPaid");
        // Read strictly, because the comparison below depends on it; "confirmed" is read leniently
        // and only passed on.
        result.fullyPaid = strictBooleanOf(answer, "fullyPaid");
        result.confirmed = flagOf(answer, "confirmed");
        // Derived from the total loaded before sending: a total of 1000.00 with 250.00 remaining
        // gives 750.00 paid.
        result.totalPaid = layby.total - result.remainingBalance;
        result.customerName = layby.customerName;
        result.refreshed = true;
        // The answer has to name the same invoice and the exact amount tendered. The remainder may
        // not be negative, the total paid may not be below this payment, and a remainder of zero
        // must be marked as fully paid.
        if (result.invoiceNo != layby.invoiceNo || result.amountPaid != tender.amount ||
            result.remainingBalance < Decimal() || result.totalPaid < result.amountPaid ||
            (result.remainingBalance.isZero() && !result.fullyPaid)) {
            formatFailure("Payment acknowledgement does not match.");
        }
        return result;
    });
}

// Ends a lay-by after a supervisor's approval. The approval comes before the lay-by is loaded, so
// the invoice number sent is as fresh as possible.
QCoro::Task<LaybyActionResult> HttpLaybyPaymentGateway::expire(LaybyActionCommand command)
{
    validateContext(command.invoiceHeaderId, command.terminal, command.shift);
    co_await authorise(command.authorisationCode);
    // Whether the lay-by is still active was checked before the supervisor was asked.
    const LaybySummary layby = co_await loadInvoice(command.invoiceHeaderId);
    Json body = Json::object();
    body["invoiceNo"] = utf8(layby.invoiceNo);
    const Json answer = co_await send(expirePath, std::move(body));
    co_return acknowledged([&] {
        LaybyActionResult result;
        result.invoiceNo = requiredText(answer, "invoiceNo");
        if (result.invoiceNo != layby.invoiceNo) formatFailure("Expiry acknowledgement does not match.");
        return result;
    });
}

// Works out the amount from the payment history each time, so a payment or refund made in the
// meantime is taken into account.
QCoro::Task<Decimal> HttpLaybyPaymentGateway::refundableAmount(qint64 invoiceHeaderId)
{
    const std::optional<Decimal> refundable = laybyRefundableAmount(co_await loadHistory(invoiceHeaderId));
    if (!refundable) refuse(LaybyRefusal::nothingRefundable);
    co_return *refundable;
}

// Takes the command by reference, which a coroutine does not copy. Both callers await it at once,
// while their own command is still alive.
QCoro::Task<LaybySummary> HttpLaybyPaymentGateway::activeForRefund(const LaybyActionCommand& command)
{
    LaybySummary layby = co_await loadInvoice(command.invoiceHeaderId);
    if (!layby.isActive()) refuse(LaybyRefusal::unavailableForRefund);
    co_return layby;
}

// Runs the checks of a refund without making one and returns the amount. refund() later compares a
// card refund with a newly computed amount, so the two have to use the same calculation.
QCoro::Task<Decimal> HttpLaybyPaymentGateway::prepareRefund(LaybyActionCommand command)
{
    validateContext(command.invoiceHeaderId, command.terminal, command.shift);
    validateRefundType(command);
    co_await authorise(command.authorisationCode);
    const LaybySummary layby = co_await activeForRefund(command);
    co_return co_await refundableAmount(layby.invoiceHeaderId);
}

// Makes the refund. The command is checked in full before the supervisor is asked, and the lay-by
// is loaded after approval, so that time spent waiting cannot leave a stale state unnoticed.
QCoro::Task<LaybyActionResult> HttpLaybyPaymentGateway::refund(LaybyActionCommand command)
{
    validateContext(command.invoiceHeaderId, command.terminal, command.shift);
    const LocalPayType payType = validateRefundType(command);
    if (!command.cardRefund) {
        // Without a separate card refund, a card pay type needs a typed reference of exactly four
        // digits.
        if (payType.isCard() && !isFourDigits(command.reference.trimmed())) refuse(LaybyRefusal::refundType);
    } else {
        const LocalSalePayment& tender = *command.cardRefund;
        validatePayment(tender);
        // A refund captured on the terminal has to carry the terminal's evidence. A typed
        // reference is accepted only for the other capture modes.
        if (tender.cardCaptureMode == CardCaptureMode::terminal && !tender.cardEvidence) {
            refuse(LaybyRefusal::cardRefundNotApproved);
        }
        if (payType.isCard() && !tender.cardEvidence && !isFourDigits(tender.reference.trimmed())) {
            refuse(LaybyRefusal::refundType);
        }
    }
    const QString authoriser = co_await authorise(command.authorisationCode);
    const LaybySummary layby = co_await activeForRefund(command);
    // The card refund was made for a certain amount. If the history now gives 300.00 where the
    // card got 350.00, the refund stops before anything is sent. Without a card refund the history
    // is not read at all.
    if (command.cardRefund && command.cardRefund->amount != co_await refundableAmount(layby.invoiceHeaderId)) {
        refuse(LaybyRefusal::refundableChanged);
    }
    QString reference = command.cardRefund ? tenderReference(*command.cardRefund) : command.reference.trimmed();
    // A refund with no reference of its own is traced to the supervisor who approved it, so the
    // ERP does not receive an empty one.
    if (reference.isEmpty()) reference = QStringLiteral("REFUND AUTH:") + authoriser;

    // No amount is sent: the ERP decides what it refunds and says so in its answer.
    Json body = Json::object();
    body["invoiceNo"] = utf8(layby.invoiceNo);
    body["payTypeId"] = payType.id;
    body["payType"] = utf8(payType.code.trimmed().toUpper());
    body["branchId"] = command.terminal.branchId;
    body["terminalNo"] = command.terminal.terminalNo;
    body["shiftNo"] = utf8(command.shift.shiftNo.trimmed());
    body["reference"] = utf8(reference);
    const Json answer = co_await send(refundPath, std::move(body));
    co_return acknowledged([&] {
        LaybyActionResult result;
        result.invoiceNo = requiredText(answer, "invoiceNo");
        // The number is checked before the amount is read, and a mismatch in either leaves the
        // outcome unknown, because the ERP has already accepted the refund.
        if (result.invoiceNo != layby.invoiceNo) formatFailure("Refund acknowledgement does not match.");
        result.refundedAmount = decimalOf(answer, "refundedAmount");
        // Only a card refund has an amount known beforehand. Otherwise the ERP's figure is taken
        // as the result.
        if (command.cardRefund && *result.refundedAmount != command.cardRefund->amount) {
            formatFailure("Refund amount does not match.");
        }
        result.refundPaymentNo = optionalText(answer, "refundPaymentNo");
        return result;
    });
}

// Asks the ERP for the slip of a payment already made and wraps it as one print job. It goes
// through read(), so a failure here does not cast doubt on the payment.
QCoro::Task<QList<ReprintJob>> HttpLaybyPaymentGateway::prepareReceipt(LaybyPaymentCommand command,
                                                                       LaybyPaymentResult result)
{
    Json payment = Json::object();
    // The command may hold no tender; the slip then gets an empty description, a zero amount and a
    // null reference.
    const std::optional<LocalSalePayment> tender =
        command.tenders.isEmpty() ? std::nullopt : std::optional(command.tenders.front());
    payment["description"] = tender ? utf8(tender->payType.description) : std::string();
    payment["amount"] = amount(tender ? tender->amount : Decimal());
    payment["reference"] = textOrNull(tender ? tenderReference(*tender) : QString());

    Json body = Json::object();
    body["invoiceHeaderId"] = command.invoiceHeaderId;
    body["invoiceNo"] = utf8(result.invoiceNo);
    body["paymentNo"] = textOrNull(result.paymentNo);
    body["customerName"] = textOrNull(result.customerName);
    body["amountPaid"] = amount(result.amountPaid);
    body["totalPaid"] = amount(result.totalPaid);
    body["remainingBalance"] = amount(result.remainingBalance);
    body["fullyPaid"] = result.fullyPaid;
    body["branchId"] = command.terminal.branchId;
    body["preferredPrinterContains"] = nullptr;
    body["payments"] = Json::array({payment});
    body["returnPayload"] = true;
    const Json answer = co_await read(HttpRequest::post(receiptPath, std::move(body)));
    const Json payload = objectOf(answer, "payload");
    const Json header = objectOf(payload, "header");
    // Both numbers have to match, since a lay-by can have several payments and the invoice number
    // alone would accept the slip of another one.
    if (textOf(header, "invoiceNo") != result.invoiceNo || textOf(header, "paymentNo") != result.paymentNo) {
        refuse(LaybyRefusal::receiptMismatch);
    }
    ReprintJob job;
    job.kind = ReprintKind::laybyPayment;
    job.payload = payload;
    job.copies = 1;
    job.format = ReprintFormat::slip;
    job.isCopy = false;
    co_return QList<ReprintJob>{job};
}

// Fetches the print jobs of the final invoice. Each job is checked before the list is returned, so
// one bad job means that none is handed over.
QCoro::Task<QList<ReprintJob>> HttpLaybyPaymentGateway::prepareFinalInvoice(QString invoiceNo)
{
    const QString number = invoiceNo.trimmed();
    if (number.isEmpty()) formatFailure("Required value is missing.");
    Json body = Json::object();
    body["invoiceNo"] = utf8(number);
    body["copies"] = 1;
    body["printGiftInvoice"] = false;
    body["printDebtorReceipt"] = false;
    const Json answer = co_await read(HttpRequest::post(finalInvoicePath, std::move(body)));
    QList<ReprintJob> jobs;
    for (const Json& item : listOf(answer, "jobs")) {
        // Only jobs for this print path are accepted, compared without regard to case; the payload
        // is then read as an invoice.
        if (textOf(item, "path").toLower() != QLatin1String("/api/print-invoice")) {
            refuse(LaybyRefusal::unexpectedPrintJob);
        }
        // The payload arrives as text that itself holds JSON. With exceptions turned off, bad text
        // gives a discarded value, which the next line reports as a format failure.
        const Json payload = Json::parse(utf8(textOf(item, "payloadJson")), nullptr, false);
        if (payload.is_discarded()) formatFailure("The print job's payload is not JSON.");
        if (!payload.is_object()) formatFailure("Expected an object.");
        const Json header = objectOf(payload, "header");
        if (textOf(header, "invoiceNo") != number) refuse(LaybyRefusal::finalInvoiceMismatch);
        ReprintJob job;
        job.kind = ReprintKind::invoice;
        job.payload = payload;
        // Keeps the count between 1 and 5: 0 becomes 1, 3 stays 3, 9 becomes 5, and an unreadable
        // count becomes 1.
        job.copies = static_cast<int>(std::clamp<qint64>(wholeNumberOf(item, "copies").value_or(1), 1, 5));
        job.format = ReprintFormat::slip;
        job.isCopy = false;
        jobs.append(job);
    }
    // An empty list of jobs is refused, so a caller cannot mistake "nothing to print" for a
    // printed invoice.
    if (jobs.isEmpty()) refuse(LaybyRefusal::noFinalInvoiceJob);
    co_return jobs;
}

} // namespace valtora
