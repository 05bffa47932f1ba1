#pragma once

// The lenient readers of the local transaction repository, over column values and over the values
// of a posted snapshot from the ERP.

#include "core/database/sqlite.h"
#include "core/support/decimal.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace valtora::transactionvalues {

// An integer unchanged, a real cut toward zero, anything else its text parsed as a decimal integer;
// 0 when that fails (null included).
std::int64_t integerOf(const sqlite::Value& value);
// The text without surrounding white space; null gives the empty text.
QString textOf(const sqlite::Value& value);
// On exactly when the integer of the value is 1.
bool switchOf(const sqlite::Value& value);

std::int64_t integerOf(const nlohmann::ordered_json& value);
QString textOf(const nlohmann::ordered_json& value);
// The text parsed as an exact decimal; 0 when it does not parse.
Decimal decimalOf(const nlohmann::ordered_json& value);
// How a value received from the ERP is shown in a failed check: its text, "null" when missing.
QString shownOf(const nlohmann::ordered_json& object, const char* key);

// The value to bind for one snapshot value: a boolean as 1 or 0, an object or a list as its JSON
// text, numbers, text and null unchanged.
sqlite::Value bindableOf(const nlohmann::ordered_json& value);
// An exact decimal bound as an integer when its text has no decimal point, else as a real.
sqlite::Value bindableOf(const Decimal& value);

} // namespace valtora::transactionvalues
