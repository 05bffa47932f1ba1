/*
 * Reads the ERP's readiness answer leniently, so that an absent or wrongly typed flag means not
 * ready instead of an error.
 */
#include "features/sync/domain/sync_readiness.h"

#include "features/sync/domain/sync_json.h"

#include <QTimeZone>

namespace valtora {

namespace {

// "2024-05-01T10:00:00+02:00" gives 08:00 UTC, while the same text without its offset keeps 10:00
// and is taken as UTC.
std::optional<QDateTime> isoTime(const nlohmann::ordered_json& value)
{
    if (value.is_null()) return std::nullopt;
    const QString text = QString::fromStdString(jsonText(value)).trimmed();
    if (text.isEmpty()) return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // A time without zone is a UTC time with the same fields, as everywhere in synchronisation.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeZone(QTimeZone::utc());
    return time.toUTC();
}

} // namespace

SyncReadiness SyncReadiness::fromJson(const nlohmann::ordered_json& json)
{
    SyncReadiness readiness;
    // The type test must come first, because get<bool> throws on a value that is not a boolean.
    readiness.ready = jsonMember(json, "ready").is_boolean() && jsonMember(json, "ready").get<bool>();
    const auto& recent = jsonMember(json, "recentSuccessfulSync");
    readiness.recentSuccessfulSync = recent.is_boolean() && recent.get<bool>();
    readiness.lastSuccessfulSyncAt = isoTime(jsonMember(json, "lastSuccessfulSyncAt"));
    return readiness;
}

} // namespace valtora
