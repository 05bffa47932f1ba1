#pragma once

#include "core/database/recovery/recovery_database_exceptions.h"
#include "core/database/recovery/sale_session_draft_entry.h"
#include "core/database/sqlite.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valtora {

// The encrypted sales-recovery database: one SQLCipher connection keyed with a raw 256-bit key.
// The file is opened, keyed, checked and brought to the current schema at the first query, not
// when the object is made; the start-up gate forces that with "SELECT 1". The gate owns the
// object; the sale draft store borrows it.
class AppDatabase {
public:
    // Checks the key's form (64 hexadecimal characters, either case) and answers an unopened
    // database; throws DatabaseKeyFormatException before anything touches the file.
    static std::unique_ptr<AppDatabase> openEncrypted(const QString& file, const QString& key);

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;
    ~AppDatabase();

    // Any statement; the first one of the object's life opens the file. A failure of the opening
    // closes the connection again and passes on: sqlite::Error (a key that does not decrypt the
    // file fails here with SQLITE_NOTADB), SqlcipherUnavailableException, or a failed upgrade
    // step, after which the stored version is unchanged. Throws RecoveryDatabaseClosedException
    // after close().
    QCoro::Task<std::vector<sqlite::Row>> query(std::string sql, sqlite::Params params = {});

    // Inserts the row of the key, or replaces all of its columns; the time is stored as whole
    // seconds in UTC. An invalid time throws std::invalid_argument.
    QCoro::Task<> saveSaleSessionDraft(QString sessionJson, QString rowKey, QDateTime time);
    // The row's session_json, or none when there is no row of that key.
    QCoro::Task<std::optional<QString>> readSaleSessionDraftJson(QString rowKey);
    // The whole row, or none.
    QCoro::Task<std::optional<SaleSessionDraftEntry>> readSaleSessionDraftEntry(QString rowKey);
    // Deletes the row of the key; a missing row is no failure.
    QCoro::Task<> deleteSaleSessionDraft(QString rowKey);

    // Closes the file for good; later calls do nothing, later queries fail.
    QCoro::Task<> close();
    bool isClosed() const noexcept { return closed_; }

    // Marks a database made anew in place of one that could not be opened with its key or was lost
    // (its contents, an unfinished sale among them, are gone); take answers true once after that.
    void markStartedAfresh() noexcept { startedAfresh_ = true; }
    bool takeStartedAfresh() noexcept { return std::exchange(startedAfresh_, false); }
    // True once the first query has opened the file and until close().
    bool isConnected() const noexcept { return connection_.isOpen(); }
    const QString& file() const noexcept { return file_; }

    // The number of recovery-database connections open in this process right now, across every
    // AppDatabase object. Always kept, so tests can check that a failure left nothing open.
    static int openConnectionCount() noexcept;

private:
    AppDatabase(QString file, std::string key);
    sqlite::Connection& connection();
    void openConnection();
    void closeConnection() noexcept;
    void forgetKey() noexcept;

    QString file_;
    // Held only until the file is opened (or the object closed), then wiped.
    std::string key_;
    sqlite::Connection connection_;
    bool closed_ = false;
    bool startedAfresh_ = false;

    static std::atomic<int> openConnections_;
};

} // namespace valtora
