/*
 * Reads and stamps the config row with id 1 over a borrowed SQLite connection. load() takes its
 * columns through small typed readers, which throw InvalidConfigRowException with the column's
 * name when a column is absent or holds something they do not accept. The two update methods write
 * their time through formatUtcIso(). No method here awaits anything, so the SQL has already run
 * when a call hands back its task.
 */
#include "core/config/sqlite_config_repository.h"

#include "core/config/utc_time.h"
#include "core/database/schema_fingerprint.h"

#include <QRegularExpression>

namespace valtora {

namespace {

// Separates a column absent from the result, refused here, from one that is NULL, which the
// calling reader judges: the required readers throw, optionalInteger() answers none.
const sqlite::Value& column(const sqlite::Row& row, const char* name)
{
    if (!row.has(name)) throw InvalidConfigRowException(name);
    return row[name];
}

std::int64_t requiredInteger(const sqlite::Row& row, const char* name)
{
    const auto& value = column(row, name);
    if (!value.isInteger()) throw InvalidConfigRowException(name);
    return value.integer();
}

QString requiredText(const sqlite::Row& row, const char* name)
{
    const auto& value = column(row, name);
    // Only the type is checked: empty text passes.
    if (value.type() != sqlite::Value::Type::text) throw InvalidConfigRowException(name);
    return QString::fromStdString(value.text());
}

std::optional<std::int64_t> optionalInteger(const sqlite::Row& row, const char* name)
{
    const auto& value = column(row, name);
    if (value.isNull()) return std::nullopt;
    if (value.isInteger()) return value.integer();
    // A cleared registration may be stored as empty text rather than NULL.
    if (value.type() == sqlite::Value::Type::text && QString::fromStdString(value.text()).trimmed().isEmpty()) {
        return std::nullopt;
    }
    // Text is not converted: a branch_id stored as "12" is refused.
    throw InvalidConfigRowException(name);
}

} // namespace

std::optional<QDateTime> SqliteConfigRepository::readTime(const sqlite::Value& value, std::string_view column)
{
    if (value.type() != sqlite::Value::Type::text || value.text().empty()) return std::nullopt;
    // Looks only at the end of the text, so the hyphens of a date are not taken for an offset. The
    // offset needs its colon: "+02:00" matches, "+0200" does not.
    static const QRegularExpression zoned(QStringLiteral(R"((Z|[+-]\d{2}:\d{2})$)"));
    QString text = QString::fromStdString(value.text());
    if (!zoned.match(text).hasMatch()) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0) text[blank] = QLatin1Char('T');
        text.append(QLatin1Char('Z'));
    }
    auto time = parseIsoTimeWithZone(text);
    if (!time) throw InvalidConfigRowException(std::string(column));
    return time;
}

QCoro::Task<std::optional<AppConfig>> SqliteConfigRepository::load()
{
    // With SELECT *, a missing column surfaces as an exception naming it rather than as an SQL
    // error for the whole statement.
    const auto rows = connection_.query("SELECT * FROM config WHERE id = 1");
    if (rows.empty()) co_return std::nullopt;
    const auto& row = rows.front();

    AppConfig config;
    config.companyId = requiredInteger(row, "company_id");
    config.refreshToken = requiredText(row, "refresh_token");
    config.deviceId = requiredText(row, "device_id");
    config.dbName = requiredText(row, "db_name");
    config.dbHost = requiredText(row, "db_host");
    config.dbPort = requiredInteger(row, "db_port");
    config.branchId = optionalInteger(row, "branch_id");
    config.terminalNo = optionalInteger(row, "terminal_no");

    // The times are not carried, but a row whose times do not read is malformed.
    readTime(column(row, "last_run_at"), "last_run_at");
    readTime(column(row, "last_online_check_at"), "last_online_check_at");
    // Required, unlike the two times above: NULL or empty text, for which readTime() answers none,
    // is refused as well.
    for (const char* name : {"created_at", "updated_at"}) {
        if (!readTime(column(row, name), name)) throw InvalidConfigRowException(name);
    }
    co_return config;
}

QCoro::Task<void> SqliteConfigRepository::updateAfterRefresh(QDateTime refreshedAt)
{
    // SQLite counts a matched row even when its values stay the same, so a repeated refresh time
    // still passes the check below.
    const auto changed =
        connection_.execute("UPDATE config SET last_online_check_at = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1",
                            {formatUtcIso(refreshedAt).toStdString()});
    if (changed != 1) throw StateError("The config row was not updated after the session refresh.");
    co_return;
}

QCoro::Task<void> SqliteConfigRepository::markLastRunAt(QDateTime ranAt)
{
    // CURRENT_TIMESTAMP is UTC text without a zone, such as "2024-05-01 10:00:00", the form
    // readTime() completes with "T" and "Z" on the next load.
    connection_.execute("UPDATE config SET last_run_at = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1",
                        {formatUtcIso(ranAt).toStdString()});
    co_return;
}

} // namespace valtora
