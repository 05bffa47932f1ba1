#pragma once

// The lenient reading of the ERP's return answers (the reader's ErpAnswerReading::returns()),
// shared by both return gateways, and the translation of transport failures into return failures.

#include "core/api/http_client.h"
#include "core/api/http_types.h"
#include "core/support/decimal.h"
#include "features/transactions/domain/return_failure_value.h"
#include "till/data/erp_supervisor_authoriser.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>

namespace valtora::returnanswers {

using json = nlohmann::ordered_json;

// The first of the keys present in the object: exactly, else ignoring case; then the next key.
// Null when none matches (or the value is not an object).
const json* read(const json& object, std::initializer_list<const char*> keys);
// The value under the exact key, or null.
const json* exact(const json& object, const char* key);

QString text(const json* value);
std::optional<QString> optionalText(const json* value);
// Integers as they are, other numbers cut, text parsed as a whole number; else 0.
qint64 integer(const json* value);
// The text form parsed as an exact decimal; else 0.
Decimal decimal(const json* value);
// True only for the boolean true or a value whose integer reading is 1; the text "true" is false.
bool flag(const json* value);
std::optional<QDateTime> date(const json* value);
// The elements of an array that are objects, in order.
QList<json> objects(const json* value);
// An answer body: an empty body reads as an empty object.
json bodyOf(const HttpResponse& response);

// The error text of an answer: HTML gives nothing; message, detail and title, then the entries
// of `errors`, one per line.
QString errorMessage(const json& body);

// JSON number of an exact decimal: a whole number when its text has no point, else a double
// parsed from the text.
json number(const Decimal& value);

// The transport failure kind as the return failures name it.
QString failureKindName(HttpFailureKind kind);
// No response (time-outs, connection errors, any failure without an answer).
bool withoutResponse(const HttpFailure& failure);
// Throws the unavailable or refused failure a transport failure stands for.
[[noreturn]] void throwTranslated(const HttpFailure& failure);
// The cause that failure carries when another failure wraps it.
ReturnFailureCause translatedCause(const HttpFailure& failure);

// The ERP's return operations.
inline const QString searchPath = QStringLiteral("/api/native-pos/invoice/search");
inline const QString byNumberPath = QStringLiteral("/api/native-pos/invoice/by-number");
inline const QString& authoriserPath = ErpSupervisorAuthoriser::path;
inline const QString completeSalePath = QStringLiteral("/api/native-pos/invoice/complete-sale");
inline const QString postedPath = QStringLiteral("/api/native-pos/invoice/posted-by-number");

// An answer that breaks a rule: OnlineReturnRejectedException of the InvalidReturnException.
[[noreturn]] void refuse(const QString& field, const QString& expected, const QString& actual);
// The decimal as the ERP takes it: exact when it terminates, else cut at 12 places.
QString decimalText(const Decimal& value);
// A GET of the path with the query items in the given order.
HttpRequest getWith(const QString& path, QList<QPair<QString, QString>> items);

// The invoice a return starts from: the search item whose number and type match, and the
// by-number answer of its returnable lines, whose "header" is an object with the typed number.
struct FoundReturnInvoice {
    json item;
    json answer;
};
// Searches with the query items for the typed number (trimmed, not blank) among invoices of
// `type`, then reads it by number with only its returnable lines. None when nothing matches or
// either answer is 404; a transport failure becomes a return failure (throwTranslated).
QCoro::Task<std::optional<FoundReturnInvoice>> findReturnableInvoice(HttpClient& client, QString typed, QString type,
                                                                     QList<QPair<QString, QString>> searchQuery);

// The supervisor the ERP confirmed for the code (the text before its first comma, trimmed) and
// POS function 5. `nameField` names the employee's name in the failure of an answer without one.
struct ConfirmedAuthoriser {
    qint64 employeeId = 0;
    QString name;
};
QCoro::Task<ConfirmedAuthoriser> confirmReturnAuthoriser(HttpClient& client, QString supervisorCode, QString nameField);

} // namespace valtora::returnanswers
