/*
 * Keeps sale session drafts in one encrypted SQLite file that is opened late. Queries, saves,
 * reads and deletes all go through connection(), which refuses a closed object and otherwise opens
 * the file on first use: connect, key, check for the cipher, upgrade the schema, wipe the key. A
 * failure on the way closes the connection but keeps the key, so the next call tries the opening
 * again. Once close() has run the object cannot be reopened, as closed_ is never reset.
 */
#include "core/database/recovery/app_database.h"

#include "core/database/recovery/recovery_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/crypto.h>

#include <stdexcept>

namespace valtora {

std::atomic<int> AppDatabase::openConnections_{0};

namespace {

// Compares UTF-16 units with the ASCII ranges, so digits of other scripts, which QChar::isDigit
// would accept, are refused.
bool isHexKey(const QString& key)
{
    if (key.size() != 64) return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex) return false;
    }
    return true;
}

void requireSqlcipher(sqlite::Connection& db)
{
    const auto rows = db.query("PRAGMA cipher_version");
    if (rows.empty() || rows.front().size() == 0 || rows.front().at(0).isNull()) {
        throw SqlcipherUnavailableException();
    }
}

} // namespace

std::unique_ptr<AppDatabase> AppDatabase::openEncrypted(const QString& file, const QString& key)
{
    if (!isHexKey(key)) throw DatabaseKeyFormatException();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AppDatabase>(new AppDatabase(file, key.toStdString()));
}

AppDatabase::AppDatabase(QString file, std::string key) : file_(std::move(file)), key_(std::move(key)) {}

AppDatabase::~AppDatabase()
{
    closeConnection();
    forgetKey();
}

int AppDatabase::openConnectionCount() noexcept { return openConnections_.load(); }

sqlite::Connection& AppDatabase::connection()
{
    if (closed_) throw RecoveryDatabaseClosedException();
    if (!connection_.isOpen()) openConnection();
    return connection_;
}

void AppDatabase::openConnection()
{
    const QFileInfo info(file_);
    QDir().mkpath(info.absolutePath());
    connection_ = sqlite::Connection::open(QFile::encodeName(info.absoluteFilePath()).toStdString(),
                                           sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
    // Counted only after open() has returned; from here closeConnection() takes it back, also when
    // a later step throws.
    ++openConnections_;
    try {
        // SQLCipher writes its own diagnostics (a wrong key's HMAC failure among them) to stderr
        // unless told not to.
        connection_.exec("PRAGMA cipher_log_level = NONE");
        // SQLCipher needs the key before the first read or write of the database, so this precedes
        // the schema step.
        connection_.keyRawHex(key_);
        requireSqlcipher(connection_);
        // The first read of the file: a key that does not decrypt it fails here.
        recovery::bringToCurrentSchema(connection_);
    } catch (...) {
        closeConnection();
        throw;
    }
    forgetKey();
}

void AppDatabase::closeConnection() noexcept
{
    // Makes repeated calls harmless: close() followed by the destructor lowers the count once.
    if (!connection_.isOpen()) return;
    connection_.close();
    --openConnections_;
}

void AppDatabase::forgetKey() noexcept
{
    // Wipes before clear(), which alone would leave the characters in the buffer; OPENSSL_cleanse
    // is not optimised away as a plain memset may be.
    if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
    key_.clear();
}

QCoro::Task<std::vector<sqlite::Row>> AppDatabase::query(std::string sql, sqlite::Params params)
{
    co_return connection().query(sql, params);
}

QCoro::Task<> AppDatabase::saveSaleSessionDraft(QString sessionJson, QString rowKey, QDateTime time)
{
    if (!time.isValid()) throw std::invalid_argument("The draft time is not valid.");
    // Whole seconds since the epoch, fractions dropped toward the earlier second.
    const qint64 msecs = time.toMSecsSinceEpoch();
    // Integer division truncates toward zero, hence the negative branch: -1 gives -(1000 / 1000) =
    // -1 rather than 0, while an exact -1000 gives -(1999 / 1000) = -1 and stays put.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    connection().execute(R"sql(INSERT INTO sale_session_draft_entries
  (transaction_uuid, schema_version, session_json, updated_at_utc)
VALUES (?, 1, ?, ?)
ON CONFLICT (transaction_uuid) DO UPDATE SET
  schema_version = excluded.schema_version,
  session_json = excluded.session_json,
  updated_at_utc = excluded.updated_at_utc)sql",
                         {rowKey.toStdString(), sessionJson.toStdString(), static_cast<long long>(seconds)});
    co_return;
}

QCoro::Task<std::optional<QString>> AppDatabase::readSaleSessionDraftJson(QString rowKey)
{
    const auto rows = connection().query(
        "SELECT session_json FROM sale_session_draft_entries WHERE transaction_uuid = ?", {rowKey.toStdString()});
    if (rows.empty()) co_return std::nullopt;
    // A row without text answers an empty string, which callers can tell from the nullopt of a
    // missing row.
    co_return QString::fromStdString(rows.front()["session_json"].toText().value_or(std::string()));
}

QCoro::Task<std::optional<SaleSessionDraftEntry>> AppDatabase::readSaleSessionDraftEntry(QString rowKey)
{
    const auto rows = connection().query("SELECT transaction_uuid, schema_version, session_json, updated_at_utc "
                                         "FROM sale_session_draft_entries WHERE transaction_uuid = ?",
                                         {rowKey.toStdString()});
    if (rows.empty()) co_return std::nullopt;
    const auto& row = rows.front();
    SaleSessionDraftEntry entry;
    entry.transactionUuid = QString::fromStdString(row["transaction_uuid"].toText().value_or(std::string()));
    entry.schemaVersion = row["schema_version"].integer();
    entry.sessionJson = QString::fromStdString(row["session_json"].toText().value_or(std::string()));
    entry.updatedAtUtc = QDateTime::fromSecsSinceEpoch(row["updated_at_utc"].integer(), Qt::UTC);
    co_return entry;
}

QCoro::Task<> AppDatabase::deleteSaleSessionDraft(QString rowKey)
{
    connection().execute("DELETE FROM sale_session_draft_entries WHERE transaction_uuid = ?", {rowKey.toStdString()});
    co_return;
}

QCoro::Task<> AppDatabase::close()
{
    // Set first, so connection() throws from here on instead of reopening the file.
    closed_ = true;
    closeConnection();
    forgetKey();
    co_return;
}

} // namespace valtora
