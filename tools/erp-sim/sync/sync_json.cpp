/*
 * Converts between JSON and the synchronisation value types. Unusable input gives none or an empty
 * text, not an exception, so the caller decides whether to refuse. The text and identity readers
 * build on wholeNumber, and pageAnswer builds on changeList.
 */
#include "sync_json.h"

#include <cmath>

namespace valtora::erpsim::syncjson {

std::optional<qint64> wholeNumber(const QJsonValue& value, bool acceptText)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), below which a double holds whole
        // numbers exactly. So 5.0 gives 5, while 5.5 and 1e16 give none.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15) {
            return static_cast<qint64>(number);
        }
        return std::nullopt;
    }
    if (acceptText && value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

QString text(const QJsonValue& value)
{
    if (value.isString()) return value.toString();
    if (value.isDouble()) {
        // Whole numbers go first because the double form keeps six significant digits: 12345678
        // would become "1.23457e+07".
        if (const auto number = wholeNumber(value)) return QString::number(*number);
        return QString::number(value.toDouble());
    }
    return {};
}

QJsonValue timeOrNull(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(time->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

std::optional<ErpSimSyncIdentity> bodyIdentity(const QJsonObject& body)
{
    const QJsonValue device = body.value(QStringLiteral("deviceId"));
    // Text is not accepted here, so a branchId sent as "3" makes the identity invalid.
    const auto branch = wholeNumber(body.value(QStringLiteral("branchId")));
    const auto terminal = wholeNumber(body.value(QStringLiteral("terminalId")));
    if (!device.isString() || device.toString().trimmed().isEmpty() || !branch || !terminal || *branch < 1 ||
        *terminal < 1) {
        return std::nullopt;
    }
    return ErpSimSyncIdentity{device.toString(), *branch, *terminal};
}

QJsonArray changeList(const QList<ErpSimSyncRow>& rows)
{
    QJsonArray changes;
    for (const auto& row : rows)
        changes.append(row.toChange());
    return changes;
}

QJsonObject pageAnswer(const ErpSimSyncPage& page)
{
    // Written as text, so a large counter never passes through a JSON double.
    return {{QStringLiteral("nextCursor"), QString::number(page.nextCursor)},
            {QStringLiteral("hasMore"), page.hasMore},
            {QStringLiteral("changes"), changeList(page.rows)}};
}

} // namespace valtora::erpsim::syncjson
