#include "core/database/recovery/recovery_database_opener.h"

#include "core/support/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <exception>
#include <optional>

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

QDateTime now(const std::function<QDateTime()>& utcNow)
{
    return utcNow ? utcNow() : QDateTime::currentDateTimeUtc();
}

// What a loss is recorded with: why, where the old file went (empty when there was none to move),
// when, and which journal it was when the operational database named one.
struct Loss {
    QString cause;
    QString aside;
    QDateTime at;
    std::optional<MoneyJournalIdentity> lostJournal;
};

// Writes the lost journal into the database that stands in its place, where it holds the till until
// a supervisor acknowledges it. Should that fail, a file made by this opening goes again (it holds
// nothing yet) and the failure passes on: the next start finds the loss again and records it then,
// rather than opening an empty journal that says nothing of it.
QCoro::Task<std::unique_ptr<AppDatabase>> recordLoss(std::unique_ptr<AppDatabase> database, QString file,
                                                     bool madeNow, Loss loss)
{
    bool recorded = false;
    try {
        co_await database->query("INSERT INTO journal_loss_entries (detected_at_utc_ms, cause, set_aside_file, "
                                 "lost_journal_id) VALUES (?, ?, ?, ?)",
                                 {static_cast<long long>(loss.at.toMSecsSinceEpoch()), loss.cause.toStdString(),
                                  QDir::toNativeSeparators(loss.aside).toStdString(),
                                  loss.lostJournal ? sqlite::Value(loss.lostJournal->id.toStdString())
                                                   : sqlite::Value()});
        recorded = true;
    } catch (...) {
        qCCritical(logging::app) << "The lost money journal could not be recorded in the sales-recovery database.";
    }
    if (recorded) co_return database;
    co_await database->close();
    database.reset();
    if (madeNow) {
        QFile::remove(file);
        for (const char* suffix : companionSuffixes) QFile::remove(file + QLatin1String(suffix));
    }
    throw RecoveryDatabaseLossNotRecordedException();
}

// The journal the database holds; one is made for a database that has none yet (made now, made by
// an opening cut off before this step, or upgraded from before journals had one).
QCoro::Task<MoneyJournalIdentity> journalOf(AppDatabase& database, QDateTime now)
{
    const auto rows = co_await database.query(
        "SELECT journal_id, made_at_utc_ms FROM journal_identity_entries ORDER BY made_at_utc_ms, journal_id LIMIT 1");
    if (!rows.empty()) {
        MoneyJournalIdentity journal{
            QString::fromStdString(rows.front()["journal_id"].toText().value_or(std::string())),
            QDateTime::fromMSecsSinceEpoch(rows.front()["made_at_utc_ms"].toInt64().value_or(0), Qt::UTC)};
        co_return journal;
    }
    MoneyJournalIdentity journal{QUuid::createUuid().toString(QUuid::WithoutBraces), now};
    co_await database.query("INSERT INTO journal_identity_entries (journal_id, made_at_utc_ms) VALUES (?, ?)",
                            {journal.id.toStdString(), static_cast<long long>(now.toMSecsSinceEpoch())});
    co_return journal;
}

QCoro::Task<bool> lossRecordedFor(AppDatabase& database, QString journalId)
{
    const auto rows =
        co_await database.query("SELECT 1 FROM journal_loss_entries WHERE lost_journal_id = ?", {journalId.toStdString()});
    co_return !rows.empty();
}

QString describe(const MoneyJournalIdentity& journal)
{
    return QStringLiteral("%1, made at %2").arg(journal.id, journal.madeAt.toString(Qt::ISODateWithMs));
}

// The database's journal beside the one the operational database recorded: a database that holds
// another journal stands in place of the recorded one, which is lost (its file or its key, or both,
// went). The loss is recorded once; the caller then records the database's journal.
QCoro::Task<OpenedRecoveryDatabase> settleJournal(std::unique_ptr<AppDatabase> database, QString file, bool madeNow,
                                                  std::optional<MoneyJournalIdentity> recorded, QDateTime now)
{
    const MoneyJournalIdentity journal = co_await journalOf(*database, now);
    const bool lost = recorded && recorded->id != journal.id;
    const bool alreadyRecorded = lost && co_await lossRecordedFor(*database, recorded->id);
    if (lost && !alreadyRecorded) {
        const QString cause = QStringLiteral("the money journal the operational database recorded (%1) is not in "
                                             "the sales-recovery database, which holds %2")
                                  .arg(describe(*recorded), describe(journal));
        qCCritical(logging::app).noquote()
            << QStringLiteral("The sales-recovery database at \"%1\" does not hold the terminal's money journal: %2. "
                              "The journal is lost (its database, its key or both), and the till holds until a "
                              "supervisor acknowledges it.")
                   .arg(QDir::toNativeSeparators(file), cause);
        if (madeNow) database->markStartedAfresh();
        database = co_await recordLoss(std::move(database), file, madeNow, Loss{cause, QString(), now, recorded});
    }
    co_return OpenedRecoveryDatabase{std::move(database), journal};
}

} // namespace

QString unreadableRecoveryFileName(const QString& file, const QDateTime& at)
{
    return file + QStringLiteral(".unreadable-") + at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QCoro::Task<OpenedRecoveryDatabase> openRecoveryDatabase(QString folder, DatabaseKeyStore keyStore,
                                                         SecretStore& secrets,
                                                         std::optional<MoneyJournalIdentity> recorded,
                                                         std::function<QDateTime()> utcNow)
{
    const QString file = QDir(folder).filePath(QString::fromLatin1(recoveryDatabaseFileName));
    const DatabaseKey key = co_await keyStore.readOrMake(secrets);
    // A file that is not there, or holds nothing, is made anew by this opening.
    const bool madeAnew = QFileInfo(file).size() == 0;

    QString cause;
    std::unique_ptr<AppDatabase> database;
    try {
        database = co_await openAndCheck(file, key.value);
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
    if (database) {
        // What follows reads and writes an open database: its failures pass on and move no file.
        if (madeAnew && !key.made) {
            // The key was kept and was only ever made together with a database: the journal it
            // opened is gone, and an empty one must not stand for it.
            cause = QStringLiteral("the database file was missing or empty while its key was kept");
            qCCritical(logging::app).noquote()
                << QStringLiteral("The sales-recovery database was made anew (%1); its money journal is lost.")
                       .arg(cause);
            database->markStartedAfresh();
            database =
                co_await recordLoss(std::move(database), file, true, Loss{cause, QString(), now(utcNow), recorded});
        }
        co_return co_await settleJournal(std::move(database), file, madeAnew, recorded, now(utcNow));
    }
    // The failed database object is gone here, and its connection closed with it.

    const QDateTime at = now(utcNow);
    const QString aside = moveAside(file, at);
    qCCritical(logging::app).noquote()
        << QStringLiteral("The sales-recovery database could not be opened with the stored key (%1).").arg(cause)
        << (aside.isEmpty() ? QStringLiteral("There was no database file.")
                            : QStringLiteral("It was moved aside to \"%1\".").arg(QDir::toNativeSeparators(aside)))
        << "A new key and a new empty database are made; the draft of an unfinished sale is lost, and the till "
           "holds until a supervisor acknowledges the lost money journal.";

    const QString newKey = co_await keyStore.replace(secrets);
    std::unique_ptr<AppDatabase> fresh = co_await openAndCheck(file, newKey);
    fresh->markStartedAfresh();
    fresh = co_await recordLoss(std::move(fresh), file, true, Loss{cause, aside, at, recorded});
    co_return co_await settleJournal(std::move(fresh), file, true, recorded, at);
}

} // namespace valtora
