#include "core/database/operational/operational_database.h"

#include "core/database/operational/operational_database_upgrade.h"
#include "core/database/operational/schema_constants.h"
#include "core/database/schema_fingerprint.h"
#include "core/database/wal_checkpointer.h"
#include "core/support/logging.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace valtora {

namespace {

constexpr int requiredTables = 56;
constexpr int requiredIndexes = 248;

void applyConnectionProfile(sqlite::Connection& db)
{
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA busy_timeout = 5000");
    const auto mode = firstValue(db.query("PRAGMA journal_mode = WAL")).toText().value_or(std::string());
    const auto foreignKeys = firstValue(db.query("PRAGMA foreign_keys"));
    const auto busyTimeout = readInt(db, "PRAGMA busy_timeout");
    QString journalMode = QString::fromStdString(mode).toLower();
    if (foreignKeys != sqlite::Value(1) || busyTimeout != 5000 || journalMode != QLatin1String("wal")) {
        throw InvalidOperationalConnectionProfileException();
    }
}

void checkSchema(sqlite::Connection& db, const std::string& fingerprint)
{
    const auto tables =
        readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    const auto indexes = readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                     "AND name NOT LIKE 'sqlite_%'");
    const auto userVersion = readInt(db, "PRAGMA user_version");
    const auto applicationId = readInt(db, "PRAGMA application_id");
    if (fingerprint != schema::currentFingerprint || tables != requiredTables || indexes != requiredIndexes ||
        userVersion != 0 || applicationId != 0) {
        qCWarning(logging::database) << "operational schema refused: fingerprint" << fingerprint.c_str() << "tables"
                                     << tables << "indexes" << indexes << "user_version" << userVersion
                                     << "application_id" << applicationId;
        throw UnsupportedOperationalSchemaException();
    }
}

void checkIntegrity(sqlite::Connection& db)
{
    const auto quick = firstValue(db.query("PRAGMA quick_check")).toText();
    if (quick != std::string("ok")) {
        qCWarning(logging::database) << "operational database failed its quick check";
        throw OperationalDatabaseOpenException();
    }
    if (!db.query("PRAGMA foreign_key_check").empty()) {
        qCWarning(logging::database) << "operational database holds foreign key violations";
        throw OperationalDatabaseOpenException();
    }
}

sqlite::Connection openConnection(const QString& file)
{
    try {
        // Read-write, never create, never URI names: a configured file must already exist. Only
        // the thread that owns the connection uses it (the WAL checkpointer and the integrity
        // checks open their own), so SQLite need not lock it around every call, each column read
        // included.
        return sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::noMutex);
    } catch (const sqlite::Error& e) {
        qCWarning(logging::database) << "operational database open failed:" << e.what();
        throw OperationalDatabaseOpenException();
    }
}

// Runs a step on the open connection: any failure closes it, a failure of the open's own family
// passes on unchanged and any other becomes OperationalDatabaseOpenException.
template <typename Step> void guarded(sqlite::Connection& db, Step step)
{
    try {
        step();
    } catch (const OperationalDatabaseException&) {
        db.close();
        throw;
    } catch (const std::exception& e) {
        qCWarning(logging::database) << "operational database check failed:" << e.what();
        db.close();
        throw OperationalDatabaseOpenException();
    }
}

void prepareAndCheckSchema(sqlite::Connection& db)
{
    applyConnectionProfile(db);
    // A file on the current schema has nothing to upgrade; any other is offered to the upgrade
    // and its schema read again after it.
    std::string fingerprint = schemaFingerprint(db);
    if (fingerprint != schema::currentFingerprint) {
        migrateRecognizedSchema(db);
        fingerprint = schemaFingerprint(db);
    }
    checkSchema(db, fingerprint);
}

// What the checks off the thread found: nothing, or their failure.
struct IntegrityOutcome {
    std::exception_ptr failure;
};

// The integrity checks through a connection of the worker's own, opened and closed on the worker.
// The handle's connection has already put the file in WAL mode, so this one reads the same
// committed state; the checks never write. It opens read-write all the same: on a read-only
// connection SQLite leaves the tables' CHECK constraints out of the schema, and the quick check
// would pass rows that break them.
IntegrityOutcome checkIntegrityOfFile(const std::string& path) noexcept
{
    try {
        auto db = sqlite::Connection::open(path, sqlite::OpenFlag::readWrite | sqlite::OpenFlag::noMutex);
        db.exec("PRAGMA busy_timeout = 5000");
        checkIntegrity(db);
        return {};
    } catch (...) {
        return {std::current_exception()};
    }
}

// Resumed from the event loop once the worker is done, even when it finished at once: the
// watcher delivers its finish as a posted event.
QCoro::Task<IntegrityOutcome> checkIntegrityOffThread(std::string path)
{
    QFutureWatcher<IntegrityOutcome> watcher;
    watcher.setFuture(QtConcurrent::run([path = std::move(path)] { return checkIntegrityOfFile(path); }));
    co_await qCoro(&watcher, &QFutureWatcher<IntegrityOutcome>::finished);
    co_return watcher.result();
}

} // namespace

std::unique_ptr<OperationalDatabase> OperationalDatabase::open(const QString& file)
{
    sqlite::Connection db = openConnection(file);
    guarded(db, [&db] {
        prepareAndCheckSchema(db);
        checkIntegrity(db);
    });
    return adopt(std::move(db), file);
}

QCoro::Task<std::unique_ptr<OperationalDatabase>> OperationalDatabase::openAsync(QString file)
{
    sqlite::Connection db = openConnection(file);
    guarded(db, [&db] { prepareAndCheckSchema(db); });
    const IntegrityOutcome checked = co_await checkIntegrityOffThread(file.toStdString());
    if (checked.failure) guarded(db, [&checked] { std::rethrow_exception(checked.failure); });
    co_return adopt(std::move(db), file);
}

std::unique_ptr<OperationalDatabase> OperationalDatabase::adopt(sqlite::Connection connection, const QString& file)
{
    std::unique_ptr<OperationalDatabase> database(new OperationalDatabase(std::move(connection)));
    // Only a checked file gets a second connection. The checkpointer falls back to SQLite's own
    // checkpoints by itself; nothing about it may fail the open.
    try {
        database->checkpointer_ = std::make_unique<WalCheckpointer>(database->connection_, file.toStdString());
    } catch (const std::exception& e) {
        qCWarning(logging::database) << "WAL checkpoints stay on the committing thread:" << e.what();
    }
    return database;
}

OperationalDatabase::OperationalDatabase(sqlite::Connection connection) : connection_(std::move(connection)) {}

OperationalDatabase::~OperationalDatabase()
{
    close();
}

sqlite::Connection& OperationalDatabase::connection()
{
    if (closed_) throw StateError("The operational database is closed.");
    return connection_;
}

void OperationalDatabase::close() noexcept
{
    if (closed_) return;
    closed_ = true;
    // The worker and its connection go first, so that nothing is left hooked to this connection and,
    // when it is the last one on the file, its close checkpoints and removes the log as before.
    checkpointer_.reset();
    connection_.close();
}

std::unique_ptr<OperationalDatabase> OperationalDatabaseFactory::open() const
{
    const QString path = path_.trimmed();
    if (path.isEmpty()) throw OperationalDatabasePathNotConfiguredException();
    if (!QFileInfo::exists(path)) throw OperationalDatabaseNotFoundException();
    return OperationalDatabase::open(path);
}

QCoro::Task<std::unique_ptr<OperationalDatabase>> OperationalDatabaseFactory::openAsync() const
{
    const QString path = path_.trimmed();
    if (path.isEmpty()) throw OperationalDatabasePathNotConfiguredException();
    if (!QFileInfo::exists(path)) throw OperationalDatabaseNotFoundException();
    co_return co_await OperationalDatabase::openAsync(path);
}

} // namespace valtora
