/*
 * Runs AppDatabase against real files in temporary folders and checks the key's form, lazy
 * opening, the schema of new and upgraded files, draft rows and closing. Most cases follow one
 * path: a file is prepared through a raw keyed connection or an earlier AppDatabase, opened again
 * so that the upgrade steps can run, then inspected through a second raw connection. The raw side
 * matters because AppDatabase changes a file while opening it, so it cannot show what was stored
 * before. Handles are counted for the whole process, so the tests compare the count with the value
 * taken before each of them started.
 */
#include "recovery_fixture.h"

#include "core/database/recovery/app_database.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace valtora;
using test::await;

namespace {

// SQLite's primary result code SQLITE_CONSTRAINT. The checks compare for equality, so
// Error::code() has to give the primary code: the extended code for a failed CHECK is 275 and
// would not match.
constexpr int sqliteConstraint = 19;
// SQLITE_NOTADB, which SQLite reports when the first page does not decode to a database. A wrong
// key and a missing key both end here.
constexpr int sqliteNotADatabase = 26;

// The name is fixed, so repeated calls with one directory give the same file; that is how a test
// closes a file and opens it again.
QString fileIn(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("valtora_sales_recovery.sqlite")); }

// Opens through AppDatabase and forces the file open, as the start-up gate does.
std::unique_ptr<AppDatabase> openNow(const QString& file, const QString& key)
{
    auto db = AppDatabase::openEncrypted(file, key);
    // openEncrypted() by itself leaves the disk alone. This query makes it create or upgrade the
    // file, and a failure there is thrown from here to the caller. Tests that drop the returned
    // pointer rely on the work being finished at this point.
    await(db->query("SELECT 1"));
    return db;
}

// Compares both lists in the order given, so a missing, extra or moved column fails as well as a
// changed one. QFAIL leaves just this helper; the caller has to ask QTest::currentTestFailed()
// before it goes on.
void compareColumns(const std::vector<test::Column>& actual, const std::vector<test::Column>& expected,
                    const QString& table)
{
    // Text is compared instead of the structs so that a failure can print both complete lists, one
    // column to a line.
    QStringList a, e;
    for (const auto& c : actual) a << test::describe(c);
    for (const auto& c : expected) e << test::describe(c);
    if (a != e) {
        QFAIL(qPrintable(QStringLiteral("%1 has columns\n  %2\nbut should have\n  %3")
                             .arg(table, a.join(QStringLiteral("\n  ")), e.join(QStringLiteral("\n  ")))));
    }
}

// Every table has the columns of the data model; with `exactOrder` false, columns that later
// versions added at the end of a table are compared by name only.
// Table -> the rows it holds.
using TableRows = QMap<QString, int>;

// With exactOrder the tables must come in the creation order of a new file and the columns in
// their defined order; without it both sides are sorted by name first. A failed check returns from
// this function only, so a caller with further checks that depend on the schema should test
// QTest::currentTestFailed().
void verifyCurrentSchema(sqlite::Connection& db, bool exactOrder)
{
    QCOMPARE(test::userVersion(db), 11);
    QStringList expectedNames;
    for (const auto& shape : test::currentSchema()) expectedNames << shape.name;
    QStringList actualNames = test::tableNames(db);
    // A table added by an upgrade step comes after the older ones, and a column added by ALTER
    // TABLE goes to the end of its table. An upgraded file may therefore differ from a new one in
    // order alone.
    if (!exactOrder) {
        actualNames.sort();
        expectedNames.sort();
    }
    QCOMPARE(actualNames, expectedNames);
    for (const auto& shape : test::currentSchema()) {
        auto actual = test::columnsOf(db, shape.name);
        auto expected = shape.columns;
        if (!exactOrder) {
            // Column names are unique within a table, so sorting by name gives one definite order
            // and pairs each column with its counterpart. The other properties are still compared
            // afterwards.
            auto byName = [](const test::Column& x, const test::Column& y) { return x.name < y.name; };
            std::sort(actual.begin(), actual.end(), byName);
            std::sort(expected.begin(), expected.end(), byName);
        }
        compareColumns(actual, expected, shape.name);
        // compareColumns() returns normally after a failure, so without this test the loop would
        // carry on and report further tables.
        if (QTest::currentTestFailed()) return;
    }
    // No index of our own, no trigger, no view: only the primary keys' automatic indexes.
    QCOMPARE(db.query("SELECT count(*) FROM sqlite_master WHERE type <> 'table' AND sql IS NOT NULL")
                 .at(0)
                 .at(0)
                 .integer(),
             0);
}

// Shows that the two flag columns refuse 2. Both inserts are meant to fail, so the tables stay as
// they were and a caller may count rows afterwards; the id 1 used here does not collide with the
// id 7 that the upgrade test stores.
void verifyFlagChecks(sqlite::Connection& db)
{
    try {
        db.execute("INSERT INTO shift_cache_entries (id, status, is_stale, cached_at_utc) VALUES (1, 'open', 2, 0)");
        QFAIL("is_stale accepted 2");
    } catch (const sqlite::Error& e) {
        // Code 19 stands for any broken constraint, a NOT NULL or duplicate key included. The
        // other values in the statement must therefore be acceptable, or the failure would say
        // nothing about the flag.
        QCOMPARE(e.code(), sqliteConstraint);
    }
    try {
        db.execute("INSERT INTO posted_sale_result_entries (transaction_uuid, invoice_no, invoice_id, payload_hash, "
                   "duplicate, acknowledged_at_utc) VALUES ('t', 'INV', 1, 'h', 2, 0)");
        QFAIL("duplicate accepted 2");
    } catch (const sqlite::Error& e) {
        QCOMPARE(e.code(), sqliteConstraint);
    }
}

// Seconds since the epoch as a test writes them, independent of the code under test.
qint64 seconds(const char* isoWithZone)
{
    // The zone is part of the text, so the result does not depend on the machine's local zone:
    // "2024-03-05T10:00:00Z" gives 1709632800.
    return QDateTime::fromString(QString::fromLatin1(isoWithZone), Qt::ISODateWithMs).toSecsSinceEpoch();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. init() and cleanup() run around each row, so every row
// gets its own baseline and handle check.
class TestAppDatabase : public QObject {
    Q_OBJECT

private slots:
    // Taking the count here makes the later checks relative, so a handle left by an earlier test
    // does not upset the following ones.
    void init() { baseline_ = AppDatabase::openConnectionCount(); }
    void cleanup()
    {
        // Runs after the test function has returned and its local databases are destroyed. A
        // handle that outlives its owner fails the test here even if the test's own checks passed,
        // including on paths where opening threw.
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_);
    }

    // ---- the key's form ----

    void malformedKeyIsRefusedBeforeTheFileIsTouched_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        // One digit too few and, in the next row, one too many: the length must be exactly 64,
        // with no padding or cutting.
        QTest::newRow("63 digits") << test::keyA.left(63);
        QTest::newRow("65 digits") << test::keyA + QLatin1Char('0');
        // From here on the keys are 64 characters long, so a length check alone would let them
        // pass and the characters themselves have to be examined.
        QTest::newRow("64 characters, one not hex") << test::keyA.left(63) + QLatin1Char('g');
        QTest::newRow("64 characters with a blank") << QLatin1Char(' ') + test::keyA.left(63);
        // The two characters of the prefix replace two digits (2 + 62 = 64), so the key is refused
        // for its x and not for its length.
        QTest::newRow("0x prefix") << QStringLiteral("0x") + test::keyA.left(62);
        // QChar::isDigit() is true for this character, so a check built on it would accept the
        // key. Hex digits have to be matched as ASCII.
        QTest::newRow("non-ASCII digits") << QString(64, QChar(0x0661)); // ARABIC-INDIC DIGIT ONE
        QTest::newRow("full-width letters") << QString(64, QChar(0xff41)); // FULLWIDTH LATIN SMALL LETTER A
    }

    void malformedKeyIsRefusedBeforeTheFileIsTouched()
    {
        QFETCH(QString, key);
        QTemporaryDir dir;
        // The folder "sub" does not exist yet. Its absence after the refusal shows that the key is
        // examined before any folder is created.
        const QString file = dir.filePath(QStringLiteral("sub/valtora_sales_recovery.sqlite"));
        try {
            AppDatabase::openEncrypted(file, key);
            QFAIL("a malformed key was accepted");
        } catch (const DatabaseKeyFormatException& e) {
            // The whole message is compared, which also fixes that it does not repeat the key it
            // was given.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Database key must be 32 bytes of hex."));
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("sub"))));
    }

    void fileIsOpenedAtTheFirstQueryNotBefore()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("nested/folder/valtora_sales_recovery.sqlite"));
        // Returns an object that has stored its path and key but has no handle, so it does not
        // count as an open connection.
        auto db = AppDatabase::openEncrypted(file, test::keyA);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nested"))));
        QVERIFY(!db->isConnected());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_);

        // The first query does all the outstanding work: it creates both missing folder levels and
        // the file, and raises the handle count by one.
        QCOMPARE(await(db->query("SELECT 1")).at(0).at(0), sqlite::Value(1));
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(db->isConnected());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_ + 1);
    }

    // ---- a new file ----

    void firstOpenCreatesEveryTableAtVersion9()
    {
        QTemporaryDir dir;
        // The returned pointer is not kept, so the database is destroyed at the end of this
        // statement and the raw connection below does not compete with an open handle.
        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        verifyCurrentSchema(raw, true);
        verifyFlagChecks(raw);
        // Flags without a default must be given.
        QVERIFY_THROWS_EXCEPTION(sqlite::Error,
                                 raw.execute("INSERT INTO posted_sale_result_entries (transaction_uuid, invoice_no, "
                                             "invoice_id, payload_hash, acknowledged_at_utc) VALUES ('t', 'I', 1, 'h', 0)"));
    }

    void fileIsEncryptedAndHoldsNoKey()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        await(db->saveSaleSessionDraft(QStringLiteral("{\"plain\":\"visible text\"}"), QStringLiteral("local-sales:1:S1"),
                                       QDateTime::currentDateTimeUtc()));
        // The bytes are read after the close has finished, so that the search below looks at what
        // was really written and does not pass because a page was still outstanding.
        await(db->close());
        const QByteArray bytes = test::readFile(fileIn(dir));
        // An unencrypted SQLite file begins with this text, so its absence shows that the header
        // is encrypted too and not just the rows.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("visible text"));
        // The key is looked for twice, as its 64 hex characters and, in the next check, as the 32
        // bytes they stand for.
        QVERIFY(!bytes.contains(test::keyA.toLatin1()));
        QVERIFY(!bytes.contains(QByteArray::fromHex(test::keyA.toLatin1())));

        // Without the key SQLite sees no database at all.
        auto plain = sqlite::Connection::open(fileIn(dir).toStdString(), sqlite::OpenFlag::readWrite);
        // Opening stays outside the try because SQLite does not read the file until the first
        // statement; the query is where the failure is expected.
        try {
            plain.query("SELECT count(*) FROM sqlite_master");
            QFAIL("the file reads without its key");
        } catch (const sqlite::Error& e) {
            QCOMPARE(e.code(), sqliteNotADatabase);
        }
    }

    void upperCaseKeyIsTheSameKey()
    {
        QTemporaryDir dir;
        {
            // The inner scope destroys this database before the file is opened again below.
            auto db = openNow(fileIn(dir), test::keyA);
            await(db->saveSaleSessionDraft(QStringLiteral("{}"), QStringLiteral("k"), QDateTime::currentDateTimeUtc()));
        }
        // Both spellings decode to the same 32 bytes. If the text itself were the key, this open
        // would fail as with a wrong key.
        auto db = openNow(fileIn(dir), test::keyA.toUpper());
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("{}")));
    }

    // ---- wrong key ----

    void wrongKeyFailsAtTheFirstQueryAndLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        openNow(fileIn(dir), test::keyA);
        // Taken after the first database is gone, so the later comparison covers the attempt with
        // the wrong key and nothing else.
        const QByteArray before = test::readFile(fileIn(dir));

        auto db = AppDatabase::openEncrypted(fileIn(dir), test::keyB); // the form is fine; nothing opens yet
        try {
            await(db->query("SELECT 1"));
            QFAIL("the wrong key opened the file");
        } catch (const sqlite::Error& e) {
            QCOMPARE(e.code(), sqliteNotADatabase);
            // Error texts can end up in logs, so the key must not appear in them in either case of
            // its letters.
            QVERIFY(!QString::fromUtf8(e.what()).contains(test::keyB, Qt::CaseInsensitive));
        }
        // A failed first query must leave no half-open handle: the object is not connected and the
        // count is back at the baseline.
        QVERIFY(!db->isConnected());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_);
        QCOMPARE(test::readFile(fileIn(dir)), before);
        // Looks at the whole folder, so a journal or other side file left behind by the failed
        // attempt would show up as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("valtora_sales_recovery.sqlite")});
    }

    // ---- versions ----

    void storedVersion11RunsNoStep()
    {
        QTemporaryDir dir;
        openNow(fileIn(dir), test::keyA);
        {
            // A step that ran would recreate these tables or fail on the others that exist.
            auto raw = test::openKeyed(fileIn(dir), test::keyA);
            raw.exec("DROP TABLE payment_evidence_entries");
            raw.exec("DROP TABLE card_operation_entries");
            raw.exec("DROP TABLE journal_identity_entries");
        }
        // The stored version is still 11 although three tables are gone. Opening goes by the
        // number and does not look at which tables exist, so they stay missing.
        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        QVERIFY(!test::tableNames(raw).contains(QStringLiteral("payment_evidence_entries")));
        QVERIFY(!test::tableNames(raw).contains(QStringLiteral("card_operation_entries")));
        QVERIFY(!test::tableNames(raw).contains(QStringLiteral("journal_identity_entries")));
        QCOMPARE(test::userVersion(raw), 11);
    }

    // An older file gets the steps it lacks and keeps its rows as they were: version 8 the table of
    // lost journals, version 9 the journal's identity (its lost journals kept), version 10 the
    // column of the cashier a refund paid out names.
    void anOlderVersionGetsItsStepsAndKeepsItsRows_data()
    {
        QTest::addColumn<QString>("olderFile");  // what makes today's file the older one, with its rows
        QTest::addColumn<bool>("tablesInOrder"); // whether the steps leave the tables in today's order
        QTest::addColumn<TableRows>("rows");     // table -> rows it holds afterwards
        // Both tables are dropped and come back through the steps, which puts them at the end of
        // the creation order; hence false for the order. The expected 0 shows that the
        // lost-journal table exists again and is empty.
        QTest::newRow("version 8")
            << QStringLiteral("DROP TABLE journal_loss_entries; DROP TABLE journal_identity_entries; "
                              "PRAGMA user_version = 8; "
                              "INSERT INTO money_command_entries (command_key, command_kind, terminal_id, shift_no, "
                              "reference, payload_json, state, created_at_utc_ms, updated_at_utc_ms) "
                              "VALUES ('c1', 'normalReturn', 1, 'S1', 'R1', '{}', 'sent', 5, 5);")
            << false
            << TableRows{{QStringLiteral("money_command_entries"), 1}, {QStringLiteral("journal_loss_entries"), 0}};
        // The lost-journal table is dropped and made again by hand with one row, which also moves
        // it in the creation order. The row must still be counted after the upgrade, so the step
        // may not recreate that table.
        QTest::newRow("version 9")
            << QStringLiteral("DROP TABLE journal_identity_entries; DROP TABLE journal_loss_entries; "
                              "CREATE TABLE journal_loss_entries (loss_id INTEGER PRIMARY KEY, detected_at_utc_ms "
                              "INTEGER NOT NULL, cause TEXT NOT NULL, set_aside_file TEXT NOT NULL, acknowledged_by "
                              "TEXT, acknowledged_at_utc_ms INTEGER); "
                              "INSERT INTO journal_loss_entries (detected_at_utc_ms, cause, set_aside_file) "
                              "VALUES (5, 'key lost', ''); PRAGMA user_version = 9;")
            << false
            << TableRows{{QStringLiteral("journal_loss_entries"), 1}, {QStringLiteral("journal_identity_entries"), 0}};
        // No table is dropped here, so the exact comparison applies: the column that the step
        // brings back must stand at the same place as in a new file.
        QTest::newRow("version 10")
            << QStringLiteral("ALTER TABLE card_operation_entries DROP COLUMN paid_out_cashier; "
                              "PRAGMA user_version = 10; "
                              "INSERT INTO card_operation_entries (terminal_transaction_id, command_key, "
                              "operation_kind, amount, state, terminal_answer, terminal_id, shift_no, "
                              "created_at_utc_ms, updated_at_utc_ms, paid_out_by, paid_out_at_utc_ms) "
                              "VALUES ('T1', 'c1', 'refund', '12.5', 'approved', '', 1, 'S1', 5, 5, 'Sipho', 6);")
            << true << TableRows{{QStringLiteral("card_operation_entries"), 1}};
    }

    void anOlderVersionGetsItsStepsAndKeepsItsRows()
    {
        QFETCH(QString, olderFile);
        QFETCH(bool, tablesInOrder);
        QFETCH(TableRows, rows);
        QTemporaryDir dir;
        openNow(fileIn(dir), test::keyA);
        // The script holds several statements, which is why it goes through exec(). The unnamed
        // connection ends with this statement, before AppDatabase opens the file again.
        test::openKeyed(fileIn(dir), test::keyA).exec(olderFile.toStdString());
        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        verifyCurrentSchema(raw, tablesInOrder);
        // Compares the number of rows per table, not their contents. A table that is missing
        // altogether would already have failed the schema check.
        for (auto table = rows.cbegin(); table != rows.cend(); ++table)
            QCOMPARE(test::countRows(raw, table.key()), table.value());
    }

    void versionAbove11RunsNoStepAndIsSetTo11()
    {
        QTemporaryDir dir;
        openNow(fileIn(dir), test::keyA);
        {
            auto raw = test::openKeyed(fileIn(dir), test::keyA);
            raw.exec("PRAGMA user_version = 12");
            // A witness for the step that copies cart drafts: had the steps run again, this row
            // would have produced a sale session draft, and the count below would not be 0.
            raw.execute("INSERT INTO cart_draft_entries VALUES ('c1', '{}', 5)");
        }
        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        // The stored number is lowered from 12 to 11 although no step ran, so opening writes its
        // own version whenever the two differ.
        QCOMPARE(test::userVersion(raw), 11);
        QCOMPARE(test::countRows(raw, QStringLiteral("sale_session_draft_entries")), 0);
        verifyCurrentSchema(raw, true);
    }

    // The pending card approvals of a version 7 file are real money: each becomes an approved card
    // operation of its command in the money journal, the command's ERP answer unknown, so that it
    // holds its section; the old table goes.
    void pendingCardApprovalsBecomeHeldCardOperations()
    {
        QTemporaryDir dir;
        {
            auto raw = test::openKeyed(fileIn(dir), test::keyA);
            test::createOldSchema(raw, 7);
            // Three approvals for two commands: r1 has T1, while p1 has T2 and T3. The upgrade has
            // to make one command per key but one card operation per approval.
            raw.execute("INSERT INTO pending_card_evidence_entries VALUES ('r1', 'T1', 'normalReturn', '12.5', "
                        "'INV-1', 'S7', 20, 1765900000000, 'answer 1')");
            raw.execute("INSERT INTO pending_card_evidence_entries VALUES ('p1', 'T2', 'debtorPayment', '40', "
                        "'Thabo', 'S7', 20, 1765900001000, 'answer 2')");
            raw.execute("INSERT INTO pending_card_evidence_entries VALUES ('p1', 'T3', 'debtorPayment', '5', "
                        "'Thabo', 'S7', 20, 1765900002000, 'answer 3')");
        }
        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        QVERIFY(!test::tableNames(raw).contains(QStringLiteral("pending_card_evidence_entries")));
        const auto commands =
            raw.query("SELECT command_key, command_kind, state, terminal_id FROM money_command_entries ORDER BY command_key");
        // T2 and T3 share p1, so three approvals give two commands. Sorted by key, p1 comes first
        // and r1 second.
        QCOMPARE(commands.size(), std::size_t(2));
        QCOMPARE(commands.at(0)["command_key"], sqlite::Value("p1"));
        QCOMPARE(commands.at(0)["command_kind"], sqlite::Value("debtorPayment"));
        QCOMPARE(commands.at(0)["state"], sqlite::Value("outcomeUnknown"));
        QCOMPARE(commands.at(1)["command_kind"], sqlite::Value("normalReturn"));
        const auto operations = raw.query("SELECT terminal_transaction_id, command_key, operation_kind, amount, state, "
                                          "terminal_answer FROM card_operation_entries ORDER BY terminal_transaction_id");
        QCOMPARE(operations.size(), std::size_t(3));
        // The kind of operation is derived from the command: the return r1 becomes a refund, the
        // debtor payment p1 a purchase. The amount is kept as the text '12.5', not turned into a
        // number.
        QCOMPARE(operations.at(0)["operation_kind"], sqlite::Value("refund"));
        QCOMPARE(operations.at(0)["amount"], sqlite::Value("12.5"));
        QCOMPARE(operations.at(0)["state"], sqlite::Value("approved"));
        QCOMPARE(operations.at(0)["terminal_answer"], sqlite::Value("answer 1"));
        QCOMPARE(operations.at(1)["operation_kind"], sqlite::Value("purchase"));
        QCOMPARE(operations.at(2)["command_key"], sqlite::Value("p1"));
    }

    void everyOlderVersionIsBroughtTo9WithItsData_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v <= 7; ++v) QTest::addRow("version %d", v) << v;
    }

    void everyOlderVersionIsBroughtTo9WithItsData()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        {
            auto raw = test::openKeyed(fileIn(dir), test::keyA);
            test::createOldSchema(raw, version);
            // The columns are named so that the statement fits the table at each of the seven
            // versions; columns that a version adds are left to their defaults.
            raw.execute("INSERT INTO shift_cache_entries (id, shift_no, status, cached_at_utc) VALUES (7, 'S7', 'open', 70)");
            raw.execute("INSERT INTO sale_outbox_entries (transaction_uuid, shift_no, posting_status, payload_json, "
                        "created_at_utc) VALUES ('u1', 'S7', 'pending', '{\"n\":1}', 1700000000)");
            raw.execute("INSERT INTO sale_outbox_entries (transaction_uuid, shift_no, posting_status, payload_json, "
                        "created_at_utc) VALUES ('u2', 'S7', 'posted', '{\"n\":2}', 1700000100)");
            // The cart draft table exists from version 2 on, so a version 1 file cannot hold such
            // a row.
            if (version >= 2) {
                raw.execute("INSERT INTO cart_draft_entries VALUES ('c1', '{\"lines\":[{\"ean\":\"1\"}]}', 1700000200)");
            }
        }

        openNow(fileIn(dir), test::keyA);
        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        // The order is not compared, because upgraded files receive tables and columns later than
        // a new file does.
        verifyCurrentSchema(raw, false);
        if (QTest::currentTestFailed()) return;
        verifyFlagChecks(raw);

        // The old tables keep their rows.
        QCOMPARE(test::countRows(raw, QStringLiteral("shift_cache_entries")), 1);
        QCOMPARE(test::countRows(raw, QStringLiteral("sale_outbox_entries")), 2);

        // Columns added later give existing rows their defaults; the occurrence time is the
        // creation time for rows that were there before it existed.
        const auto outbox = raw.query("SELECT * FROM sale_outbox_entries ORDER BY transaction_uuid");
        QCOMPARE(outbox.at(0)["print_status"], sqlite::Value("not_requested"));
        QCOMPARE(outbox.at(0)["terminal_id"], sqlite::Value(0));
        QCOMPARE(outbox.at(0)["device_id"], sqlite::Value(""));
        QCOMPARE(outbox.at(0)["last_error_code"], sqlite::Value());
        // The column arrives with version 3. For an older file the step fills it from the creation
        // time, so version 2 gives 1700000000; from version 3 on the insert above left it out and
        // its default 0 stays.
        const auto expectedOccurred = version < 3 ? 1700000000 : 0;
        QCOMPARE(outbox.at(0)["occurred_at_utc"], sqlite::Value(expectedOccurred));
        QCOMPARE(outbox.at(1)["occurred_at_utc"], sqlite::Value(version < 3 ? 1700000100 : 0));

        // The copies of the fourth step, only for files that were below it.
        const auto drafts = raw.query("SELECT * FROM sale_session_draft_entries");
        const auto retired = raw.query("SELECT * FROM legacy_outbox_retirement_entries ORDER BY transaction_uuid");
        // The copying belongs to the step from 3 to 4. A file already at 4 or above does not run
        // it, so both target tables stay empty even though the cart draft and outbox rows exist.
        if (version >= 4) {
            QCOMPARE(drafts.size(), std::size_t(0));
            QCOMPARE(retired.size(), std::size_t(0));
            return;
        }
        if (version == 1) {
            QCOMPARE(drafts.size(), std::size_t(0)); // no cart drafts could exist before version 2
        } else {
            QCOMPARE(drafts.size(), std::size_t(1));
            QCOMPARE(drafts.at(0)["transaction_uuid"], sqlite::Value("c1"));
            QCOMPARE(drafts.at(0)["schema_version"], sqlite::Value(1));
            QCOMPARE(drafts.at(0)["updated_at_utc"], sqlite::Value(1700000200));
            const QString json = QString::fromStdString(drafts.at(0)["session_json"].text());
            // The old draft is embedded unchanged under "draft", and the parts it never had are
            // filled with empty lists, null or "unknown". The text is compared exactly, so the
            // order of the members counts too.
            QCOMPARE(json, QStringLiteral(R"({"version":1,"draft":{"lines":[{"ean":"1"}]},"pricing":{"lines":[]},)"
                                          R"("employees":[],"paymentTypes":[],)"
                                          R"("shift":{"shiftNo":"","status":"unknown","openedAtUtc":null},)"
                                          R"("salesperson":null,"customer":null,"tender":null})"));
            QJsonParseError error{};
            // The step builds the JSON around stored text, so parsing it proves that the result is
            // well formed and that the one line of the cart is still reachable.
            const auto document = QJsonDocument::fromJson(json.toUtf8(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(document.object().value(QStringLiteral("draft")).toObject().value(QStringLiteral("lines")).toArray().size(),
                     1);
        }
        // Both outbox rows are retired, the posted one as well as the pending one, each with its
        // old status.
        QCOMPARE(retired.size(), std::size_t(2));
        QCOMPARE(retired.at(0)["transaction_uuid"], sqlite::Value("u1"));
        QCOMPARE(retired.at(0)["legacy_posting_status"], sqlite::Value("pending"));
        QCOMPARE(retired.at(0)["payload_json"], sqlite::Value("{\"n\":1}"));
        // The retirement time is the row's creation time, 1700000000, and not the moment of the
        // upgrade.
        QCOMPARE(retired.at(0)["retired_at_utc"], sqlite::Value(1700000000));
        QCOMPARE(retired.at(1)["legacy_posting_status"], sqlite::Value("posted"));
        QCOMPARE(retired.at(1)["retired_at_utc"], sqlite::Value(1700000100));
    }

    void failedUpgradeChangesNothingAndKeepsItsVersion()
    {
        QTemporaryDir dir;
        {
            auto raw = test::openKeyed(fileIn(dir), test::keyA);
            test::createOldSchema(raw, 3);
            raw.execute("INSERT INTO cart_draft_entries VALUES ('c1', '{}', 1)");
            // A table the fourth step creates is already there: that step fails.
            raw.exec("CREATE TABLE legacy_outbox_retirement_entries (x INTEGER)");
        }
        // Read after the raw connection is closed, so it holds the prepared version 3 file
        // including the table that stands in the way.
        const QByteArray before = test::readFile(fileIn(dir));
        auto db = AppDatabase::openEncrypted(fileIn(dir), test::keyA);
        QVERIFY_THROWS_EXCEPTION(sqlite::Error, await(db->query("SELECT 1")));
        QVERIFY(!db->isConnected());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_);

        auto raw = test::openKeyed(fileIn(dir), test::keyA);
        QCOMPARE(test::userVersion(raw), 3);
        // The fourth step also creates this table. Its absence shows that nothing of the failed
        // upgrade remains, whichever statement came first.
        QVERIFY(!test::tableNames(raw).contains(QStringLiteral("sale_session_draft_entries")));
        QVERIFY(!test::columnsOf(raw, QStringLiteral("sale_outbox_entries")).empty());
        // Byte equality is stronger than the checks above: the rollback must leave no rewritten
        // page, even one with equivalent contents.
        QCOMPARE(test::readFile(fileIn(dir)), before);
    }

    // ---- draft rows ----

    void savingTheSameKeyTwiceKeepsOneRowWithTheSecondJsonAndTime()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        const QString key = QStringLiteral("local-sales:3:SFT-001");
        const auto first = QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00Z"), Qt::ISODate);
        const auto second = QDateTime::fromString(QStringLiteral("2024-03-05T10:05:30Z"), Qt::ISODate);
        await(db->saveSaleSessionDraft(QStringLiteral("{\"n\":1}"), key, first));
        await(db->saveSaleSessionDraft(QStringLiteral("{\"n\":2}"), key, second));

        const auto entry = await(db->readSaleSessionDraftEntry(key));
        QVERIFY(entry.has_value());
        // Both times are whole seconds, so they compare equal after storage. The 1 is the schema
        // version that saving writes next to the JSON.
        QCOMPARE(*entry, (SaleSessionDraftEntry{key, 1, QStringLiteral("{\"n\":2}"), second}));
        // Reading by key would not reveal a second row with the same key, so the rows are counted
        // directly.
        auto rows = await(db->query("SELECT count(*) FROM sale_session_draft_entries"));
        QCOMPARE(rows.at(0).at(0), sqlite::Value(1));
    }

    void timeIsStoredAsWholeUtcSeconds_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("UTC") << QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00Z"), Qt::ISODate)
                             << seconds("2024-03-05T10:00:00Z");
        // 12:00 at +02:00 is 10:00 UTC. Storing the clock reading without converting it would be
        // 7200 seconds too high.
        QTest::newRow("offset +02:00 is converted")
            << QDateTime::fromString(QStringLiteral("2024-03-05T12:00:00+02:00"), Qt::ISODate)
            << seconds("2024-03-05T10:00:00Z");
        // 10:00:00.999 must give 10:00:00; rounding would give 10:00:01.
        QTest::newRow("fraction dropped, not rounded")
            << QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00.999Z"), Qt::ISODateWithMs)
            << seconds("2024-03-05T10:00:00Z");
        // Johannesburg is two hours ahead of UTC, so 08:30:15.500 becomes 06:30:15, with the
        // conversion and the dropped fraction tested together.
        QTest::newRow("named zone")
            << QDateTime(QDate(2024, 7, 1), QTime(8, 30, 15, 500), QTimeZone("Africa/Johannesburg"))
            << seconds("2024-07-01T06:30:15Z");
    }

    void timeIsStoredAsWholeUtcSeconds()
    {
        QFETCH(QDateTime, time);
        QFETCH(qint64, stored);
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        await(db->saveSaleSessionDraft(QStringLiteral("{}"), QStringLiteral("k"), time));
        // The column is read directly first; a reader and a writer with the same mistake would
        // otherwise cancel each other out in the check that follows.
        const auto rows = await(db->query("SELECT updated_at_utc FROM sale_session_draft_entries"));
        QCOMPARE(rows.at(0).at(0), sqlite::Value(static_cast<long long>(stored)));
        QCOMPARE(await(db->readSaleSessionDraftEntry(QStringLiteral("k")))->updatedAtUtc.toSecsSinceEpoch(), stored);
    }

    void invalidTimeIsRefusedAndNothingIsSaved()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        // A default QDateTime is invalid. The await stands inside the macro, so the test passes
        // whether the exception comes from the call itself or from waiting for its result.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 await(db->saveSaleSessionDraft(QStringLiteral("{}"), QStringLiteral("k"), QDateTime())));
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("k"))), std::nullopt);
    }

    void unknownKeyReadsNoneAndDeletesWithoutFailing()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        // A neighbouring key is stored first, so the reads and the delete below meet a table that
        // is not empty and could hit the wrong row.
        await(db->saveSaleSessionDraft(QStringLiteral("{\"keep\":true}"), QStringLiteral("local-sales:1:A"),
                                       QDateTime::currentDateTimeUtc()));
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:B"))), std::nullopt);
        QCOMPARE(await(db->readSaleSessionDraftEntry(QStringLiteral("local-sales:1:B"))), std::nullopt);
        await(db->deleteSaleSessionDraft(QStringLiteral("local-sales:1:B")));
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:A"))),
                 std::optional<QString>(QStringLiteral("{\"keep\":true}")));
    }

    void deleteRemovesOnlyThatRow()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        const auto now = QDateTime::currentDateTimeUtc();
        await(db->saveSaleSessionDraft(QStringLiteral("{\"a\":1}"), QStringLiteral("local-sales:1:A"), now));
        // The two keys differ in a single character, so a delete that matched on part of the key
        // would take this row as well.
        await(db->saveSaleSessionDraft(QStringLiteral("{\"b\":1}"), QStringLiteral("local-sales:2:A"), now));
        await(db->deleteSaleSessionDraft(QStringLiteral("local-sales:1:A")));
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:1:A"))), std::nullopt);
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:2:A"))),
                 std::optional<QString>(QStringLiteral("{\"b\":1}")));
    }

    void draftsSurviveAClose()
    {
        QTemporaryDir dir;
        // Characters outside ASCII stand in the JSON and in the key, so both have to survive the
        // way into the file and back; a damaged key would read as no draft at all.
        const QString json = QStringLiteral("{\"customer\":\"Zoë ñ €\"}");
        {
            auto db = openNow(fileIn(dir), test::keyA);
            await(db->saveSaleSessionDraft(json, QStringLiteral("local-sales:9:Ü"), QDateTime::currentDateTimeUtc()));
            await(db->close());
        }
        auto db = openNow(fileIn(dir), test::keyA);
        QCOMPARE(await(db->readSaleSessionDraftJson(QStringLiteral("local-sales:9:Ü"))), std::optional<QString>(json));
    }

    // ---- closing and the handle count ----

    void closeIsFinalAndCountsTheHandle()
    {
        QTemporaryDir dir;
        auto db = openNow(fileIn(dir), test::keyA);
        // A second file with its own key shows that the count covers all AppDatabase objects,
        // while closing one leaves the other open.
        auto other = openNow(dir.filePath(QStringLiteral("other.sqlite")), test::keyB);
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_ + 2);

        await(db->close());
        QVERIFY(db->isClosed());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_ + 1);
        // A second close is allowed and does nothing. If it lowered the count again, the handle of
        // the other database would go unnoticed.
        await(db->close());
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_ + 1);
        try {
            await(db->readSaleSessionDraftJson(QStringLiteral("k")));
            QFAIL("a closed database answered");
        } catch (const RecoveryDatabaseClosedException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The sales-recovery database is closed."));
        }
        // Destroying a database without calling close() gives its handle back too, and the tests
        // that just let the pointer go out of scope depend on that.
        other.reset();
        QCOMPARE(AppDatabase::openConnectionCount(), baseline_);
    }

    void closingBeforeTheFirstQueryOpensNothing()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::openEncrypted(fileIn(dir), test::keyA);
        // Closing does not open the file first in order to close it, and it is final all the same:
        // the query below is refused instead of opening the file late.
        await(db->close());
        QVERIFY_THROWS_EXCEPTION(RecoveryDatabaseClosedException, await(db->query("SELECT 1")));
        QVERIFY(!QFileInfo::exists(fileIn(dir)));
    }

private:
    // The number of handles open when the current test began; init() sets it anew each time, so
    // the 0 is never compared with.
    int baseline_ = 0;
};

// Starts a QCoreApplication without a GUI, so the tests run without a display. The moc file below
// is included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
