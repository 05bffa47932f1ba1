#pragma once

// How the shift repository reads counters and times from stored rows and writes its own times. The
// rows come from the ERP through synchronisation, so a counter may be stored as a real or as text.

#include "core/database/sqlite.h"
#include "core/support/decimal.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora::shift_row {

// An integer as it is; a real truncated towards zero; text (trimmed) parsed as a number and
// truncated, 0 when it does not parse; anything else, NULL included, 0.
qint64 integer(const sqlite::Value& value);

// integer(), where 0 or less counts as 1: the counter of the next document to number.
qint64 positiveSequence(const sqlite::Value& value);

// A stored time: the text trimmed, its first blank read as "T", parsed as ISO-8601 (without a zone
// it is local time; a zone it carries is kept). Empty, NULL or unparsable text gives none.
std::optional<QDateTime> time(const sqlite::Value& value);

// An amount as stored: an integer or a finite real as it is (a real through its shortest decimal
// text, so 0.1 stays 0.1), text (trimmed) parsed as a decimal number; anything else, NULL and text
// that does not parse included, 0.
Decimal amount(const sqlite::Value& value);

// The local wall-clock time of `instant` as written into shift rows: "yyyy-MM-ddTHH:mm:ss.zzz",
// without a zone.
QString localTimestamp(const QDateTime& instant);

} // namespace valtora::shift_row
