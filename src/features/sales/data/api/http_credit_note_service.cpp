/*
 * Asks the ERP for a credit note by number and turns the reply into a checked value or one of two
 * exceptions. An invalid note means the ERP refused it or its content rules it out; an unavailable
 * one means no usable answer came. lookup() builds on readBalance(), which sends the request and
 * hands the body to readAnswer().
 */
#include "features/sales/data/api/http_credit_note_service.h"

#include "core/support/decimal.h"

#include <optional>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

const QString creditNotePath = QStringLiteral("/api/invoice/credit-note");

// A required member could not be read: the answer is unreadable, so the note is unavailable.
struct UnreadableAnswer {};

// Null gives an empty text, and a value that is not a string gives its JSON text, so the number
// 1024 reads as "1024".
QString anyText(const Json& value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
    if (value.is_null()) return QString();
    return QString::fromStdString(value.dump()).trimmed();
}

// Accepts a JSON integer or a string holding one: " 42 " passes, "4.2" and null do not.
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
    std::optional<Decimal> parsed;
    if (value.is_number()) {
        parsed = Decimal::parseLenient(value.dump());
    } else if (value.is_string()) {
        parsed = Decimal::parseLenient(QString::fromStdString(value.get<std::string>()).trimmed().toStdString());
    }
    if (!parsed) throw UnreadableAnswer{};
    return *parsed;
}

QCoro::Task<HttpResponse> fetch(std::shared_ptr<HttpClient> client, QString number)
{
    HttpRequest request = HttpRequest::get(creditNotePath);
    request.query.addQueryItem(QStringLiteral("credNoteNumber"), number);
    co_return co_await client->send(std::move(request));
}

} // namespace

// A body that is not an object is unavailable, while an object without a true `success` and a
// `creditNote` object is an invalid note. Only the JSON value true counts, not 1 or "true".
ValidatedCreditNote HttpCreditNoteService::readAnswer(const Json& body)
{
    if (!body.is_object()) throw CreditNoteUnavailableException(); // not an answer of the ERP's form
    const auto success = body.find("success");
    const auto note = body.find("creditNote");
    if (success == body.end() || *success != Json(true) || note == body.end() || !note->is_object()) {
        throw InvalidCreditNoteException();
    }
    try {
        const auto member = [&](const char* key) -> const Json& {
            // Static because the lambda returns a reference to it; an absent member thus reads as
            // null, which fails the id, number and amount checks but leaves `used` false.
            static const Json null;
            const auto it = note->find(key);
            return it == note->end() ? null : *it;
        };
        if (!readsAsInteger(member("id"))) throw UnreadableAnswer{};
        ValidatedCreditNote result;
        result.number = anyText(member("credNoteNumber"));
        if (result.number.isEmpty()) throw UnreadableAnswer{};
        result.amount = amountOf(member("amount"));
        result.balance = amountOf(member("balance"));
        result.used = member("used") == Json(true);
        result.invoiceNo = anyText(member("invoiceNo"));
        // This exception passes the handler below, which catches only UnreadableAnswer.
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
        // A failure without a response leaves this empty, which equals neither 400 nor 404 and so
        // ends as unavailable.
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
    // Read outside the try, so the handlers above never see what readAnswer throws.
    co_return readAnswer(response->data);
}

QCoro::Task<ValidatedCreditNote> HttpCreditNoteService::lookup(QString number)
{
    const ValidatedCreditNote note = co_await readBalance(std::move(number));
    // A spent note is refused only here: with a balance of 0, readBalance() still returns it.
    if (note.used || note.balance.signum() <= 0) throw InvalidCreditNoteException();
    co_return note;
}

} // namespace valtora
