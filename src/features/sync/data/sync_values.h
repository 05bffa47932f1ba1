#pragma once

// Lenient readers of stored values and the identifier guard, shared by the synchronisation
// store's queue, payload and acknowledgement code.

#include "core/database/sqlite.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valtora::syncsql {

// Checks the name against ^[a-z_][a-z0-9_]*$ and double-quotes it; any other name throws
// SyncArgumentError "Unsafe SQL identifier". Every table and column name that comes from
// configuration or data enters a statement through here.
std::string identifier(std::string_view name);

// An integer unchanged, a real truncated, a text parsed as a decimal integer; else the fallback.
std::int64_t asInt(const sqlite::Value& value, std::int64_t fallback);
// As asInt, but null stays null and text that does not parse is null.
std::optional<std::int64_t> asNullableInt(const sqlite::Value& value);
// A number as floating point, a text parsed as a decimal number; else the fallback.
double asDouble(const sqlite::Value& value, double fallback = 0.0);
// True for a number other than 0 and for the texts 1, true, t, yes, y (trimmed, any case).
bool asBool(const sqlite::Value& value);
// A non-blank text that holds a JSON object, parsed; an empty object otherwise. Text that is not
// JSON at all throws nlohmann's parse error.
nlohmann::ordered_json jsonObject(const sqlite::Value& value);

// The value's text form (numbers in their shortest form, blobs as their bytes); none for null.
std::optional<std::string> textOf(const sqlite::Value& value);
// Null, or a text form that is empty after trimming.
bool isBlank(const sqlite::Value& value);
std::string_view trim(std::string_view text);

// The named column of a row, or null when the row has no such column.
const sqlite::Value& column(const sqlite::Row& row, std::string_view name);

// A column value as the database returns it: integer, real, text or null; a blob as the text
// "\x" followed by two lower-case hexadecimal digits per byte.
nlohmann::ordered_json jsonOf(const sqlite::Value& value);

} // namespace valtora::syncsql
