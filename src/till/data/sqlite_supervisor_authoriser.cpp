#include "till/data/sqlite_supervisor_authoriser.h"

#include <cmath>
#include <optional>
#include <string>

namespace valtora {

const std::string& SqliteSupervisorAuthoriser::query()
{
    static const std::string sql = R"sql(
SELECT e.id, e.login_name, e.first_name, e.middle_name, e.surname, e.discount
  FROM employee e
 WHERE e.auth_code = ? AND e.enabled = 1 AND e.deleted_at IS NULL
   AND EXISTS (SELECT 1
                 FROM user_function uf
                 JOIN pos_function pf ON pf.id = uf.pos_function_id AND pf.deleted_at IS NULL
                WHERE uf.employee_id = e.id AND uf.pos_function_id = ? AND uf.permission = 1
                  AND uf.deleted_at IS NULL)
 ORDER BY e.id
 LIMIT 2
)sql";
    return sql;
}

namespace {

QString storedText(const sqlite::Value& value)
{
    if (value.isNull()) return QString();
    return QString::fromStdString(value.toText().value_or(std::string()));
}

// A discount limit as stored: a number, or text that reads as one; anything else is no limit at all.
Decimal storedDecimal(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::null:
        return Decimal();
    case sqlite::Value::Type::integer:
        return Decimal::fromInt(value.integer());
    case sqlite::Value::Type::real:
        // Through the shortest text that reads back as the same double; infinities are no limit.
        return std::isfinite(value.real()) ? Decimal::fromDouble(value.real()) : Decimal();
    default:
        return Decimal::parseLenient(storedText(value).trimmed().toStdString()).value_or(Decimal());
    }
}

} // namespace

Supervisor SqliteSupervisorAuthoriser::authorise(const QString& code, int posFunction)
{
    std::optional<sqlite::Statement> prepared;
    return authoriseWith([&]() -> sqlite::Statement& { return prepared.emplace(connection_.prepare(query())); }, code,
                         posFunction);
}

Supervisor SqliteSupervisorAuthoriser::authoriseWith(const std::function<sqlite::Statement&()>& prepared,
                                                     const QString& code, int posFunction)
{
    const QString trimmed = code.trimmed();
    // A blank code never reaches the database, not even to be prepared.
    if (trimmed.isEmpty()) throw SupervisorRefusedException(SupervisorRefusal::blankCode);
    sqlite::Statement& statement = prepared();
    // Reset on every way out, so that a kept statement holds no read open between checks.
    struct Reset {
        sqlite::Statement& statement;
        ~Reset() { statement.reset(); }
    } reset{statement};
    statement.reset();
    statement.clearBindings();
    statement.bindAll({trimmed.toStdString(), posFunction});
    Supervisor found;
    int rows = 0;
    while (statement.step()) {
        if (++rows > 1) continue;
        found.id = statement.column("id").integer();
        found.loginName = storedText(statement.column("login_name"));
        found.firstName = storedText(statement.column("first_name"));
        found.middleName = storedText(statement.column("middle_name"));
        found.surname = storedText(statement.column("surname"));
        found.discountLimit = storedDecimal(statement.column("discount"));
    }
    if (rows == 0) throw SupervisorRefusedException(SupervisorRefusal::noOne);
    if (rows > 1) throw SupervisorRefusedException(SupervisorRefusal::shared);
    return found;
}

} // namespace valtora
