/*
 * Asks the ERP for one credit note and turns its answer into a validated note or one of two
 * exceptions: invalid when the note is refused, unavailable when nothing reliable could be read. A
 * lookup goes through readBalance, which sends the trimmed number and hands the body to
 * readAnswer; lookup then also refuses a note with nothing left to spend. Inside readAnswer an
 * unreadable required member travels as a private exception type and leaves as the unavailable
 * one.
 */
#include "money/data/http_credit_note_service.h"

#include "core/api/erp_answer.h"
#include "core/support/decimal.h"

#include <optional>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

const QString creditNotePath = QStringLiteral("/api/invoice/credit-note");

// A required member could not be read: the answer is unreadable, so the note is unavailable.
struct UnreadableAnswer {};

ErpAnswer answer(const Json& value)
{
    return ErpAnswer(value, ErpAnswerReading::creditNote());
}

QString anyText(const Json& value)
{
    return answer(value).text();
}

// Accepts a JSON integer or a string holding one, so 17 and " 17 " pass while 17.5, "17.5" and ""
// do not.
bool readsAsInteger(const Json& value)
{
    if (value.is_number_integer()) return true;
    if (!value.is_string()) return false;
    bool ok = false;
    QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok;
}

Decimal amountOf(const Json& value)
{
    const std::optional<Decimal> parsed = answer(value).decimal();
    if (!parsed) throw UnreadableAnswer{};
    return *parsed;
}

// Client and number are taken by value, so the coroutine frame keeps both alive while the request
// is suspended.
QCoro::Task<HttpResponse> fetch(std::shared_ptr<HttpClient> client, QString number)
{
    HttpRequest request = HttpRequest::get(creditNotePath);
    request.query.addQueryItem(QStringLiteral("credNoteNumber"), number);
    co_return co_await client->send(std::move(request));
}

} // namespace

ValidatedCreditNote HttpCreditNoteService::readAnswer(const Json& body)
{
    if (!body.is_object()) throw CreditNoteUnavailableException(); // not an answer of the ERP's form
    const ErpAnswer reply(body, ErpAnswerReading::creditNote());
    const Json* note = reply["creditNote"].get();
    if (!reply["success"].boolean() || !reply["creditNote"].isObject()) throw InvalidCreditNoteException();
    try {
        // A missing member reads as JSON null; the static gives the returned reference something
        // that outlives the call.
        const auto member = [&](const char* key) -> const Json& {
            static const Json null;
            const Json* found = ErpAnswer::find(*note, key, ErpAnswerReading::creditNote());
            return found == nullptr ? null : *found;
        };
        // The id is only checked, not kept in the result.
        if (!readsAsInteger(member("id"))) throw UnreadableAnswer{};
        ValidatedCreditNote result;
        result.number = anyText(member("credNoteNumber"));
        if (result.number.isEmpty()) throw UnreadableAnswer{};
        result.amount = amountOf(member("amount"));
        result.balance = amountOf(member("balance"));
        result.used = answer(member("used")).boolean();
        result.invoiceNo = anyText(member("invoiceNo"));
        // This exception is not an UnreadableAnswer, so it passes the handler below unchanged.
        if (result.balance.signum() < 0) throw InvalidCreditNoteException();
        return result;
    } catch (const UnreadableAnswer&) {
        throw CreditNoteUnavailableException();
    }
}

QCoro::Task<ValidatedCreditNote> HttpCreditNoteService::readBalance(QString number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty()) throw InvalidCreditNoteException();
    std::optional<HttpResponse> response;
    std::optional<int> refusedStatus;
    bool unavailable = false;
    try {
        response = co_await fetch(client_.sharedClient(), trimmed);
    } catch (const HttpFailure& failure) {
        // A failure without a response leaves the status empty, which equals neither 400 nor 404
        // and so counts as unavailable.
        const auto status = failure.response() ? std::optional<int>(failure.response()->statusCode) : std::nullopt;
        if (status == 400 || status == 404) {
            refusedStatus = status;
        } else {
            unavailable = true;
        }
    } catch (const std::exception&) {
        unavailable = true;
    }
    if (refusedStatus) throw InvalidCreditNoteException();
    if (unavailable || !response) throw CreditNoteUnavailableException();
    // Called outside the try block, so what readAnswer throws reaches the caller as it is.
    co_return readAnswer(response->data);
}

QCoro::Task<ValidatedCreditNote> HttpCreditNoteService::lookup(QString number)
{
    const ValidatedCreditNote note = co_await readBalance(std::move(number));
    // readBalance has already refused negative balances; this adds used notes and a balance of
    // exactly 0.
    if (note.used || note.balance.signum() <= 0) throw InvalidCreditNoteException();
    co_return note;
}

} // namespace valtora
