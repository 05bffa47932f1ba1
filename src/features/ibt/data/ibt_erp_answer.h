#pragma once

// How the transfer client reads the ERP's answers: leniently, keys compared without "_" and case
// (the first match in the object's order wins), numbers as numbers or numeric text; the rules are
// the reader's ErpAnswerReading::transfers().

#include "core/api/erp_answer.h"
#include "core/support/decimal.h"
#include "features/ibt/domain/ibt_record.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace valtora::ibt_answer {

using Json = nlohmann::ordered_json;

// An object unchanged; anything else an empty object.
Json object(const Json& value);
// The elements of an array, each read as an object; anything else gives none.
std::vector<Json> objects(const Json& value);
// The value of the first key that matches `key` without "_" and case; null when none or null.
const Json& read(const Json& object, std::string_view key);

// Nothing gives ""; anything else its text form, trimmed (a number gives its decimal text).
QString text(const Json& value);
// An integer as it is; anything else parsed as an exact decimal: whole values give that integer,
// a fraction, text that does not parse or a value beyond 64 bits give 0.
std::int64_t integer(const Json& value);
// The integer reading when it is 1 or more.
std::optional<std::int64_t> optionalInteger(const Json& value);
// Parsed as an exact decimal from its text; nothing or text that does not parse gives 0.
Decimal decimal(const Json& value);
// The JSON true, a number equal to 1 or the text "true" (lower case only).
bool boolean(const Json& value);
// "ean" when not empty, else "intEan".
QString productCode(const Json& product);
// ISO-8601 with a zone (UTC) or without (local time); 1970-01-01T00:00:00 UTC when unreadable.
QDateTime date(const Json& value);

// A transfer from a header object and its detail objects (none for history items).
IbtRecord record(const Json& header, const std::vector<Json>& details = {});

} // namespace valtora::ibt_answer
