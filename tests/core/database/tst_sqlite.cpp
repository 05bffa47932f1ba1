/*
 * Checks the SQLite wrapper against real files in a temporary directory: opening, binding and
 * reading values, statements, transactions, identifier quoting, encryption keys and the small
 * value readers. Most tests get a new database from one helper; those that need a second
 * connection or a chosen open mode build the path themselves and open it directly. Results are
 * read back through SQL on the same wrapper, so a failing query or reader can also fail tests
 * about something else. Refusals are checked by exception type, and where SQLite itself gives the
 * reason, by its result code.
 */
#include "core/database/schema_fingerprint.h"
#include "core/database/sqlite.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using namespace valtora::sqlite;

class TestSqlite : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests and removed with the test object, so a file outlives the test that
    // made it.
    QTemporaryDir dir_;

    // Give every test its own name: a reused one would open the earlier database, and its CREATE
    // TABLE would fail on the existing table.
    Connection scratch(const QString& name)
    {
        return Connection::open(dir_.filePath(name).toStdString(), OpenFlag::readWrite | OpenFlag::create);
    }

private slots:
    void openWithoutCreateFlagRefusesMissingFile()
    {
        const auto path = dir_.filePath(QStringLiteral("missing.sqlite3")).toStdString();
        QVERIFY_THROWS_EXCEPTION(Error, Connection::open(path, OpenFlag::readWrite));
        // A refused open must not leave an empty file behind, which a later open without the
        // create flag would accept.
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }

    void valuesRoundTripByColumnName()
    {
        auto db = scratch(QStringLiteral("values.sqlite3"));
        db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)");
        // The zero byte would cut the value short if it were handled as a C string, and 0xff is
        // not valid UTF-8. The integer 1 << 40 below likewise does not fit in 32 bits.
        const Blob bytes{{0x00, 0xff, 0x10}};
        db.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)", {std::int64_t{1} << 40, 2.5, "año", bytes, nullptr});
        const auto rows = db.query("SELECT * FROM t");
        QCOMPARE(rows.size(), std::size_t{1});
        const auto& row = rows.front();
        QCOMPARE(row["i"].integer(), std::int64_t{1} << 40);
        QCOMPARE(row["r"].real(), 2.5);
        QCOMPARE(row["s"].text(), std::string("año"));
        QVERIFY(row["b"].blob() == bytes);
        QVERIFY(row["n"].isNull());
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, row["absent"]);
    }

    void emptyBlobStaysABlob()
    {
        auto db = scratch(QStringLiteral("blob.sqlite3"));
        db.exec("CREATE TABLE t (b BLOB)");
        // SQLite binds NULL when it is given a null blob pointer, which an empty buffer may well
        // have; typeof tells the two apart.
        db.execute("INSERT INTO t VALUES (?)", {Blob{}});
        QCOMPARE(firstValue(db.query("SELECT typeof(b) FROM t")).text(), std::string("blob"));
    }

    void changesAndLastInsertRowId()
    {
        auto db = scratch(QStringLiteral("changes.sqlite3"));
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
        db.execute("INSERT INTO t (v) VALUES (?)", {"a"});
        db.execute("INSERT INTO t (v) VALUES (?)", {"b"});
        QCOMPARE(db.lastInsertRowId(), std::int64_t{2});
        // Without a WHERE clause both rows change, so execute answers 2, and changes() still
        // reports that count afterwards.
        QCOMPARE(db.execute("UPDATE t SET v = 'c'"), std::int64_t{2});
        QCOMPARE(db.changes(), std::int64_t{2});
    }

    void wrongParameterCountIsRefused()
    {
        auto db = scratch(QStringLiteral("params.sqlite3"));
        db.exec("CREATE TABLE t (a, b)");
        // SQLite treats an unbound parameter as NULL and would store (1, NULL); the count of 0
        // below shows that the statement never ran.
        QVERIFY_THROWS_EXCEPTION(Error, db.execute("INSERT INTO t VALUES (?, ?)", {1}));
        QCOMPARE(readInt(db, "SELECT count(*) FROM t"), std::int64_t{0});
    }

    void preparedStatementIsReusable()
    {
        auto db = scratch(QStringLiteral("reuse.sqlite3"));
        db.exec("CREATE TABLE t (v INTEGER)");
        auto insert = db.prepare("INSERT INTO t VALUES (?)");
        for (int i = 0; i < 5; ++i) insert.execute({i});
        // 0 + 1 + 2 + 3 + 4 = 10, so each run used its own value and left the statement ready for
        // the next.
        QCOMPARE(readInt(db, "SELECT sum(v) FROM t"), std::int64_t{10});
    }

    void transactionCommitsAndAnswers()
    {
        auto db = scratch(QStringLiteral("commit.sqlite3"));
        db.exec("CREATE TABLE t (v INTEGER)");
        const auto answer = db.immediateTransaction([&] {
            db.execute("INSERT INTO t VALUES (1)");
            db.execute("INSERT INTO t VALUES (2)");
            return readInt(db, "SELECT count(*) FROM t");
        });
        QCOMPARE(answer, std::int64_t{2});
        QVERIFY(!db.inTransaction());
        QCOMPARE(readInt(db, "SELECT count(*) FROM t"), std::int64_t{2});
    }

    void failedTransactionLeavesNoRow()
    {
        auto db = scratch(QStringLiteral("rollback.sqlite3"));
        db.exec("CREATE TABLE t (v INTEGER NOT NULL)");
        // The first insert succeeds and the second breaks NOT NULL. The error must pass out
        // through immediateTransaction, and the valid row must go with it.
        QVERIFY_THROWS_EXCEPTION(Error, db.immediateTransaction([&] {
            db.execute("INSERT INTO t VALUES (1)");
            db.execute("INSERT INTO t VALUES (NULL)");
        }));
        QVERIFY(!db.inTransaction());
        QCOMPARE(readInt(db, "SELECT count(*) FROM t"), std::int64_t{0});
    }

    void transactionTakesTheWriteLockBeforeItsFirstRead()
    {
        const auto path = dir_.filePath(QStringLiteral("lock.sqlite3")).toStdString();
        auto first = Connection::open(path, OpenFlag::readWrite | OpenFlag::create);
        first.exec("CREATE TABLE t (v INTEGER)");
        auto second = Connection::open(path, OpenFlag::readWrite);
        // Makes the refusal immediate. Waiting could not help, since the lock is held by this same
        // thread further up the stack.
        second.exec("PRAGMA busy_timeout = 0");
        first.immediateTransaction([&] {
            // No statement of the change has run yet, and another writer is already shut out.
            try {
                // Had the first connection used a plain BEGIN, it would hold no lock yet and this
                // would succeed.
                second.exec("BEGIN IMMEDIATE");
                QFAIL("a second writer got the lock");
            } catch (const Error& e) {
                QCOMPARE(e.code(), 5); // SQLITE_BUSY
            }
        });
    }

    void identifiersAreCheckedBeforeQuoting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "invoice_header" << true;
        QTest::newRow("leading underscore") << "_x1" << true;
        QTest::newRow("upper case") << "Invoice" << false;
        QTest::newRow("leading digit") << "1table" << false;
        // An unescaped quote would close the identifier and let the rest run as SQL.
        QTest::newRow("quote") << "t\"; DROP TABLE x; --" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("empty") << "" << false;
    }

    void identifiersAreCheckedBeforeQuoting()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        if (accepted) {
            QCOMPARE(quoteIdentifier(name.toStdString()), "\"" + name.toStdString() + "\"");
        } else {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, quoteIdentifier(name.toStdString()));
        }
    }

    void cipherVersionAnswers()
    {
        auto db = scratch(QStringLiteral("cipher.sqlite3"));
        const auto version = firstValue(db.query("PRAGMA cipher_version"));
        QVERIFY(!version.isNull());
        QVERIFY(version.text().starts_with("4."));
    }

    void jsonCheckAcceptsJsonAndRefusesOtherText()
    {
        auto db = scratch(QStringLiteral("json.sqlite3"));
        db.exec(R"(CREATE TABLE t ("jparams" TEXT CHECK("jparams" IS NULL OR json_valid("jparams"))))");
        db.execute("INSERT INTO t VALUES (?)", {R"({"a": [1, 2]})"});
        db.execute("INSERT INTO t VALUES (?)", {nullptr});
        QVERIFY_THROWS_EXCEPTION(Error, db.execute("INSERT INTO t VALUES (?)", {"{not json"}));
        QCOMPARE(readInt(db, "SELECT count(*) FROM t"), std::int64_t{2});
    }

    void wrongKeyFailsAtTheFirstStatement()
    {
        const auto path = dir_.filePath(QStringLiteral("keyed.sqlite3")).toStdString();
        // 64 hex digits give the 32 bytes of a raw key. The second key, all b, is just as well
        // formed, so only its value is wrong.
        const std::string key(64, 'a');
        {
            auto db = Connection::open(path, OpenFlag::readWrite | OpenFlag::create);
            db.keyRawHex(key);
            // Writes the first pages under the key; an empty file would open with any key.
            db.exec("CREATE TABLE t (v)");
        }
        auto db = Connection::open(path, OpenFlag::readWrite);
        db.exec("PRAGMA cipher_log_level = NONE");
        db.keyRawHex(std::string(64, 'b'));
        try {
            // Setting a key reads nothing from the file, so a wrong one shows only when a
            // statement first needs a page.
            db.query("SELECT count(*) FROM sqlite_master");
            QFAIL("a wrong key read the database");
        } catch (const Error& e) {
            QCOMPARE(e.code(), 26); // SQLITE_NOTADB
        }
    }

    void valueReadersBehave()
    {
        QVERIFY_THROWS_EXCEPTION(StateError, firstValue({}));
        auto db = scratch(QStringLiteral("read.sqlite3"));
        QCOMPARE(readInt(db, "SELECT 7"), std::int64_t{7});
        // SQLite would convert '7' to 7 on request; readInt goes by the stored type and refuses
        // text, NULL and reals instead of rounding or defaulting to 0.
        QVERIFY_THROWS_EXCEPTION(StateError, readInt(db, "SELECT '7'"));
        QVERIFY_THROWS_EXCEPTION(StateError, readInt(db, "SELECT NULL"));
        QVERIFY_THROWS_EXCEPTION(StateError, readInt(db, "SELECT 1.5"));
    }
};

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
