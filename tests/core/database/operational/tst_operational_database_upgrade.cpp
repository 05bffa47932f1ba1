/*
 * Takes files with older recognised schemas through the upgrade and checks that they reach the
 * current fingerprint with their rows kept, or stay as they were when it fails. Some tests go
 * through the factory, whose open runs the upgrade itself. Others call migrateRecognizedSchema, or
 * its building blocks makeColumnsNullable and rebuildTable, on a plain connection to watch one
 * stage or its rollback. Where a test seeds or alters a file for the factory, the plain connection
 * ends before the factory opens it.
 */
#include "support/schema_fixture.h"

#include "core/database/operational/operational_database.h"
#include "core/database/operational/operational_database_upgrade.h"
#include "core/database/operational/schema_constants.h"
#include "core/database/schema_fingerprint.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;

namespace {

// Opens without checks and without upgrading, so a test can seed or inspect a file while it still
// has its older schema.
sqlite::Connection raw(const QString& path)
{
    return sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
}

// Searches the list by name and passes the length with the characters, so the name needs no
// terminating null. An unknown name throws, so a mistyped one cannot be taken for a schema
// difference.
std::string legacyFingerprint(const QString& name)
{
    for (const auto& legacy : schema::legacySchemas) {
        if (QString::fromUtf8(legacy.name.data(), static_cast<int>(legacy.name.size())) == name) {
            return std::string(legacy.fingerprint);
        }
    }
    throw std::runtime_error("unknown legacy schema " + name.toStdString());
}

std::int64_t count(sqlite::Connection& db, const std::string& table)
{
    // A table name cannot be bound as a parameter, so it is quoted into the statement.
    return readInt(db, "SELECT count(*) FROM " + sqlite::quoteIdentifier(table));
}

// The page where the table's tree begins. A table created anew while the old one still holds its
// pages gets a different number, so comparing the number before and after an upgrade tells whether
// the table was rebuilt.
std::int64_t rootPage(sqlite::Connection& db, const std::string& table)
{
    return db.query("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", {table})
        .at(0)["rootpage"]
        .integer();
}

// A few rows in the tables the upgrade rebuilds, linked the way the terminal links them.
void seedRows(sqlite::Connection& db)
{
    // Parents go in before the rows that refer to them, so the order holds even on a connection
    // that enforces foreign keys.
    db.execute("INSERT INTO company (id) VALUES (1)");
    db.execute("INSERT INTO curr_code (id) VALUES (1)");
    db.execute("INSERT INTO pay_type (id) VALUES (1)");
    db.execute("INSERT INTO branch (id, branch_code, company_id) VALUES (1, 'JHB', 1), (2, 'CPT', 1)");
    db.execute("INSERT INTO branch_terminal (id, branch_id, terminal_no) VALUES (1, 1, 2)");
    db.execute("INSERT INTO employee (id, login_name, password) VALUES (1, 'thandi', '$2b$10$x')");
    db.execute("INSERT INTO invoice_header (id, invoice_no) VALUES (1, 'INVJHB2Z000001')");
    db.execute("INSERT INTO invoice_detail (id, invoice_no) VALUES (1, 'INVJHB2Z000001')");
    // Leaves out oms_order_id, so its value comes from a column default; the upgrade test expects
    // to read back 1.
    db.execute("INSERT INTO invoice_payment (id, referrence, pay_type, branch_id, date, curr_code_id, invoice_no, "
               "amount) VALUES (1, '', 'CA', 1, '2026-12-14T10:00:00', 1, 'INVJHB2Z000001', 171.00)");
}

} // namespace

class TestOperationalDatabaseUpgrade : public QObject {
    Q_OBJECT

private slots:
    void everyRecognisedSchemaUpgradesKeepingItsRows_data()
    {
        QTest::addColumn<QString>("name");
        // The rows come from the list of recognised schemas, so a schema added there is tested
        // without a change here, provided it has a fixture file.
        for (const auto& legacy : schema::legacySchemas) {
            const QString name = QString::fromUtf8(legacy.name.data(), static_cast<int>(legacy.name.size()));
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void everyRecognisedSchemaUpgradesKeepingItsRows()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(name), dir, QStringLiteral("db.sqlite3"));
        {
            auto db = raw(path);
            // Guards the fixture: a file whose schema does not match its name would prove nothing
            // about that schema.
            QCOMPARE(schemaFingerprint(db), legacyFingerprint(name));
            seedRows(db);
        }
        // This open performs the upgrade; the rest of the test reads its result.
        auto database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        QCOMPARE(schemaFingerprint(db), std::string(schema::currentFingerprint));
        QCOMPARE(readInt(db, "PRAGMA foreign_keys"), std::int64_t{1});
        QCOMPARE(count(db, "branch"), std::int64_t{2});
        QCOMPARE(count(db, "branch_terminal"), std::int64_t{1});
        QCOMPARE(count(db, "employee"), std::int64_t{1});
        QCOMPARE(count(db, "invoice_header"), std::int64_t{1});
        QCOMPARE(count(db, "invoice_detail"), std::int64_t{1});
        QCOMPARE(count(db, "invoice_payment"), std::int64_t{1});
        const auto payment = db.query("SELECT amount, branch_id, oms_order_id FROM invoice_payment").at(0);
        // An amount that is not a number reads as 0 and fails against 171.
        QCOMPARE(payment["amount"].toDouble().value_or(0), 171.0);
        QCOMPARE(payment["branch_id"].integer(), std::int64_t{1});
        QCOMPARE(payment["oms_order_id"].integer(), std::int64_t{1});
        // Row counts alone would miss values copied into the wrong column, so the second branch is
        // read by its content.
        QCOMPARE(db.query("SELECT branch_code FROM branch WHERE id = 2").at(0)["branch_code"].text(),
                 std::string("CPT"));
    }

    void referenceColumnsAcceptNullAfterTheUpgrade()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(QStringLiteral("kind_a1")), dir,
                                            QStringLiteral("db.sqlite3"));
        {
            // Shows that the older schema refuses NULL, so the inserts below succeed because of
            // the upgrade.
            auto db = raw(path);
            QVERIFY_THROWS_EXCEPTION(
                sqlite::Error, db.execute("INSERT INTO invoice_header (id, oms_order_id) VALUES (9, NULL)"));
        }
        auto database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        // NULL is written out for each column, since a column left out would take its default
        // instead.
        db.execute("INSERT INTO invoice_header (id, external_order_id, oms_order_id, oms_shipping_reference_id, "
                   "oms_pricelist_id, oms_company_id) VALUES (9, NULL, NULL, NULL, NULL, NULL)");
        db.execute("INSERT INTO invoice_detail (id, supplier_detail_id) VALUES (9, NULL)");
        QCOMPARE(readInt(db, "SELECT count(*) FROM invoice_header WHERE oms_order_id IS NULL"), std::int64_t{1});
    }

    void tablesAlreadyNullableAreNotRebuilt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("untouched");
        QTest::addColumn<QStringList>("rebuilt");
        // The two kinds are opposites: what one already has nullable, the other needs rebuilt.
        // Between them, each of the three tables is seen both ways.
        QTest::newRow("kind_a2") << QStringLiteral("kind_a2")
                                 << QStringList{QStringLiteral("invoice_detail"), QStringLiteral("invoice_payment")}
                                 << QStringList{QStringLiteral("invoice_header")};
        QTest::newRow("kind_a3") << QStringLiteral("kind_a3") << QStringList{QStringLiteral("invoice_header")}
                                 << QStringList{QStringLiteral("invoice_detail"), QStringLiteral("invoice_payment")};
    }

    void tablesAlreadyNullableAreNotRebuilt()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, untouched);
        QFETCH(QStringList, rebuilt);
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(name), dir, QStringLiteral("db.sqlite3"));
        // One plain connection serves throughout, so the pages are compared around the migration
        // alone, without the rest of the factory's open.
        auto db = raw(path);
        std::map<QString, std::int64_t> before;
        for (const auto& t : untouched + rebuilt) before[t] = rootPage(db, t.toStdString());
        migrateRecognizedSchema(db);
        QCOMPARE(schemaFingerprint(db), std::string(schema::currentFingerprint));
        for (const auto& t : untouched) QCOMPARE(rootPage(db, t.toStdString()), before[t]);
        // The table name is the failure message, because the loop would otherwise not show which
        // table kept its page.
        for (const auto& t : rebuilt) QVERIFY2(rootPage(db, t.toStdString()) != before[t], qPrintable(t));
    }

    void kindCGainsAnEmptyConfigTable()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(QStringLiteral("kind_c1")), dir,
                                            QStringLiteral("db.sqlite3"));
        // Confirms that the table is absent at first; the count of 0 below then means it was
        // created, as counting a missing table would throw.
        QVERIFY(raw(path).query("SELECT name FROM sqlite_master WHERE name = 'config'").empty());
        auto database = OperationalDatabaseFactory(path).open();
        QCOMPARE(count(database->connection(), "config"), std::int64_t{0});
    }

    void columnsAddedByTheRebuildTakeTheirDefaults()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(QStringLiteral("kind_b1")), dir,
                                            QStringLiteral("db.sqlite3"));
        {
            auto db = raw(path);
            // The older branch table has no is_child column, so the values read later can only
            // come from the upgrade.
            QVERIFY_THROWS_EXCEPTION(sqlite::Error, db.query("SELECT is_child FROM branch"));
            seedRows(db);
        }
        auto database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        const auto rows = db.query("SELECT id, is_child, split_branch, sub_branches FROM branch ORDER BY id");
        // Without this, an empty result would skip the loop and pass.
        QCOMPARE(rows.size(), std::size_t{2});
        for (const auto& row : rows) {
            QCOMPARE(row["is_child"].integer(), std::int64_t{0});
            QCOMPARE(row["split_branch"].integer(), std::int64_t{0});
            QVERIFY(row["sub_branches"].isNull());
        }
    }

    void recognisedFingerprintWithOtherVersionsIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(QStringLiteral("kind_a1")), dir,
                                            QStringLiteral("db.sqlite3"));
        // The stored user_version is not part of the fingerprint, which still matches kind_a1 at
        // the end. A matching fingerprint is therefore not enough for an upgrade; the version has
        // to fit as well.
        raw(path).exec("PRAGMA user_version = 1");
        QVERIFY_THROWS_EXCEPTION(UnsupportedOperationalSchemaException, OperationalDatabaseFactory(path).open());
        auto db = raw(path);
        QCOMPARE(schemaFingerprint(db), legacyFingerprint(QStringLiteral("kind_a1")));
    }

    void validationFailureRollsBackToTheOlderSchema()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::legacySchemaFile(QStringLiteral("kind_b1")), dir,
                                            QStringLiteral("db.sqlite3"));
        auto db = raw(path);
        seedRows(db);
        // Has to come before enforcement is turned on in the next statement, or the insert itself
        // would fail.
        db.execute("INSERT INTO branch_terminal (id, branch_id, terminal_no) VALUES (2, 77, 1)"); // no branch 77
        // Turned on so that the check after the failure can tell whether the migration puts the
        // setting back.
        db.exec("PRAGMA foreign_keys = ON");
        try {
            migrateRecognizedSchema(db);
            QFAIL("an upgrade with a foreign key violation was committed");
        } catch (const StateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The upgraded operational database failed validation."));
        }
        QCOMPARE(readInt(db, "PRAGMA foreign_keys"), std::int64_t{1});
        // Checked before the schema is read: inside a transaction left open, this connection would
        // see its own uncommitted state.
        QVERIFY(!db.inTransaction());
        QCOMPARE(schemaFingerprint(db), legacyFingerprint(QStringLiteral("kind_b1")));
        // The seeded terminal and the one that breaks the foreign key: a rollback keeps the bad
        // row too and does not clean it up.
        QCOMPARE(count(db, "branch_terminal"), std::int64_t{2});
        QCOMPARE(count(db, "invoice_payment"), std::int64_t{1});
        // Working tables of the upgrade must not survive the rollback. In LIKE an underscore
        // matches any single character, so the pattern is slightly wider than the literal prefix.
        QVERIFY(db.query("SELECT name FROM sqlite_master WHERE name LIKE '__pos_upgrade_%'").empty());
    }

    void currentSchemaIsNotTouched()
    {
        QTemporaryDir dir;
        const QString path = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("db.sqlite3"));
        auto db = raw(path);
        migrateRecognizedSchema(db);
        // Counts the rows inserted, updated or deleted on this connection, so 0 shows that no
        // table was copied; the fingerprint covers the schema itself.
        QCOMPARE(readInt(db, "SELECT total_changes()"), std::int64_t{0});
        QCOMPARE(schemaFingerprint(db), std::string(schema::currentFingerprint));
    }

    void unrecognisedColumnDefinitionFails()
    {
        QTemporaryDir dir;
        auto db = sqlite::Connection::open(dir.filePath(QStringLiteral("t.sqlite3")).toStdString(),
                                           sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
        // Differs from the column accepted in nullableStepKeepsRowsAndIndexes by its DEFAULT 2 in
        // place of DEFAULT 1. The step has to stop at a definition it does not know.
        db.exec("CREATE TABLE \"t\" (\n\t\"a\"\tINTEGER NOT NULL DEFAULT 2\n)");
        try {
            makeColumnsNullable(db, "t", {{"a", "INTEGER"}});
            QFAIL("an unknown definition was accepted");
        } catch (const StateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The t.a definition is not recognized."));
        }
    }

    void nullableStepKeepsRowsAndIndexes()
    {
        QTemporaryDir dir;
        auto db = sqlite::Connection::open(dir.filePath(QStringLiteral("t.sqlite3")).toStdString(),
                                           sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
        // Column a is NOT NULL and b is already nullable, so the step has to change the first and
        // accept the second as it stands.
        db.exec("CREATE TABLE \"t\" (\n\t\"id\"\tINTEGER,\n\t\"a\"\tINTEGER NOT NULL DEFAULT 1,\n\t\"b\"\tTEXT "
                "DEFAULT 1,\n\tPRIMARY KEY(\"id\")\n)");
        // SQLite drops an index together with its table, so a rebuild has to create it again.
        db.exec("CREATE INDEX \"idx_t_a\" ON \"t\" (\"a\")");
        db.execute("INSERT INTO t (id, a) VALUES (1, 5), (2, 6)");
        makeColumnsNullable(db, "t", {{"a", "INTEGER"}, {"b", "TEXT"}});
        // Compared character by character, tabs and line breaks included, because the schema
        // fingerprint changes with the whitespace of a statement.
        QCOMPARE(firstValue(db.query("SELECT sql FROM sqlite_master WHERE name = 't'")).text(),
                 std::string("CREATE TABLE \"t\" (\n\t\"id\"\tINTEGER,\n\t\"a\"\tINTEGER DEFAULT 1,\n\t\"b\"\tTEXT "
                             "DEFAULT 1,\n\tPRIMARY KEY(\"id\")\n)"));
        // 5 + 6 from the two rows inserted before the rebuild.
        QCOMPARE(readInt(db, "SELECT sum(a) FROM t"), std::int64_t{11});
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_t_a'"), std::int64_t{1});
        // Throws, and so fails the test, if NOT NULL is still in force.
        db.execute("INSERT INTO t (id, a) VALUES (3, NULL)");
    }

    void unquotedTableNameMakesTheRebuildFail()
    {
        QTemporaryDir dir;
        auto db = sqlite::Connection::open(dir.filePath(QStringLiteral("t.sqlite3")).toStdString(),
                                           sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
        // The column is in the accepted form, so the failure is an SQLite error from the rebuild
        // and not the StateError for an unknown definition.
        db.exec("CREATE TABLE t (\n\t\"a\"\tINTEGER NOT NULL DEFAULT 1\n)");
        QVERIFY_THROWS_EXCEPTION(sqlite::Error, makeColumnsNullable(db, "t", {{"a", "INTEGER"}}));
    }

    void rebuildRefusesToDropAColumn()
    {
        QTemporaryDir dir;
        auto db = sqlite::Connection::open(dir.filePath(QStringLiteral("t.sqlite3")).toStdString(),
                                           sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
        db.exec("CREATE TABLE \"t\" (\"a\" INTEGER, \"b\" INTEGER)");
        db.execute("INSERT INTO t VALUES (1, 2)");
        // The new definition lacks b. The error has to pass out of the lambda so that
        // immediateTransaction undoes what the rebuild had begun.
        QVERIFY_THROWS_EXCEPTION(sqlite::Error,
                                 db.immediateTransaction([&] { rebuildTable(db, "t", "CREATE TABLE \"t\" (\"a\" INTEGER)", {}); }));
        // Reading 2 from b proves that both the column and its row are still there.
        QCOMPARE(readInt(db, "SELECT b FROM t"), std::int64_t{2});
    }
};

QTEST_GUILESS_MAIN(TestOperationalDatabaseUpgrade)
#include "tst_operational_database_upgrade.moc"
