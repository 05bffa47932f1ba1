/*
 * Follows a database file from provisioning to a checked open. The provisioner turns a configured
 * path, or a folder and the embedded asset, into a file path, and the factory opens that path and
 * returns a handle or throws an exception for the kind of refusal. Tests of refused files first
 * alter a copy of the schema asset through a plain connection, or write bytes that are no
 * database, and then open the result through the factory. That plain connection has to be gone
 * before the factory opens the file. Coroutine results are driven to their end with test::await.
 */
#include "support/await.h"
#include "support/schema_fixture.h"

#include "core/database/operational/operational_database.h"
#include "core/database/operational/operational_database_provisioner.h"
#include "core/database/operational/schema_constants.h"
#include "core/database/schema_fingerprint.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace valtora;

namespace {

// Folder sources are coroutines; they take their state as a by-value parameter, never a capture.
QCoro::Task<QString> folderAt(QString path)
{
    // The parameter lives in the coroutine frame, so it stays valid after the lambda that made the
    // call is gone.
    co_return path;
}

// Throws on failure because QVERIFY returns without a value and cannot be used in a function that
// returns one.
QByteArray assetBytes()
{
    QFile f(test::schemaAssetFile());
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("schema asset missing");
    return f.readAll();
}

// Opens a file directly, bypassing the checks, to prepare a test case.
sqlite::Connection raw(const QString& path)
{
    // Without the create flag, a wrong path fails here instead of leaving a new empty database
    // behind.
    return sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
}

} // namespace

class TestOperationalDatabase : public QObject {
    Q_OBJECT

private slots:
    // ---- provisioning ----

    void configuredPathIsTrimmedAndNeverProvisioned()
    {
        QTemporaryDir dir;
        const QString file = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("shared.sqlite3"));
        bool folderAsked = false;
        // Both ways to provision are rigged: the folder source sets a flag and the loader throws.
        // The path has leading spaces and a trailing tab, and must come back equal to the bare
        // file path.
        OperationalDatabaseProvisioner provisioner(
            QStringLiteral("  ") + file + QStringLiteral("\t"),
            [&folderAsked] {
                folderAsked = true;
                return folderAt(QString());
            },
            [](const QString&) -> QByteArray { throw std::runtime_error("asset must not be loaded"); });
        QCOMPARE(test::await(provisioner.resolve()), file);
        QVERIFY(!folderAsked);
    }

    void configuredMissingFileFailsAndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("absent.sqlite3"));
        OperationalDatabaseProvisioner provisioner(
            missing, [] { return folderAt(QString()); },
            [](const QString&) -> QByteArray { return assetBytes(); });
        // A configured path is resolved without looking for the file, so the missing file is
        // reported by the open.
        const QString path = test::await(provisioner.resolve());
        QVERIFY_THROWS_EXCEPTION(OperationalDatabaseNotFoundException, OperationalDatabaseFactory(path).open());
        QVERIFY(!QFile::exists(missing));
        // Counts whatever is in the folder, so a journal or installing file left by the failed
        // open is caught too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    }

    void firstStartCopiesTheAssetOnceThroughAnInstallingFile()
    {
        QTemporaryDir dir;
        // Neither support nor nested exists yet, so provisioning has to create the whole folder
        // path.
        const QString folder = dir.filePath(QStringLiteral("support/nested"));
        int loads = 0;
        const QString target = QDir(folder).filePath(QStringLiteral("valtora_pos.sqlite3"));
        auto loader = [&](const QString& key) -> QByteArray {
            // Counts the loads across both starts; it must still be 1 after the second resolve.
            ++loads;
            if (key != QLatin1String("database/schema/valtora_pos.sqlite3")) throw std::runtime_error("wrong key");
            return assetBytes();
        };
        auto source = [folder] { return folderAt(folder); };
        OperationalDatabaseProvisioner provisioner(QString(), source, loader);

        QCOMPARE(test::await(provisioner.resolve()), target);
        QCOMPARE(loads, 1);
        QVERIFY(QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".installing")));

        // Opening the copy proves that it is complete and passes the checks, not just that a file
        // with the right name exists.
        auto database = OperationalDatabaseFactory(target).open();
        database->close();

        // The second start finds the file and copies nothing.
        QCOMPARE(test::await(provisioner.resolve()), target);
        QCOMPARE(loads, 1);
    }

    void existingDamagedFileIsUsedAndNotReplaced()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("valtora_pos.sqlite3"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database, but it is the terminal's file");
        f.close();
        OperationalDatabaseProvisioner provisioner(
            QString(), [path = dir.path()] { return folderAt(path); },
            [](const QString&) -> QByteArray { throw std::runtime_error("asset must not be loaded"); });
        // The provisioner goes by the file's existence, not its content. Replacing a damaged file
        // here could destroy data the terminal still needs, so the refusal is left to the open.
        QCOMPARE(test::await(provisioner.resolve()), target);
        QVERIFY_THROWS_EXCEPTION(OperationalDatabaseOpenException, OperationalDatabaseFactory(target).open());
        QFile again(target);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Neither the resolve nor the refused open may change a byte.
        QCOMPARE(again.readAll(), QByteArray("this is not a database, but it is the terminal's file"));
    }

    void concurrentStartThatLosesTheRenameOpensTheWinnersCopy()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("valtora_pos.sqlite3"));
        // While this start loads the asset, another start finishes its copy.
        auto loader = [&](const QString&) -> QByteArray {
            // An existing target is never loaded over, so when the loader runs the provisioner has
            // already found the target absent. Creating it now puts the other start's copy between
            // that check and the rename.
            test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3"));
            // These bytes are not a database; had they replaced the winner's file, the open below
            // would fail.
            return QByteArray("a copy that must lose");
        };
        OperationalDatabaseProvisioner provisioner(
            QString(), [path = dir.path()] { return folderAt(path); }, loader);
        QCOMPARE(test::await(provisioner.resolve()), target);
        // The loser also has to clear away its own installing file.
        QVERIFY(!QFile::exists(target + QStringLiteral(".installing")));
        auto database = OperationalDatabaseFactory(target).open();
        QCOMPARE(schemaFingerprint(database->connection()), std::string(schema::currentFingerprint));
    }

    void assetFailurePassesOnAndLeavesNoTarget()
    {
        QTemporaryDir dir;
        OperationalDatabaseProvisioner provisioner(
            QString(), [path = dir.path()] { return folderAt(path); },
            [](const QString&) -> QByteArray { throw std::runtime_error("asset bundle unreadable"); });
        // The loader's exception has to reach the awaiting caller. With no target left behind, a
        // later start does not mistake a failed copy for the terminal's database.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(provisioner.resolve()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("valtora_pos.sqlite3"))));
    }

    void leftOverInstallingFileIsOverwritten()
    {
        QTemporaryDir dir;
        const QString installing = dir.filePath(QStringLiteral("valtora_pos.sqlite3.installing"));
        QFile f(installing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writing the asset over these 1,048,576 bytes without truncating would leave a tail of x
        // after it.
        f.write(QByteArray(1 << 20, 'x')); // a larger, half-written copy from a crashed start
        f.close();
        OperationalDatabaseProvisioner provisioner(
            QString(), [path = dir.path()] { return folderAt(path); },
            [](const QString&) { return assetBytes(); });
        const QString target = test::await(provisioner.resolve());
        auto database = OperationalDatabaseFactory(target).open();
        QVERIFY(!database->isClosed());
    }

    void embeddedAssetIsTheBuiltSchema()
    {
        // Compares the bytes built into the program with the schema file on disk, so an outdated
        // embedded copy fails here.
        QCOMPARE(OperationalDatabaseProvisioner::loadEmbeddedAsset(QStringLiteral("database/schema/valtora_pos.sqlite3")),
                 assetBytes());
        // An unknown key has to throw; an empty array in its place could be installed as an empty
        // file.
        QVERIFY_THROWS_EXCEPTION(ProvisioningException,
                                 OperationalDatabaseProvisioner::loadEmbeddedAsset(QStringLiteral("absent")));
    }

    // ---- opening and checks ----

    void blankPathIsNotConfigured_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        // Spaces and a tab: the path counts as blank after trimming, not just when it has no
        // characters.
        QTest::newRow("spaces") << QStringLiteral("   \t ");
    }

    void blankPathIsNotConfigured()
    {
        QFETCH(QString, path);
        // Caught by hand because QVERIFY_THROWS_EXCEPTION checks the type alone, and the message
        // is compared here as well.
        try {
            OperationalDatabaseFactory(path).open();
            QFAIL("a blank path opened");
        } catch (const OperationalDatabasePathNotConfiguredException& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("OPERATIONAL_DATABASE_PATH must identify the existing shared SQLite file."));
        }
    }

    void currentSchemaInRollbackJournalModeIsSwitchedToWalAndAccepted()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        // Shows that the copy starts in rollback journal mode, so the wal read below is the work
        // of the open.
        QCOMPARE(firstValue(raw(path).query("PRAGMA journal_mode")).text(), std::string("delete"));
        // The factory trims the path itself and does not rely on the provisioner having done so.
        auto database = OperationalDatabaseFactory(QStringLiteral(" ") + path + QStringLiteral(" ")).open();
        auto& db = database->connection();
        QCOMPARE(firstValue(db.query("PRAGMA journal_mode")).text(), std::string("wal"));
        // Unlike WAL mode, which is stored in the file, foreign_keys and busy_timeout belong to
        // one connection, so every open has to set them again.
        QCOMPARE(readInt(db, "PRAGMA foreign_keys"), std::int64_t{1});
        QCOMPARE(readInt(db, "PRAGMA busy_timeout"), std::int64_t{5000});
    }

    void refusedSchemas_data()
    {
        QTest::addColumn<QString>("change");
        // The first two rows change numbers in the file header and leave the tables and indexes
        // alone; the other three add or remove one schema object. Each alone must be enough for a
        // refusal.
        QTest::newRow("user_version 1") << QStringLiteral("PRAGMA user_version = 1");
        QTest::newRow("application_id") << QStringLiteral("PRAGMA application_id = 7");
        QTest::newRow("one extra index") << QStringLiteral("CREATE INDEX extra_index ON config (db_name)");
        QTest::newRow("one extra table") << QStringLiteral("CREATE TABLE extra_table (id INTEGER)");
        QTest::newRow("one index fewer") << QStringLiteral("DROP INDEX \"ix_branch_sync_status\"");
    }

    void refusedSchemas()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        // The temporary connection ends with this statement, before the factory opens the file.
        raw(path).exec(change.toStdString());
        QVERIFY_THROWS_EXCEPTION(UnsupportedOperationalSchemaException, OperationalDatabaseFactory(path).open());
    }

    void whitespaceOfOneStatementChangesTheFingerprint()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        {
            auto db = raw(path);
            // SQLite rejects a direct UPDATE of sqlite_master unless writable_schema is on.
            db.exec("PRAGMA writable_schema = ON");
            // Adds one space before ON. The index means the same, so a fingerprint taken over
            // tidied SQL would miss the change. The count of 1 proves that the named index was
            // found.
            QCOMPARE(db.execute("UPDATE sqlite_master SET sql = replace(sql, ' ON ', '  ON ') "
                                "WHERE name = 'ix_branch_sync_status'"),
                     std::int64_t{1});
            db.exec("PRAGMA writable_schema = OFF");
        }
        QVERIFY_THROWS_EXCEPTION(UnsupportedOperationalSchemaException, OperationalDatabaseFactory(path).open());
    }

    void foreignKeyViolationIsRefused()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        // Company 999 does not exist, and the row gets in because this connection does not enforce
        // foreign keys. Turning enforcement on later does not examine rows already stored, so the
        // open has to look for them.
        raw(path).execute("INSERT INTO branch (id, company_id) VALUES (1, 999)");
        QVERIFY_THROWS_EXCEPTION(OperationalDatabaseOpenException, OperationalDatabaseFactory(path).open());
    }

    // Rows that break the schema refuse the file whichever way it is opened. The off-thread open
    // reads through a second connection; a read-only one would not see the CHECK constraints.
    void damagedRowsAreRefusedOnAndOffTheThread_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("offThread");
        const QString foreignKey = QStringLiteral("INSERT INTO branch (id, company_id) VALUES (1, 999)");
        const QString check = QStringLiteral("PRAGMA ignore_check_constraints = ON; "
                                             "INSERT INTO company (id, sync_status) VALUES (1, 'LOST')");
        // Each kind of damage is paired with each way of opening, so a check missing from one way
        // fails under its own row name.
        QTest::newRow("foreign key, on the thread") << foreignKey << false;
        QTest::newRow("foreign key, off the thread") << foreignKey << true;
        QTest::newRow("check constraint, on the thread") << check << false;
        QTest::newRow("check constraint, off the thread") << check << true;
    }

    void damagedRowsAreRefusedOnAndOffTheThread()
    {
        QFETCH(QString, damage);
        QFETCH(bool, offThread);
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        raw(path).exec(damage.toStdString());
        if (offThread) {
            // An exception raised while the checks run off the thread has to arrive through the
            // awaited task with its type intact.
            QVERIFY_THROWS_EXCEPTION(OperationalDatabaseOpenException,
                                     test::await(OperationalDatabaseFactory(path).openAsync()));
        } else {
            QVERIFY_THROWS_EXCEPTION(OperationalDatabaseOpenException, OperationalDatabaseFactory(path).open());
        }
    }

    // The open off the thread returns to the event loop while the checks run, and hands out a
    // connection of the calling thread, profiled as the synchronous open's.
    void openOffTheThreadLetsTheEventLoopTurn()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        bool opened = false;
        // Tells three outcomes apart: empty if the queued call never ran, false if the loop turned
        // before the open ended, true if the open finished first.
        std::optional<bool> openedWhenTheLoopTurned;
        // Queued before the open starts: it runs at the loop's first turn after.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { openedWhenTheLoopTurned = opened; }, Qt::QueuedConnection);
        // A QCoro task starts running at the call, before the await below. The lambda captures
        // nothing, since a capture would dangle once this temporary is destroyed; the path and the
        // flag's address travel as parameters in the coroutine frame.
        auto opening = [](QString file, bool* done) -> QCoro::Task<std::unique_ptr<OperationalDatabase>> {
            auto database = co_await OperationalDatabaseFactory(file).openAsync();
            *done = true;
            co_return database;
        }(path, &opened);
        auto database = test::await(std::move(opening));
        QVERIFY(opened);
        // An open that blocked the thread would have set the flag before the loop could turn,
        // giving true here.
        QCOMPARE(openedWhenTheLoopTurned, std::optional<bool>(false));
        auto& db = database->connection();
        QCOMPARE(firstValue(db.query("PRAGMA journal_mode")).text(), std::string("wal"));
        // Settings made on the connection that ran the checks would not carry over, so they are
        // read from the one handed out.
        QCOMPARE(readInt(db, "PRAGMA foreign_keys"), std::int64_t{1});
        QCOMPARE(readInt(db, "PRAGMA busy_timeout"), std::int64_t{5000});
    }

    void fileThatIsNotADatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Longer than SQLite's 100-byte header, so the refusal rests on the content and not on a
        // short file.
        f.write(QByteArray(8192, 'z'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(OperationalDatabaseOpenException, OperationalDatabaseFactory(path).open());
    }

    void closeIsIdempotentAndConnectionFailsAfterwards()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        auto database = OperationalDatabaseFactory(path).open();
        database->close();
        database->close();
        QVERIFY(database->isClosed());
        try {
            // A closed handle has to throw here; a returned reference would point at a connection
            // that can no longer be used.
            database->connection();
            QFAIL("a closed handle answered");
        } catch (const StateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The operational database is closed."));
        }
    }

    void failedChangeLeavesNoRow()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        auto database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        // The first insert is valid and the second breaks a foreign key, which is noticed because
        // the factory turned enforcement on. The error has to leave immediateTransaction, and the
        // count of 0 shows that company 1 was rolled back with it.
        QVERIFY_THROWS_EXCEPTION(sqlite::Error, db.immediateTransaction([&] {
            db.execute("INSERT INTO company (id) VALUES (1)");
            db.execute("INSERT INTO branch (id, company_id) VALUES (1, 42)"); // no company 42
        }));
        QCOMPARE(readInt(db, "SELECT count(*) FROM company"), std::int64_t{0});
    }
};

// Makes a QCoreApplication without a GUI; the queued call and the awaited tasks need its event
// loop.
QTEST_GUILESS_MAIN(TestOperationalDatabase)
#include "tst_operational_database.moc"
