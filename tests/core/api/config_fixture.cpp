/*
 * Gives a test its own database file and reads or writes its config row through one connection
 * that stays open as long as the object does.
 */
#include "config_fixture.h"

#include "support/schema_fixture.h"

#include <stdexcept>
#include <vector>

namespace valtora::test {

ConfigDatabase::ConfigDatabase()
{
    if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
    const QString path = copyInto(schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
    connection_ = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
}

void ConfigDatabase::insertConfigRow(const std::map<std::string, sqlite::Value>& overrides)
{
    std::map<std::string, sqlite::Value> values{
        {"id", 1},
        {"company_id", 7},
        {"refresh_token", refreshToken()},
        {"device_id", "device-7f3a"},
        {"db_name", "tenant_db"},
        {"db_host", "db.tenant.internal"},
        {"db_port", 5432},
        {"branch_id", 3},
        {"terminal_no", 2},
    };
    // An override replaces the default of its column, and a name not listed above adds a column:
    // {"branch_id", 9} turns the 3 into 9 and the insert keeps nine columns.
    for (const auto& [name, value] : overrides)
        values[name] = value;
    std::string columns, marks;
    sqlite::Params params;
    // Names, marks and parameters grow in the same pass, so the nth mark binds the nth column's
    // value.
    for (const auto& [name, value] : values) {
        columns += (columns.empty() ? "" : ", ") + sqlite::quoteIdentifier(name);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    connection_.execute("INSERT INTO config (" + columns + ") VALUES (" + marks + ")", params);
}

void ConfigDatabase::deleteConfigRow()
{
    connection_.execute("DELETE FROM config");
}

sqlite::Value ConfigDatabase::column(const std::string& name)
{
    const auto rows = connection_.query("SELECT " + sqlite::quoteIdentifier(name) + " FROM config WHERE id = 1");
    // A missing row gives the same null as a stored NULL.
    return rows.empty() ? sqlite::Value() : rows.front().at(0);
}

} // namespace valtora::test
