#include "features/access/data/sqlite_local_access_repository.h"

#include "core/database/schema_fingerprint.h"
#include "features/access/data/bcrypt_password_check.h"
#include "features/access/domain/local_access_exceptions.h"
#include "features/sync/data/sync_outbox_stamp.h"

#include <QCoro/QCoroFuture>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace valtora {

namespace {

// The seven columns of a registration, from `branch_terminal bt` joined to its branch `b`.
constexpr const char* registrationColumns =
    "bt.id, bt.branch_id, b.branch_name, bt.terminal_no, bt.use_debtor, bt.use_lay_buy, bt.use_refund";

QString textOf(const sqlite::Value& value)
{
    return QString::fromStdString(value.toText().value_or(std::string()));
}

// A switch column is on only when it holds 1; 0, NULL, empty text and any other number are off.
bool isSwitchOn(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer() == 1;
    case sqlite::Value::Type::real:
        return value.real() == 1.0;
    default:
        return false;
    }
}

// The ids and numbers are read strictly: a value of another type is a type error, not a registration
// that silently points at terminal 0.
TerminalRegistration registrationFrom(const sqlite::Row& row)
{
    return TerminalRegistration{.id = row["id"].integer(),
                                .branchId = row["branch_id"].integer(),
                                .branchName = textOf(row["branch_name"]).trimmed(),
                                .terminalNo = row["terminal_no"].integer(),
                                .useDebtor = isSwitchOn(row["use_debtor"]),
                                .useLayBuy = isSwitchOn(row["use_lay_buy"]),
                                .useRefund = isSwitchOn(row["use_refund"])};
}

QString displayNameOf(const sqlite::Row& row, const QString& loginName)
{
    QStringList parts;
    for (const char* column : {"first_name", "middle_name", "surname"}) {
        const QString part = textOf(row[column]).trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return parts.isEmpty() ? loginName : parts.join(u' ');
}

} // namespace

SqliteLocalAccessRepository::SqliteLocalAccessRepository(OperationalDatabase& database, PasswordCheck passwordCheck)
    : database_(database), passwordCheck_(passwordCheck ? passwordCheck : &bcrypt::passwordMatches)
{
}

sqlite::Connection& SqliteLocalAccessRepository::connection()
{
    // Throws once the start-up gate has closed the database.
    return database_.connection();
}

QCoro::Task<std::optional<TerminalRegistration>> SqliteLocalAccessRepository::loadTerminalRegistration()
{
    co_return readTerminalRegistration();
}

QCoro::Task<TerminalRegistration> SqliteLocalAccessRepository::registerTerminal(qint64 branchId, qint64 terminalNo)
{
    co_return recordRegistration(branchId, terminalNo);
}

QCoro::Task<bool> SqliteLocalAccessRepository::hasLocalLoginData(qint64 branchId)
{
    co_return readHasLocalLoginData(branchId);
}

QCoro::Task<LocalEmployee> SqliteLocalAccessRepository::authenticateEmployee(QString loginName, QString password)
{
    Candidate candidate = findCandidate(loginName, password);
    // Only the password bytes, the hash and a plain function go to the worker. Nothing of this
    // repository is touched after the await: it may be gone by then.
    const bool matches =
        co_await QtConcurrent::run(passwordCheck_, std::move(candidate.passwordUtf8), std::move(candidate.storedHash));
    if (!matches) throw InvalidLocalCredentialsException();
    co_return candidate.employee;
}

std::optional<TerminalRegistration> SqliteLocalAccessRepository::readTerminalRegistration()
{
    const auto rows = connection().query(std::string("SELECT ") + registrationColumns + R"sql(
  FROM config c
  JOIN branch_terminal bt
    ON bt.branch_id = c.branch_id AND bt.terminal_no = c.terminal_no AND bt.deleted_at IS NULL
  JOIN branch b ON b.id = bt.branch_id AND b.deleted_at IS NULL
 WHERE c.id = 1
 ORDER BY bt.id
 LIMIT 1)sql");
    if (rows.empty()) return std::nullopt;
    return registrationFrom(rows.front());
}

TerminalRegistration SqliteLocalAccessRepository::recordRegistration(qint64 branchId, qint64 terminalNo)
{
    if (branchId <= 0 || terminalNo <= 0) throw InvalidTerminalRegistrationException();
    sqlite::Connection& db = connection();

    if (db.query("SELECT 1 FROM branch WHERE id = ? AND deleted_at IS NULL LIMIT 1", {branchId}).empty()) {
        throw BranchNotAvailableException();
    }

    // Only a terminal row the ERP already knows (it carries the ERP's identity) can be taken over;
    // a blank identity would upload as a new terminal.
    std::optional<qint64> terminalRowId;
    for (const auto& row : db.query(R"sql(
SELECT id, guid_branch_terminal FROM branch_terminal
 WHERE branch_id = ? AND terminal_no = ? AND deleted_at IS NULL AND guid_branch_terminal IS NOT NULL
 ORDER BY id)sql",
                                    {branchId, terminalNo})) {
        if (!textOf(row["guid_branch_terminal"]).trimmed().isEmpty()) {
            terminalRowId = row["id"].integer();
            break;
        }
    }
    if (!terminalRowId) throw InvalidTerminalRegistrationException();

    return db.immediateTransaction([&] {
        // Nobody is signed in while a terminal is registered, so the change is signed by the
        // application itself. The row goes up to the ERP with the next upload.
        db.execute(R"sql(
UPDATE branch_terminal
   SET activated = 1,
       updated_at = datetime('now', 'localtime'),
       updated_by = 'VALTORA_POS',
       deleted_at = NULL,
       deleted_by = NULL,
       )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?)sql",
                   {*terminalRowId});
        const auto configChanged =
            db.execute("UPDATE config SET branch_id = ?, terminal_no = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1",
                       {branchId, terminalNo});
        if (configChanged != 1) throw StateError("The terminal cannot be registered without a config row.");
        // Read back inside the transaction, so that a failure here undoes the registration too.
        const auto rows = db.query(std::string("SELECT ") + registrationColumns + R"sql(
  FROM branch_terminal bt
  JOIN branch b ON b.id = bt.branch_id AND b.deleted_at IS NULL
 WHERE bt.id = ?)sql",
                                   {*terminalRowId});
        if (rows.empty()) throw InvalidTerminalRegistrationException();
        return registrationFrom(rows.front());
    });
}

bool SqliteLocalAccessRepository::readHasLocalLoginData(qint64 branchId)
{
    if (branchId < 1) return false;
    const auto rows = connection().query(
        "SELECT EXISTS (SELECT 1 FROM employee WHERE branch_id = ? AND enabled = 1 AND deleted_at IS NULL) AS found",
        {branchId});
    return rows.front()["found"].integer() == 1;
}

SqliteLocalAccessRepository::Candidate SqliteLocalAccessRepository::findCandidate(const QString& loginName,
                                                                                  const QString& password)
{
    const QString name = loginName.trimmed();
    if (name.isEmpty() || password.isEmpty()) throw InvalidLocalCredentialsException();

    // Two rows are enough to tell one match from a shared name. The employee's branch is not held
    // against the registered branch: staff may sign in at any terminal their rows reached.
    const auto rows = connection().query(R"sql(
SELECT id, login_name, password, first_name, middle_name, surname, branch_id, administrator
  FROM employee
 WHERE lower(trim(login_name)) = lower(?) AND enabled = 1 AND deleted_at IS NULL
 ORDER BY id
 LIMIT 2)sql",
                                         {name.toStdString()});
    if (rows.size() != 1) throw InvalidLocalCredentialsException();
    const sqlite::Row& row = rows.front();

    // Strict reads: a malformed row is a data fault, reported as such rather than as a refusal.
    const qint64 id = row["id"].integer();
    static_cast<void>(row["branch_id"].integer());
    const QString storedLogin = textOf(row["login_name"]);

    const sqlite::Value& stored = row["password"];
    if (stored.type() != sqlite::Value::Type::text) throw InvalidLocalCredentialsException();
    const QString storedHash = QString::fromStdString(stored.text());
    if (!bcrypt::isSupportedHash(storedHash)) throw InvalidLocalCredentialsException();

    QByteArray passwordUtf8 = password.toUtf8();
    if (passwordUtf8.size() > bcrypt::maxPasswordBytes) throw InvalidLocalCredentialsException();

    return Candidate{
        .employee = LocalEmployee{.id = id, .loginName = storedLogin, .displayName = displayNameOf(row, storedLogin)},
        .storedHash = storedHash.toLatin1(),
        .passwordUtf8 = std::move(passwordUtf8)};
}

} // namespace valtora
