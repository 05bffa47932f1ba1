#include "core/database/recovery/recovery_database_opener.h"

#include "core/support/logging.h"

#include <QDir>
#include <QFile>

#include <array>
#include <exception>

namespace valtora {

namespace {

// SQLite result codes that say the file's content cannot be read with this key: the cipher's
// check failed (NOTADB) or pages are damaged (CORRUPT), or the schema is not the one its version
// claims (ERROR, CONSTRAINT, MISMATCH from an upgrade step). I/O, locking, space and permission
// failures are not among them.
bool isUnreadableContent(const sqlite::Error& e)
{
    switch (e.code()) {
    case 1:  // SQLITE_ERROR
    case 11: // SQLITE_CORRUPT
    case 19: // SQLITE_CONSTRAINT
    case 20: // SQLITE_MISMATCH
    case 26: // SQLITE_NOTADB
        return true;
    default:
        return false;
    }
}

constexpr std::array<const char*, 3> companionSuffixes = {"-journal", "-wal", "-shm"};

// Moves the file and its companions to the first free "unreadable" name; answers that name, or
// an empty text when there was no file at all. Companions go first so that a stale journal or
// WAL never stays beside the new database.
QString moveAside(const QString& file, const QDateTime& now)
{
    QStringList present;
    for (const char* suffix : companionSuffixes) {
        if (QFile::exists(file + QLatin1String(suffix))) present << QLatin1String(suffix);
    }
    const bool mainPresent = QFile::exists(file);
    if (!mainPresent && present.isEmpty()) return {};

    const QString base = unreadableRecoveryFileName(file, now);
    QString target = base;
    auto taken = [](const QString& name) {
        if (QFile::exists(name)) return true;
        for (const char* suffix : companionSuffixes) {
            if (QFile::exists(name + QLatin1String(suffix))) return true;
        }
        return false;
    };
    for (int n = 2; taken(target); ++n) target = base + QLatin1Char('-') + QString::number(n);

    for (const QString& suffix : present) {
        if (!QFile::rename(file + suffix, target + suffix)) throw RecoveryDatabaseMoveAsideException();
    }
    if (mainPresent && !QFile::rename(file, target)) throw RecoveryDatabaseMoveAsideException();
    return target;
}

// Opens the file, forces the key, cipher check and schema upgrade with "SELECT 1", then reads
// every page once: the file holds a few rows, and damage found now is cured now instead of
// failing the sale draft at its next save or at the next start.
QCoro::Task<std::unique_ptr<AppDatabase>> openAndCheck(QString file, QString key)
{
    auto database = AppDatabase::openEncrypted(file, key);
    co_await database->query("SELECT 1");
    const auto check = co_await database->query("PRAGMA quick_check");
    if (check.size() != 1 || check.front().at(0).toText() != std::optional<std::string>("ok")) {
        throw RecoveryDatabaseDamagedException();
    }
    co_return database;
}

} // namespace

QString unreadableRecoveryFileName(const QString& file, const QDateTime& at)
{
    return file + QStringLiteral(".unreadable-") + at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QCoro::Task<std::unique_ptr<AppDatabase>> openRecoveryDatabase(QString folder, DatabaseKeyStore keyStore,
                                                               SecretStore& secrets,
                                                               std::function<QDateTime()> utcNow)
{
    const QString file = QDir(folder).filePath(QString::fromLatin1(recoveryDatabaseFileName));
    const QString key = co_await keyStore.getOrCreate(secrets);

    QString cause;
    try {
        co_return co_await openAndCheck(file, key);
    } catch (const DatabaseKeyFormatException&) {
        // Never made by this terminal (it writes lower-case hex): the entry was damaged or
        // overwritten, and no file can be opened with it.
        cause = QStringLiteral("the stored key is not 64 hexadecimal digits");
    } catch (const RecoveryDatabaseDamagedException& e) {
        cause = QString::fromUtf8(e.what());
    } catch (const sqlite::Error& e) {
        if (!isUnreadableContent(e)) throw;
        cause = QStringLiteral("SQLite error %1/%2: %3").arg(e.code()).arg(e.extendedCode()).arg(QString::fromUtf8(e.what()));
    }
    // The failed database object is gone here, and its connection closed with it.

    const QDateTime now = utcNow ? utcNow() : QDateTime::currentDateTimeUtc();
    const QString aside = moveAside(file, now);
    qCCritical(logging::app).noquote()
        << QStringLiteral("The sales-recovery database could not be opened with the stored key (%1).").arg(cause)
        << (aside.isEmpty() ? QStringLiteral("There was no database file.")
                            : QStringLiteral("It was moved aside to \"%1\".").arg(QDir::toNativeSeparators(aside)))
        << "A new key and a new empty database are made; the draft of an unfinished sale is lost.";

    const QString newKey = co_await keyStore.replace(secrets);
    std::unique_ptr<AppDatabase> fresh = co_await openAndCheck(file, newKey);
    fresh->markStartedAfresh();
    co_return fresh;
}

} // namespace valtora
