#pragma once

// How the operations store reads the columns of the rows it selects. Rows come from the ERP through
// synchronisation, so a number may be stored as a real or as text; the readers are lenient where
// that is harmless and strict where a wrong type means a damaged row.

#include "core/database/sqlite.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora::operations_values {

// An integer as it is; a real truncated toward zero; text (trimmed) parsed as an integer or a
// decimal, a decimal truncated toward zero, 0 when it is not a number; NULL and anything else, 0.
qint64 asInt(const sqlite::Value& value);
// NULL: none; anything else: asInt.
std::optional<qint64> nullableInt(const sqlite::Value& value);

// An integer or a real as floating-point; text (trimmed) parsed as a decimal number, 0.0 when it
// is not a finite number; NULL and anything else, 0.0.
double asDouble(const sqlite::Value& value);
// NULL: none; anything else: asDouble.
std::optional<double> nullableDouble(const sqlite::Value& value);

// NULL or blank text: none. Otherwise the value's text, trimmed, its first blank read as "T",
// parsed as an ISO-8601 date or date-time; none when it does not parse. Nothing is converted: a
// text with a zone gives that instant, a text without one gives local time as written.
std::optional<QDateTime> asUtcDate(const sqlite::Value& value);

// A date that the row must have: a StoredOperationsRowException when it is absent or unreadable.
QDateTime requiredDate(const sqlite::Value& value, const char* column);

// A text column: NULL gives none, text gives the text as stored; any other type fails with
// StoredOperationsRowException, since it means a damaged row.
std::optional<QString> optionalText(const sqlite::Value& value, const char* column);
// optionalText, with "" for NULL.
QString text(const sqlite::Value& value, const char* column);

// The local wall-clock time as the store writes it: "yyyy-MM-ddTHH:mm:ss.zzz", without a zone.
QString localTimestamp(const QDateTime& localNow);

} // namespace valtora::operations_values

namespace valtora {

// A row the operations store read cannot be used: a required date is missing or unreadable, or a
// text column holds a number or a blob. Not one of the LocalOperationsException family.
class StoredOperationsRowException final : public std::runtime_error {
public:
    explicit StoredOperationsRowException(const std::string& column)
        : std::runtime_error("The stored value of " + column + " could not be read.")
    {
    }
};

} // namespace valtora
