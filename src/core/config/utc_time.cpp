/*
 * Converts between zoned ISO-8601 text and UTC times. Parsing has two stages: a regular expression
 * fixes the shape, then QDate, QTime and the offset limits refuse values that cannot exist, such
 * as month 13. Formatting writes three fraction digits, so finer input digits do not survive a
 * round trip.
 */
#include "core/config/utc_time.h"

#include <QRegularExpression>

namespace valtora {

std::optional<QDateTime> parseIsoTimeWithZone(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)"
                       R"((Z|z|[+-]\d{2}(?::?\d{2})?)$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        // Milliseconds are what the clock keeps; finer digits are cut.
        QString fraction = match.captured(7).left(3);
        // Zeros go on the right because the digits are a decimal fraction: ".5" becomes "500", 500
        // ms and not 5.
        while (fraction.size() < 3)
            fraction.append(QLatin1Char('0'));
        milliseconds = fraction.toInt();
    }
    const QTime time(number(4), number(5), match.hasCaptured(6) ? number(6) : 0, milliseconds);
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z" && zone != u"z") {
        const int sign = zone.front() == u'-' ? -1 : 1;
        // Without the colon "+05:30" and "+0530" both read as "0530"; "+05" leaves the minutes at
        // 0.
        const QString digits = zone.mid(1).toString().remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    // Local time is UTC plus the offset, so the offset is taken away: 10:00 at +02:00 subtracts
    // 7200 seconds and gives 08:00.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString formatUtcIso(const QDateTime& time)
{
    // The "Z" is literal text, so the time must be converted to UTC first.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace valtora
