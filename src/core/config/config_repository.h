#pragma once

// The config row (one row, id 1) of the operational database. It is provisioned with the database;
// the terminal never creates or deletes it and writes only its times (and, at terminal
// registration, the branch and terminal number).

#include "core/config/app_config.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>
#include <stdexcept>
#include <string>

namespace valtora {

// A config row column that is missing or of another type; names the column, never its value.
class InvalidConfigRowException final : public std::runtime_error {
public:
    explicit InvalidConfigRowException(const std::string& column)
        : std::runtime_error("Invalid config row column: " + column + ".")
    {
    }
};

class ConfigRepository {
public:
    virtual ~ConfigRepository() = default;

    // The row, or none when there is no row; InvalidConfigRowException when it is malformed.
    virtual QCoro::Task<std::optional<AppConfig>> load() = 0;
    // Records a successful session refresh (last_online_check_at); a state error when the row
    // does not change.
    virtual QCoro::Task<void> updateAfterRefresh(QDateTime refreshedAt) = 0;
    // Records the last completed access check or sign-in (last_run_at); a missing row is not reported.
    virtual QCoro::Task<void> markLastRunAt(QDateTime ranAt) = 0;
};

} // namespace valtora
