#pragma once

#include "core/config/config_repository.h"
#include "core/database/sqlite.h"

#include <string_view>

namespace valtora {

class SqliteConfigRepository final : public ConfigRepository {
public:
    // Borrows the operational connection; the database handle outlives the repository.
    explicit SqliteConfigRepository(sqlite::Connection& connection) : connection_(connection) {}

    QCoro::Task<std::optional<AppConfig>> load() override;
    QCoro::Task<void> updateAfterRefresh(QDateTime refreshedAt) override;
    QCoro::Task<void> markLastRunAt(QDateTime ranAt) override;

    // How a time column of the row reads: only non-empty text is a time (anything else is empty);
    // text ending in "Z" or "+HH:MM" is read as it is, other text as UTC (its first blank becomes
    // "T" and "Z" is appended), so SQLite's "2024-05-01 10:00:00" is 10:00 UTC. Answers the time in
    // UTC, none when empty, and throws InvalidConfigRowException(column) when the text does not parse.
    static std::optional<QDateTime> readTime(const sqlite::Value& value, std::string_view column);

private:
    sqlite::Connection& connection_;
};

} // namespace valtora
