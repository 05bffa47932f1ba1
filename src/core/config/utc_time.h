#pragma once

// ISO-8601 times as the ERP and the config row carry them.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace valtora {

// Parses "YYYY-MM-DD", "T" (or "t" or one blank), "HH:MM", optional ":SS" with an optional
// fraction, and a zone: "Z" or an offset "+HH:MM", "+HHMM" or "+HH". Text without a zone, or
// that is not such a time, answers none. The result is in UTC.
std::optional<QDateTime> parseIsoTimeWithZone(QStringView text);

// UTC ISO-8601 with milliseconds and a trailing "Z": "2024-05-01T08:00:00.000Z".
QString formatUtcIso(const QDateTime& time);

} // namespace valtora
