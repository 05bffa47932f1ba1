#pragma once

// How the transfer copies read and write their column values: money and quantities as the shortest
// text of the exact decimal, times as UTC ISO-8601 with "Z", booleans as 1 or 0.

#include "core/database/sqlite.h"
#include "core/support/decimal.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace valtora::ibt_stored {

// An integer unchanged, another number truncated toward zero, text parsed as a decimal integer;
// nothing or text that does not parse gives 0.
std::int64_t integer(const sqlite::Value& value);
// Nothing gives 0; anything else parsed as an exact decimal, 0 when it does not parse.
Decimal decimal(const sqlite::Value& value);
// True exactly for the integer 1 or the text "1".
bool boolean(const sqlite::Value& value);
// Nothing gives the empty text; anything else its text, trimmed.
QString text(const sqlite::Value& value);
// ISO-8601 with a zone (UTC) or without one (local time); 1970-01-01T00:00:00 UTC when unreadable.
QDateTime date(const sqlite::Value& value);

// "10.5", "3", "-0.25".
sqlite::Value decimalValue(const Decimal& value);
sqlite::Value textValue(const QString& value);

} // namespace valtora::ibt_stored
