/*
 * Converts between SQLite column values and the types of the transfer records, for the repository
 * that keeps the local copies. The readers accept any storage type and fall back to a neutral
 * value instead of throwing, so one odd column does not stop a record from loading. The writers
 * store text, which keeps decimals exact where a floating-point column would not.
 */
#include "features/ibt/data/ibt_stored_values.h"

#include "core/config/utc_time.h"
#include "features/ibt/domain/ibt_record.h"

#include <cmath>

namespace valtora::ibt_stored {

std::int64_t integer(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real: {
        const double d = std::trunc(value.real());
        // Written as a negated range so that NaN, which fails every comparison, also gives 0. The
        // limit lies just inside the 64-bit range, where the cast is defined.
        if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
        return static_cast<std::int64_t>(d);
    }
    case sqlite::Value::Type::null:
        return 0;
    // Text is trimmed before parsing: " 42 " gives 42, "4.2" gives 0.
    default: {
        const QString trimmed = text(value);
        bool ok = false;
        const qlonglong parsed = trimmed.toLongLong(&ok);
        return ok ? parsed : 0;
    }
    }
}

Decimal decimal(const sqlite::Value& value)
{
    if (value.isNull()) return Decimal();
    const auto raw = value.toText();
    if (!raw) return Decimal();
    return Decimal::parseLenient(QString::fromStdString(*raw).trimmed().toStdString()).value_or(Decimal());
}

bool boolean(const sqlite::Value& value)
{
    if (value.isInteger()) return value.integer() == 1;
    if (value.type() == sqlite::Value::Type::text) return value.text() == "1";
    // A floating-point 1.0 is not true either.
    return false;
}

QString text(const sqlite::Value& value)
{
    if (value.isNull()) return QString();
    return QString::fromStdString(value.toText().value_or(std::string())).trimmed();
}

QDateTime date(const sqlite::Value& value)
{
    const QString raw = text(value);
    if (const auto zoned = parseIsoTimeWithZone(raw)) return *zoned;
    QDateTime local = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (local.isValid()) return local;
    const QDate day = QDate::fromString(raw, Qt::ISODate);
    if (day.isValid()) return day.startOfDay();
    return unreadableIbtDate();
}

sqlite::Value decimalValue(const Decimal& value)
{
    return sqlite::Value(value.toString());
}

sqlite::Value textValue(const QString& value)
{
    return sqlite::Value(value.toStdString());
}

} // namespace valtora::ibt_stored
