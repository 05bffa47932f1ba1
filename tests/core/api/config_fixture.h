#pragma once

// An operational database copied from the schema asset into a temporary folder, with helpers to
// write the config row as a test case needs it.

#include "core/database/sqlite.h"

#include <QTemporaryDir>

#include <map>
#include <string>

namespace valtora::test {

class ConfigDatabase {
public:
    ConfigDatabase();

    sqlite::Connection& connection() { return connection_; }

    // Inserts row 1 with plain valid values, each replaced by the override of its column.
    void insertConfigRow(const std::map<std::string, sqlite::Value>& overrides = {});
    void deleteConfigRow();
    // The value of one column of row 1 (null when there is no row).
    sqlite::Value column(const std::string& name);

    static const char* refreshToken() { return "rt-device-0001-secret"; }

private:
    QTemporaryDir folder_;
    sqlite::Connection connection_;
};

} // namespace valtora::test
