#include "recovery_fixture.h"

#include "core/database/recovery/recovery_database_opener.h"
#include "support/doubles/memory_secret_store.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using test::await;

namespace {

const QString entry = QStringLiteral("valtora_pos.sales_recovery.database_key");
const QString fileName = QStringLiteral("valtora_sales_recovery.sqlite");
const QDateTime fixedNow(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
const QString asideName = QStringLiteral("valtora_sales_recovery.sqlite.unreadable-20240305T140709Z");

constexpr int sqliteBusy = 5;
constexpr int sqliteCantOpen = 14;

struct LogLine {
    QtMsgType type;
    QString category;
    QString message;
};

// Collects every log line of the test, so it can say what was logged and that no key was.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }

    static std::vector<LogLine>& lines()
    {
        static std::vector<LogLine> all;
        return all;
    }

    std::vector<LogLine> critical() const
    {
        std::vector<LogLine> out;
        for (const auto& l : lines()) {
            if (l.type == QtCriticalMsg) out.push_back(l);
        }
        return out;
    }

    bool mentions(const QString& text) const
    {
        for (const auto& l : lines()) {
            if (l.message.contains(text, Qt::CaseInsensitive)) return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        lines().push_back({type, QString::fromLatin1(context.category ? context.category : ""), message});
    }

    QtMessageHandler previous_ = nullptr;
};

DatabaseKeyStore keyStore() { return DatabaseKeyStore(QString::fromLatin1(recoveryKeyNamespace)); }

std::unique_ptr<AppDatabase> open(const QTemporaryDir& dir, MemorySecretStore& secrets)
{
    return await(openRecoveryDatabase(dir.path(), keyStore(), secrets, std::nullopt, [] { return fixedNow; }))
        .database;
}

// The opening as the start-up gate calls it, with the journal the operational database recorded.
OpenedRecoveryDatabase openRecorded(const QTemporaryDir& dir, MemorySecretStore& secrets,
                                    std::optional<MoneyJournalIdentity> recorded)
{
    return await(openRecoveryDatabase(dir.path(), keyStore(), secrets, std::move(recorded), [] { return fixedNow; }));
}

// A database at the current version with one draft, made with the given key.
void makeDatabaseWithDraft(const QString& file, const QString& key)
{
    auto db = AppDatabase::openEncrypted(file, key);
    await(db->saveSaleSessionDraft(QStringLiteral("{\"unfinished\":true}"), QStringLiteral("local-sales:1:S1"),
                                   QDateTime::currentDateTimeUtc()));
    await(db->close());
}

QStringList filesIn(const QTemporaryDir& dir)
{
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    return files;
}

bool isLowerHexKey(const std::optional<QString>& key)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return key && form.match(*key).hasMatch();
}

// The lost journals the database records, as "detected at ms|cause|set-aside file|acknowledged by".
QStringList lossesIn(const QString& file, const QString& key)
{
    auto raw = test::openKeyed(file, key);
    QStringList out;
    for (const auto& row : raw.query("SELECT detected_at_utc_ms, cause, set_aside_file, acknowledged_by "
                                     "FROM journal_loss_entries ORDER BY loss_id")) {
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row.at(0).integer())
                   .arg(QString::fromStdString(row.at(1).toText().value_or("")),
                        QString::fromStdString(row.at(2).toText().value_or("")),
                        row.at(3).isNull() ? QStringLiteral("-") : QString::fromStdString(*row.at(3).toText()));
    }
    return out;
}

// The journals the database records as lost, by the id the operational database knew them by
// ("-" for a loss found without it), oldest first.
QStringList lostJournalIdsIn(const QString& file, const QString& key)
{
    auto raw = test::openKeyed(file, key);
    QStringList out;
    for (const auto& row : raw.query("SELECT lost_journal_id FROM journal_loss_entries ORDER BY loss_id"))
        out << (row.at(0).isNull() ? QStringLiteral("-") : QString::fromStdString(row.at(0).text()));
    return out;
}

enum class Damage {
    wrongKey,       // the entry holds another valid key
    lostKey,        // the entry is gone; a new key is made for the old file
    nonHexKey,      // the entry holds 64 characters that are not all hexadecimal
    garbageFile,    // the file is not a database at all
    truncatedFile,  // the file ends inside its first page
    damagedPage,    // one byte of the last page is changed; the key still opens the file
    schemaMismatch, // decrypts, but its tables are not those of its version
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestRecoveryDatabaseOpener : public QObject {
    Q_OBJECT

private slots:
    void init() { baseline_ = AppDatabase::openConnectionCount(); }
    void cleanup() { QCOMPARE(AppDatabase::openConnectionCount(), baseline_); }

    void firstStartMakesTheKeyAndTheDatabase()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        LogCapture log;
        auto db = open(dir, secrets);
        QVERIFY(db->isConnected());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_ + 1);
        QVERIFY(isLowerHexKey(secrets.peek(entry)));
        QCOMPARE(filesIn(dir), QStringList{fileName});
        QVERIFY(log.critical().empty());

        auto raw = test::openKeyed(dir.filePath(fileName), *secrets.peek(entry));
        QCOMPARE(test::userVersion(raw), 11);
        QCOMPARE(test::tableNames(raw).size(), 16);
        QCOMPARE(lossesIn(dir.filePath(fileName), *secrets.peek(entry)), QStringList());
    }

    void laterStartsReuseTheKeyAndFindTheDraft()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        {
            auto db = open(dir, secrets);
            await(db->saveSaleSessionDraft(QStringLiteral("{\"n\":1}"), QStringLiteral("local-sales:1:S1"),
                                           QDateTime::currentDateTimeUtc()));
        }
        const auto key = secrets.peek(entry);
        LogCapture log;
        auto db = open(dir, secrets);
        QCOMPARE(secrets.peek(entry), key);
        QCOMPARE(secrets.writeCount(), 1);
        QVERIFY(!db->takeStartedAfresh());
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))),
                 std::optional<QString>(QStringLiteral("{\"n\":1}")));
        QVERIFY(log.critical().empty());
        QCOMPARE(filesIn(dir), QStringList{fileName});
        QCOMPARE(lossesIn(dir.filePath(fileName), *key), QStringList());
    }

    // The key is only ever made together with a database: a database gone from beside its kept key
    // is a lost journal, never an empty one, even though the new file opens.
    void databaseMadeAnewBesideAKeptKeyRecordsTheLostJournal_data()
    {
        QTest::addColumn<bool>("emptyFile");
        QTest::newRow("file missing") << false;
        QTest::newRow("file empty") << true;
    }

    void databaseMadeAnewBesideAKeptKeyRecordsTheLostJournal()
    {
        QFETCH(bool, emptyFile);
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        secrets.put(entry, test::keyA);
        if (emptyFile) test::writeFile(file, QByteArray());

        LogCapture log;
        auto db = open(dir, secrets);
        QVERIFY(db->isConnected());
        QVERIFY(db->takeStartedAfresh()); // the sale screen says an unfinished sale was lost
        QCOMPARE(secrets.peek(entry), std::optional<QString>(test::keyA));
        QCOMPARE(filesIn(dir), QStringList{fileName});
        await(db->close());
        QCOMPARE(lossesIn(file, test::keyA),
                 QStringList{QStringLiteral("%1|the database file was missing or empty while its key was kept||-")
                                 .arg(fixedNow.toMSecsSinceEpoch())});
        QCOMPARE(log.critical().size(), std::size_t(1));
        QVERIFY(!log.mentions(test::keyA));

        // Recorded once: the next start opens the new database as it is.
        auto again = open(dir, secrets);
        await(again->close());
        QCOMPARE(lossesIn(file, test::keyA).size(), 1);
    }

    // ---- the journal the operational database recorded ----

    // A database and its key lost together look like a first start; the journal the operational
    // database recorded says otherwise. Whichever of the two went, the loss is recorded once, naming
    // the journal, however often the till starts before the new journal is recorded.
    void aRecordedJournalIsLostWhicheverOfTheTwoWent_data()
    {
        QTest::addColumn<bool>("loseFile");
        QTest::addColumn<bool>("loseKey");
        QTest::newRow("database and key") << true << true;
        QTest::newRow("database alone") << true << false;
        QTest::newRow("key alone") << false << true;
    }

    void aRecordedJournalIsLostWhicheverOfTheTwoWent()
    {
        QFETCH(bool, loseFile);
        QFETCH(bool, loseKey);
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        MoneyJournalIdentity made;
        {
            OpenedRecoveryDatabase first = openRecorded(dir, secrets, std::nullopt);
            made = first.journal;
            await(first.database->close());
        }
        QVERIFY(!made.id.isEmpty());
        QCOMPARE(made.madeAt, fixedNow);
        if (loseFile) QVERIFY(QFile::remove(file));
        if (loseKey) secrets.remove(entry);

        LogCapture log;
        OpenedRecoveryDatabase after = openRecorded(dir, secrets, made);
        QVERIFY2(after.journal.id != made.id, "the lost journal was taken for the one found");
        QVERIFY(after.database->takeStartedAfresh());
        await(after.database->close());
        const QString key = *secrets.peek(entry);
        QCOMPARE(lostJournalIdsIn(file, key), QStringList{made.id});
        QVERIFY(!log.critical().empty());
        QVERIFY(!log.mentions(key));

        OpenedRecoveryDatabase again = openRecorded(dir, secrets, made);
        QCOMPARE(again.journal, after.journal);
        await(again.database->close());
        QCOMPARE(lostJournalIdsIn(file, key), QStringList{made.id});
    }

    // A first start records no loss, nor does a start that finds the journal recorded.
    void aFirstStartAndTheRecordedJournalLoseNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        LogCapture log;
        OpenedRecoveryDatabase first = openRecorded(dir, secrets, std::nullopt);
        QVERIFY(!first.database->takeStartedAfresh());
        await(first.database->close());
        OpenedRecoveryDatabase second = openRecorded(dir, secrets, first.journal);
        QCOMPARE(second.journal, first.journal);
        QVERIFY(!second.database->takeStartedAfresh());
        await(second.database->close());
        QCOMPARE(lostJournalIdsIn(file, *secrets.peek(entry)), QStringList());
        QVERIFY(log.critical().empty());
    }

    // A database that opens but holds another journal (one made by a start cut off before it was
    // recorded, the recorded one gone) stands in place of the lost one; its contents stay.
    void aDatabaseHoldingAnotherJournalStandsInPlaceOfTheLostOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        {
            OpenedRecoveryDatabase first = openRecorded(dir, secrets, std::nullopt);
            await(first.database->saveSaleSessionDraft(QStringLiteral("{\"n\":1}"), QStringLiteral("local-sales:1:S1"),
                                                       fixedNow));
            await(first.database->close());
        }
        const MoneyJournalIdentity recorded{QStringLiteral("5d0c7f59-3c1e-4b8e-9a57-0f4f7d1c2b10"),
                                            fixedNow.addDays(-3)};
        OpenedRecoveryDatabase after = openRecorded(dir, secrets, recorded);
        QVERIFY(after.journal.id != recorded.id);
        QVERIFY(!after.database->takeStartedAfresh());
        QCOMPARE(await(after.database->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))),
                 std::optional<QString>(QStringLiteral("{\"n\":1}")));
        await(after.database->close());
        QCOMPARE(lostJournalIdsIn(file, *secrets.peek(entry)), QStringList{recorded.id});
        QCOMPARE(filesIn(dir), QStringList{fileName});
    }

    // ---- the mend ----

    void unreadableDatabaseIsMovedAsideAndReplaced_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("wrong key") << Damage::wrongKey;
        QTest::newRow("key entry lost") << Damage::lostKey;
        QTest::newRow("key of 64 characters that are not hex") << Damage::nonHexKey;
        QTest::newRow("file is not a database") << Damage::garbageFile;
        QTest::newRow("file cut inside its first page") << Damage::truncatedFile;
        QTest::newRow("a damaged page the key still opens") << Damage::damagedPage;
        QTest::newRow("tables contradict the stored version") << Damage::schemaMismatch;
    }

    void unreadableDatabaseIsMovedAsideAndReplaced()
    {
        QFETCH(Damage, damage);
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        QString storedKey = test::keyA;
        makeDatabaseWithDraft(file, test::keyA);
        switch (damage) {
        case Damage::wrongKey:
            storedKey = test::keyB;
            break;
        case Damage::lostKey:
            storedKey.clear();
            break;
        case Damage::nonHexKey:
            storedKey = QStringLiteral("not-a-key-").repeated(7).left(64);
            break;
        case Damage::garbageFile:
            test::writeFile(file, QByteArray("This was a receipt printer log, copied over the database by mistake.\n")
                                      .repeated(200));
            break;
        case Damage::truncatedFile:
            test::writeFile(file, test::readFile(file).left(1000));
            break;
        case Damage::damagedPage: {
            // Enough rows to spread the draft table over several pages, then one changed byte
            // in the last one.
            {
                auto db = AppDatabase::openEncrypted(file, test::keyA);
                for (int i = 0; i < 40; ++i) {
                    await(db->saveSaleSessionDraft(QString(500, QLatin1Char('x')), QStringLiteral("k%1").arg(i),
                                                   QDateTime::currentDateTimeUtc()));
                }
            }
            QByteArray bytes = test::readFile(file);
            QVERIFY(bytes.size() > 4096 * 3);
            bytes[bytes.size() - 2000] = static_cast<char>(bytes[bytes.size() - 2000] ^ 0x5a);
            test::writeFile(file, bytes);
            break;
        }
        case Damage::schemaMismatch: {
            QFile::remove(file);
            auto raw = test::openKeyed(file, test::keyA);
            test::createOldSchema(raw, 3);
            raw.exec("CREATE TABLE legacy_outbox_retirement_entries (x INTEGER)");
            break;
        }
        }
        if (!storedKey.isEmpty()) secrets.put(entry, storedKey);
        const QByteArray original = test::readFile(file);

        LogCapture log;
        auto db = open(dir, secrets);

        // The till goes on with a new key and a new, empty database, which says once that it was
        // made anew (the sale screen tells the cashier).
        QVERIFY(db->isConnected());
        QVERIFY(db->takeStartedAfresh());
        QVERIFY(!db->takeStartedAfresh());
        const auto newKey = secrets.peek(entry);
        QVERIFY2(isLowerHexKey(newKey), "no new well-formed key was stored");
        QVERIFY(*newKey != storedKey);
        QVERIFY(*newKey != test::keyA);
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))), std::nullopt);
        await(db->saveSaleSessionDraft(QStringLiteral("{\"next\":1}"), QStringLiteral("local-sales:1:S1"),
                                       QDateTime::currentDateTimeUtc()));
        {
            auto raw = test::openKeyed(file, *newKey);
            QCOMPARE(test::userVersion(raw), 11);
            QCOMPARE(test::tableNames(raw).size(), 16);
        }
        // The new database holds the lost journal until a supervisor acknowledges it.
        const QStringList losses = lossesIn(file, *newKey);
        QCOMPARE(losses.size(), 1);
        QVERIFY2(losses.front().startsWith(QString::number(fixedNow.toMSecsSinceEpoch()) + QLatin1Char('|')),
                 qPrintable(losses.front()));
        QVERIFY2(losses.front().endsWith(QLatin1Char('|') + QDir::toNativeSeparators(dir.filePath(asideName)) +
                                         QStringLiteral("|-")),
                 qPrintable(losses.front()));

        // The old file is kept, unchanged, under a dated name.
        QCOMPARE(filesIn(dir), (QStringList{fileName, asideName}));
        QCOMPARE(test::readFile(dir.filePath(asideName)), original);
        if (damage == Damage::wrongKey || damage == Damage::lostKey || damage == Damage::nonHexKey) {
            // Nothing was wrong with the file: whoever finds the old key can still read the draft.
            auto old = AppDatabase::openEncrypted(dir.filePath(asideName), test::keyA);
            QCOMPARE(await(old->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))),
                     std::optional<QString>(QStringLiteral("{\"unfinished\":true}")));
        }

        // Logged once, at critical level, under the application's category, without any key.
        const auto critical = log.critical();
        QCOMPARE(critical.size(), std::size_t(1));
        QCOMPARE(critical.front().category, QStringLiteral("valtora_pos"));
        QVERIFY2(critical.front().message.contains(asideName), qPrintable(critical.front().message));
        QVERIFY(!log.mentions(test::keyA));
        QVERIFY(!log.mentions(test::keyB));
        QVERIFY(!log.mentions(*newKey));
        if (!storedKey.isEmpty()) QVERIFY(!log.mentions(storedKey));
    }

    // A malformed key fails before SQLite looks at the folder, so whatever lies beside the file
    // is still there and must go with it.
    void companionFilesMoveWithTheDatabase()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        makeDatabaseWithDraft(file, test::keyA);
        test::writeFile(file + QStringLiteral("-journal"), "rollback journal of the old key");
        test::writeFile(file + QStringLiteral("-wal"), "write-ahead log of the old key");
        test::writeFile(file + QStringLiteral("-shm"), "shared memory index of the old key");
        MemorySecretStore secrets;
        secrets.put(entry, QStringLiteral("g").repeated(64));

        LogCapture log;
        auto db = open(dir, secrets);
        QCOMPARE(filesIn(dir), (QStringList{fileName, asideName, asideName + QStringLiteral("-journal"),
                                            asideName + QStringLiteral("-shm"), asideName + QStringLiteral("-wal")}));
        QCOMPARE(test::readFile(dir.filePath(asideName + QStringLiteral("-journal"))),
                 QByteArray("rollback journal of the old key"));
        QCOMPARE(test::readFile(dir.filePath(asideName + QStringLiteral("-wal"))),
                 QByteArray("write-ahead log of the old key"));
        QCOMPARE(test::readFile(dir.filePath(asideName + QStringLiteral("-shm"))),
                 QByteArray("shared memory index of the old key"));
    }

    // A draft that lives only in a write-ahead log of the old key (a crash before the log was
    // folded into the file) still reads with the old key after the mend, whichever of SQLite's
    // own recovery or the move took the log along.
    void draftOnlyInTheWriteAheadLogSurvivesTheMend()
    {
        QTemporaryDir dir;
        QTemporaryDir crashed;
        const QString source = crashed.filePath(fileName);
        {
            auto writer = test::openKeyed(source, test::keyA);
            writer.exec("PRAGMA journal_mode = WAL");
            writer.exec("PRAGMA wal_autocheckpoint = 0");
            writer.exec("CREATE TABLE sale_session_draft_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, "
                        "schema_version INTEGER NOT NULL, session_json TEXT NOT NULL, updated_at_utc INTEGER NOT NULL)");
            writer.exec("PRAGMA user_version = 7");
            writer.execute("INSERT INTO sale_session_draft_entries VALUES ('local-sales:1:S1', 1, '{\"wal\":1}', 1)");
            // Copy the three files while the log still holds the rows, as a crash would leave them.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                QVERIFY(QFile::copy(source + QLatin1String(suffix), dir.filePath(fileName + QLatin1String(suffix))));
            }
        }
        QVERIFY(test::readFile(dir.filePath(fileName + QStringLiteral("-wal"))).size() > 0);
        MemorySecretStore secrets;
        secrets.put(entry, test::keyB);

        LogCapture log;
        auto db = open(dir, secrets);
        QCOMPARE(log.critical().size(), std::size_t(1));
        auto old = test::openKeyed(dir.filePath(asideName), test::keyA);
        const auto rows = old.query("SELECT session_json FROM sale_session_draft_entries");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.at(0).at(0), sqlite::Value("{\"wal\":1}"));
    }

    void secondMendInTheSameSecondTakesAFreeName()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        MemorySecretStore secrets;
        makeDatabaseWithDraft(file, test::keyA);
        secrets.put(entry, test::keyB);
        LogCapture log;
        open(dir, secrets);
        // The new key is lost too.
        secrets.put(entry, test::keyA);
        open(dir, secrets);
        QCOMPARE(filesIn(dir), (QStringList{fileName, asideName, asideName + QStringLiteral("-2")}));
        QCOMPARE(log.critical().size(), std::size_t(2));
    }

    void malformedKeyWithoutAFileIsReplacedAndLogged()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        secrets.put(entry, QStringLiteral("Z").repeated(64));
        LogCapture log;
        auto db = open(dir, secrets);
        QVERIFY(isLowerHexKey(secrets.peek(entry)));
        QCOMPARE(filesIn(dir), QStringList{fileName});
        QCOMPARE(log.critical().size(), std::size_t(1));
        // The damaged key stood for a database that is not there: a lost journal all the same.
        await(db->close());
        QCOMPARE(lossesIn(dir.filePath(fileName), *secrets.peek(entry)).size(), 1);
    }

    // ---- what the mend must leave alone ----

    void fileLockedByAnotherProcessIsNeverMovedAside()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        makeDatabaseWithDraft(file, test::keyA);
        MemorySecretStore secrets;
        secrets.put(entry, test::keyA);
        auto holder = test::openKeyed(file, test::keyA);
        holder.exec("BEGIN EXCLUSIVE");

        LogCapture log;
        try {
            open(dir, secrets);
            QFAIL("a locked file opened");
        } catch (const sqlite::Error& e) {
            QCOMPARE(e.code(), sqliteBusy);
        }
        holder.exec("ROLLBACK");
        QCOMPARE(filesIn(dir), QStringList{fileName});
        QCOMPARE(secrets.peek(entry), std::optional<QString>(test::keyA));
        QVERIFY(log.critical().empty());

        // Once the lock is gone the same start succeeds with the draft.
        auto db = open(dir, secrets);
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))),
                 std::optional<QString>(QStringLiteral("{\"unfinished\":true}")));
    }

    void folderThatCannotHoldTheFileFailsWithoutAMend()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("support"));
        test::writeFile(folder, "a file where the folder should be");
        MemorySecretStore secrets;
        secrets.put(entry, test::keyA);
        LogCapture log;
        try {
            await(openRecoveryDatabase(folder, keyStore(), secrets, std::nullopt, [] { return fixedNow; }));
            QFAIL("opened a database inside a file");
        } catch (const sqlite::Error& e) {
            QCOMPARE(e.code(), sqliteCantOpen);
        }
        QCOMPARE(secrets.peek(entry), std::optional<QString>(test::keyA));
        QCOMPARE(secrets.writeCount(), 0);
        QVERIFY(log.critical().empty());
    }

    void unreadableSecretStoreStopsBeforeAnyFileIsTouched()
    {
        QTemporaryDir dir;
        makeDatabaseWithDraft(dir.filePath(fileName), test::keyA);
        MemorySecretStore secrets;
        secrets.put(entry, test::keyA);
        secrets.setFailReads(true);
        QVERIFY_THROWS_EXCEPTION(SecretStoreReadException, open(dir, secrets));
        QCOMPARE(filesIn(dir), QStringList{fileName});
        QCOMPARE(secrets.writeCount(), 0);
    }

    // The file is already aside when the new key cannot be stored. The next start has no file,
    // so it makes a new database with the key still stored, and moves nothing further.
    void failedKeyWriteDuringTheMendConvergesOnTheNextStart()
    {
        QTemporaryDir dir;
        makeDatabaseWithDraft(dir.filePath(fileName), test::keyA);
        MemorySecretStore secrets;
        secrets.put(entry, test::keyB);
        secrets.setFailWrites(true);
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(SecretStoreWriteException, open(dir, secrets));
        QCOMPARE(filesIn(dir), QStringList{asideName});
        QCOMPARE(secrets.peek(entry), std::optional<QString>(test::keyB));

        secrets.setFailWrites(false);
        auto db = open(dir, secrets);
        QCOMPARE(secrets.peek(entry), std::optional<QString>(test::keyB));
        QCOMPARE(filesIn(dir), (QStringList{fileName, asideName}));
        // The old journal went aside in the failed start: this one finds no file beside the kept
        // key and records the loss, so the till holds all the same.
        QCOMPARE(log.critical().size(), std::size_t(2));
        await(db->close());
        QCOMPARE(lossesIn(dir.filePath(fileName), test::keyB).size(), 1);
    }

    void asideNameIsTheFileWithTheUtcTime()
    {
        const QDateTime local(QDate(2024, 12, 31), QTime(23, 30, 5), QTimeZone("America/Bogota"));
        QCOMPARE(unreadableRecoveryFileName(QStringLiteral("/data/valtora_sales_recovery.sqlite"), local),
                 QStringLiteral("/data/valtora_sales_recovery.sqlite.unreadable-20250101T043005Z"));
    }

private:
    int baseline_ = 0;
};

QTEST_GUILESS_MAIN(TestRecoveryDatabaseOpener)
#include "tst_recovery_database_opener.moc"
