#pragma once

// The lenient reading of the ERP's return answers, shared by both return gateways, and the
// translation of transport failures into return failures.

#include "core/api/http_types.h"
#include "core/support/decimal.h"

#include <QDateTime>
#include <QList>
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
// The unavailable or refused failure a transport failure stands for.
std::exception_ptr translated(const HttpFailure& failure);

} // namespace valtora::returnanswers
