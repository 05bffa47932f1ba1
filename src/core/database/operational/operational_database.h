#pragma once

#include "core/database/sqlite.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace valtora {

class WalCheckpointer;

// The failures of opening the operational database; each carries one fixed message.
class OperationalDatabaseException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

class OperationalDatabasePathNotConfiguredException final : public OperationalDatabaseException {
public:
    OperationalDatabasePathNotConfiguredException()
        : OperationalDatabaseException("OPERATIONAL_DATABASE_PATH must identify the existing shared SQLite file.")
    {
    }
};

class OperationalDatabaseNotFoundException final : public OperationalDatabaseException {
public:
    OperationalDatabaseNotFoundException()
        : OperationalDatabaseException("The configured operational database does not exist.")
    {
    }
};

class OperationalDatabaseOpenException final : public OperationalDatabaseException {
public:
    OperationalDatabaseOpenException() : OperationalDatabaseException("The operational database could not be opened.") {}
};

class InvalidOperationalConnectionProfileException final : public OperationalDatabaseException {
public:
    InvalidOperationalConnectionProfileException()
        : OperationalDatabaseException("The required SQLite connection profile could not be applied.")
    {
    }
};

class UnsupportedOperationalSchemaException final : public OperationalDatabaseException {
public:
    UnsupportedOperationalSchemaException()
        : OperationalDatabaseException("The operational database schema is not supported by this POS.")
    {
    }
};

// The one connection to the operational database. The start-up gate owns it; repositories borrow
// the connection and follow the BEGIN IMMEDIATE habit for every change of more than one row.
class OperationalDatabase {
public:
    // Opens, profiles, upgrades and checks one file; throws an OperationalDatabaseException.
    static std::unique_ptr<OperationalDatabase> open(const QString& file);
    // The same steps and failures, but the integrity checks, which read every page of the file,
    // run on a worker thread through a connection of their own, while the calling
    // thread's event loop goes on (the start-up gate's loading page stays live). The open, the
    // profile, the upgrade and the schema checks, and the handle's one connection, stay on the
    // calling thread; nothing uses that connection until the checks have passed.
    static QCoro::Task<std::unique_ptr<OperationalDatabase>> openAsync(QString file);

    OperationalDatabase(const OperationalDatabase&) = delete;
    OperationalDatabase& operator=(const OperationalDatabase&) = delete;
    ~OperationalDatabase();

    // Throws a state error once the handle is closed.
    sqlite::Connection& connection();
    bool isClosed() const noexcept { return closed_; }
    // Closes the connection once; later calls do nothing.
    void close() noexcept;

private:
    explicit OperationalDatabase(sqlite::Connection connection);
    // The handle of a checked connection, with its WAL checkpointer.
    static std::unique_ptr<OperationalDatabase> adopt(sqlite::Connection connection, const QString& file);

    sqlite::Connection connection_;
    // Runs the WAL checkpoints off the UI thread; stopped before connection_ closes.
    std::unique_ptr<WalCheckpointer> checkpointer_;
    bool closed_ = false;
};

// Turns the resolved path into an open, checked handle.
class OperationalDatabaseFactory {
public:
    explicit OperationalDatabaseFactory(QString path) : path_(std::move(path)) {}
    std::unique_ptr<OperationalDatabase> open() const;
    // open(), with the integrity checks off the calling thread (OperationalDatabase::openAsync).
    QCoro::Task<std::unique_ptr<OperationalDatabase>> openAsync() const;

private:
    QString path_;
};

} // namespace valtora
