// The copies of posted transfers on the real schema: what each save writes, that a save is whole
// or absent, what the reads answer, and the offline variants of the transfer port.

#include "ibt_fixtures.h"

#include "features/ibt/data/sqlite_local_ibt_repository.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

const QString now = QStringLiteral("2026-03-01T08:00:00.123Z");

// Members are built in declaration order: the store takes both the database handle and the clock,
// so it must stay last, and it is destroyed first. Tests create a new fixture inside the test
// body, so rows and clock changes do not carry over from one test to the next.
struct StoreFixture {
    TerminalDatabase db;
    // The time has 123 milliseconds so that the tests can see them kept in the stored text, as in
    // 2026-03-01T08:00:00.123Z. It moves when a test calls advance, which makes timestamps
    // predictable to the millisecond.
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0, 123), Qt::UTC)};
    SqliteLocalIbtRepository store{db.database(), clock};

    StoreFixture()
    {
        // These are the other ends of the transfers; the terminal's own branch, id 10, is not
        // inserted here. Branch 13 has a NULL name on purpose, so that the destination list has to
        // sort and return a branch without one.
        db.exec(R"sql(
INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'ORT01', 'Airport'), (12, 'CPT01', 'Bellville'),
                                                        (13, 'DBN01', NULL);
)sql");
    }

    qint64 count(const char* sql) { return db.value(sql).integer(); }
    // A NULL comes back as the text "NULL", so a missing value fails the comparison with a
    // readable message. In SQL, joining with || gives NULL as soon as one part is NULL, so the
    // joined queries below also prove that all their columns are filled.
    QString text(const char* sql) { return QString::fromStdString(db.value(sql).toText().value_or("NULL")); }
    // Every row of the three transfer tables, so that "writes nothing" can be checked as a whole.
    QString snapshot()
    {
        // Ordering by id makes two snapshots of the same data equal as text. Empty tables add no
        // rows, so a store in which nothing was saved gives an empty string.
        QStringList rows;
        // The tag table is in the list too, because saving a sent transfer deletes tag rows and a
        // refused or failed save must leave them alone.
        for (const char* table : {"ibt_header", "ibt_detail", "ibt_confirm", "rfid_tag"}) {
            for (const auto& row : db.connection().query(std::string("SELECT * FROM ") + table + " ORDER BY id")) {
                QStringList values;
                for (const auto& value : row.values())
                    values.append(QString::fromStdString(value.toText().value_or("NULL")));
                rows.append(QString::fromLatin1(table) + QLatin1Char(':') + values.join(QLatin1Char('|')));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }
    // The same tag may be added for several branches under different row ids, which is how a test
    // can tell whose row a save removes. The defaults describe a live row with no change waiting
    // to be synced.
    void addTag(qint64 id, const char* tagId, qint64 branch, const char* status = "SYNCED", bool deleted = false)
    {
        db.execute("INSERT INTO rfid_tag (id, tag_id, product_id, branch_id, sync_status, deleted_at) "
                   "VALUES (?, ?, 1, ?, ?, ?)",
                   {id, tagId, branch, status, deleted ? sqlite::Value("2026-01-01T00:00:00.000Z") : sqlite::Value()});
    }
};

// Builds an incoming transfer from branch 11 that agrees with itself: lineCount follows the list,
// so a test can break a single rule and know which one was refused. The header totals stay 100, 15
// and 115 however many lines there are. The id 900 is the record's own; the first local header
// still gets id 1, as the confirmation test shows.
IbtRecord downloaded(QList<qint64> lineNumbers, qint64 to = TerminalDatabase::branchId)
{
    IbtRecord record;
    record.id = 900;
    record.ibtNo = QStringLiteral("IBT-IN-1");
    record.shiftNo = QStringLiteral("SFTORT1-7");
    record.branchFromId = 11;
    record.branchToId = to;
    record.date = QDateTime(QDate(2026, 2, 28), QTime(15, 30), Qt::UTC);
    record.lineCount = lineNumbers.size();
    record.totalBt = dec("100");
    record.vat = dec("15");
    record.totalAt = dec("115");
    for (const qint64 n : lineNumbers) {
        IbtLine line;
        line.line = n;
        line.productId = 40 + n;
        line.ean = QStringLiteral("600000000%1").arg(n);
        line.quantity = dec("2");
        line.cost = dec("50");
        line.totalBt = dec("100");
        line.rfidTagId = n == 1 ? std::optional<qint64>(77) : std::nullopt;
        record.lines.append(line);
    }
    return record;
}

} // namespace

// Lets a data table carry a whole IbtRecord as a column. The macro has to stand outside any
// namespace and before the first use of the column.
Q_DECLARE_METATYPE(valtora::IbtRecord)

class TestSqliteLocalIbtRepository : public QObject {
    Q_OBJECT

private slots:
    // A value exactly halfway goes to the neighbour whose last digit is even: 0.125 lies between
    // 0.12 and 0.13 and becomes 0.12, while 0.135 becomes 0.14. Just above the half, 0.1251 goes
    // up as usual. The values are written as text because a binary floating-point number cannot
    // hold 0.135 exactly, and the case would no longer be a half.
    void roundsHalvesToEven_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("half down to even") << "0.125"
                                           << "0.12";
        QTest::newRow("half up to even") << "0.135"
                                         << "0.14";
        QTest::newRow("above half") << "0.1251"
                                    << "0.13";
        QTest::newRow("negative half") << "-0.125"
                                       << "-0.12";
    }
    void roundsHalvesToEven()
    {
        QFETCH(QString, value);
        QFETCH(QString, rounded);
        QCOMPARE(
            QString::fromStdString(SqliteLocalIbtRepository::erpRound(dec(value.toLatin1().constData())).toString()),
            rounded);
    }

    // No read-back is passed, so the amounts have to come from the command itself. The two lines
    // cover a plain product and a tagged one, and the checks then go through the stored rows first
    // and the returned record last.
    void storesASentTransferComputedLocally()
    {
        StoreFixture f;
        // The same tag is known at the terminal's branch and at branch 11, so that the save has
        // one row to delete and one to leave.
        f.addTag(1, "E28011700000000000000001", TerminalDatabase::branchId);
        f.addTag(2, "E28011700000000000000001", 11);
        const IbtDraftLine plain{ibtProduct(31, "6009014800563"), dec("3"), std::nullopt};
        const IbtDraftLine tagged{ibtProduct(1, "6009012424860", "100"), dec("1"),
                                  ibtTag(501, "E28011700000000000000001", 1)};

        // The number is handed over with spaces around it; the checks below expect it trimmed,
        // both in the rows and in the returned record.
        const IbtRecord stored =
            await(f.store.saveSentIbt(ibtCommand({plain, tagged}), QStringLiteral(" IBT-0042 "), std::nullopt));

        QCOMPARE(f.text("SELECT total_bt FROM ibt_detail WHERE line = 1"), QStringLiteral("29.97"));
        // The figures fit a rate of 15 percent: 29.97 gives 4.4955, which rounds to 4.50 and is
        // stored without the trailing zero. Adding it to 29.97 gives the 34.47 expected next.
        QCOMPARE(f.text("SELECT vat FROM ibt_detail WHERE line = 1"), QStringLiteral("4.5"));
        QCOMPARE(f.text("SELECT total_at FROM ibt_detail WHERE line = 1"), QStringLiteral("34.47"));
        // The header adds up the rounded lines: 34.47 for the first and 115 for the second, which
        // is 100 plus 15.
        QCOMPARE(f.text("SELECT total_at FROM ibt_header"), QStringLiteral("149.47"));
        // A detail number is the transfer number, a dash and the line number. The tag id stored is
        // 501, the one in the command, and not 1, the id of the local tag row.
        QCOMPARE(f.text("SELECT ibt_detail_no || '/' || rfidtag_id FROM ibt_detail WHERE line = 2"),
                 QStringLiteral("IBT-0042-2/501"));
        // Compared as text, so the order of the keys and the lack of spaces count as well as the
        // values.
        QCOMPARE(f.text("SELECT jparams FROM ibt_header"),
                 QStringLiteral(R"({"remarks":"fragile","destination_branch_id":11})"));
        QCOMPARE(f.text("SELECT reference || '/' || type || '/' || lines || '/' || branch_to || '/' || terminal "
                        "FROM ibt_header"),
                 QStringLiteral("REF-7/IBT/2/11/2"));
        // The copy of a posted transfer is written as already synced, with SYNC as the source, so
        // it does not look like a local change still to be sent. Its date is the fixture clock's
        // time, milliseconds included.
        QCOMPARE(f.count("SELECT count(*) FROM ibt_header WHERE date = '2026-03-01T08:00:00.123Z' AND "
                         "sync_status = 'SYNCED' AND last_modified_source = 'SYNC' AND last_synced_at LIKE '%Z' "
                         "AND sync_error IS NULL"),
                 1);
        // Expecting 2 means that both lines must meet all the conditions at once. Comparing
        // updated_at with date checks that a line gets one and the same timestamp in both columns.
        QCOMPARE(f.count("SELECT count(*) FROM ibt_detail WHERE sync_status = 'SYNCED' AND "
                         "last_modified_source = 'SYNC' AND updated_at = date AND date LIKE '%Z' AND "
                         "created_by = 'thandi'"),
                 2);
        // Only this branch's row of the tag goes: the tag has left the branch.
        QCOMPARE(f.text("SELECT group_concat(branch_id) FROM rfid_tag"), QStringLiteral("11"));

        QCOMPARE(stored.ibtNo, QStringLiteral("IBT-0042"));
        QCOMPARE(stored.branchFromName, QStringLiteral("Main Street"));
        QCOMPARE(stored.branchToName, QStringLiteral("Airport"));
        QCOMPARE(stored.totalBt, dec("129.97"));
        QCOMPARE(stored.lines.size(), 2);
        QCOMPARE(stored.lines.at(1).rfidTagId, std::optional<qint64>(501));
        QVERIFY(!stored.lines.at(0).rfidTagId.has_value());
    }

    // A save that finds its number already stored returns the existing copy. The clock moves five
    // minutes between the two calls, so a timestamp written again would show up in the snapshot.
    void aRepeatedSentSaveWritesNothing()
    {
        StoreFixture f;
        const CreateIbtCommand command = ibtCommand({{ibtProduct(31, "6009014800563"), dec("3"), std::nullopt}});
        const IbtRecord first = await(f.store.saveSentIbt(command, QStringLiteral("IBT-1"), std::nullopt));
        const QString before = f.snapshot();
        f.clock.advance(std::chrono::minutes(5));

        const IbtRecord again = await(f.store.saveSentIbt(command, QStringLiteral("IBT-1"), std::nullopt));

        QCOMPARE(f.snapshot(), before);
        QCOMPARE(again.id, first.id);
    }

    void takesTheReadBacksTotalsAndItsMatchingLines()
    {
        StoreFixture f;
        IbtRecord readBack = downloaded({1, 2});
        readBack.ibtNo = QStringLiteral("IBT-9");
        readBack.branchFromId = TerminalDatabase::branchId;
        readBack.branchToId = 11;
        readBack.lines[0].productId = 31; // matches line 1 of the command
        readBack.lines[0].totalBt = dec("28");
        readBack.lines[0].vat = dec("4.2");
        readBack.lines[0].totalAt = dec("32.2");
        readBack.lines[1].productId = 999; // another product: line 2 is computed locally
        const CreateIbtCommand command = ibtCommand({{ibtProduct(31, "6009014800563"), dec("3"), std::nullopt},
                                                     {ibtProduct(32, "6009014879750"), dec("3"), std::nullopt}});

        const IbtRecord stored = await(f.store.saveSentIbt(command, QStringLiteral("IBT-9"), readBack));

        QCOMPARE(stored.lines.at(0).totalAt, dec("32.2"));
        QCOMPARE(stored.lines.at(1).totalAt, dec("34.47"));
        // The header total is the read-back's own and is not summed again: the two stored lines
        // would give 66.67.
        QCOMPARE(stored.totalAt, dec("115"));
        // The date comes from the read-back as well, not from the clock, and whole seconds are
        // still written with three decimals.
        QCOMPARE(f.text("SELECT date FROM ibt_header"), QStringLiteral("2026-02-28T15:30:00.000Z"));
    }

    // Two separate reasons for refusal: a command without lines under a good number, and a good
    // command whose number is blank once trimmed.
    void refusesASentTransferWithoutNumberOrLines()
    {
        StoreFixture f;
        QVERIFY_THROWS_EXCEPTION(IbtCreationException,
                                 await(f.store.saveSentIbt(ibtCommand({}), QStringLiteral("IBT-1"), std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(
            IbtCreationException,
            await(f.store.saveSentIbt(ibtCommand({{ibtProduct(31, "6009014800563"), dec("1"), std::nullopt}}),
                                      QStringLiteral("  "), std::nullopt)));
        QCOMPARE(f.count("SELECT count(*) FROM ibt_header"), 0);
    }

    // The save deletes the tag before it writes the header, so a failure at the header shows
    // whether both steps share one transaction. If they did not, the tag would be gone although no
    // transfer was stored.
    void aFailedSentSaveLeavesNothingNotEvenTheTagDeletes()
    {
        StoreFixture f;
        f.addTag(1, "E28011700000000000000001", TerminalDatabase::branchId);
        // A second header with the same number makes the header write fail after the tag delete.
        f.db.exec("INSERT INTO ibt_header (id, ibt_no) VALUES (1, 'IBT-5'), (2, 'IBT-5')");
        // Taken after the tag and the two headers are in place, so these rows have to survive the
        // failed save unchanged.
        const QString before = f.snapshot();
        const CreateIbtCommand command =
            ibtCommand({{ibtProduct(1, "6009012424860"), dec("1"), ibtTag(501, "E28011700000000000000001", 1)}});

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(f.store.saveSentIbt(command, QStringLiteral("IBT-5"), std::nullopt)));

        QCOMPARE(f.snapshot(), before);
        // A transaction left open on this connection would get in the way of the next save, so the
        // failure has to end it as well as undo the rows.
        QVERIFY(!f.db.connection().inTransaction());
    }

    // The transfer is downloaded at 08:00:00.123 and confirmed after the clock moves an hour, so
    // 09:00:00.123 on the lines can only come from the confirmation. It marks the header and both
    // lines and adds a confirmation row that points to the header.
    void confirmsAStoredTransfer()
    {
        StoreFixture f;
        await(f.store.saveDownloadedIbt(downloaded({1, 2}), TerminalDatabase::registration()));
        f.clock.advance(std::chrono::hours(1));

        await(f.store.saveConfirmedIbt(ibtEmployee(), QStringLiteral("IBT-IN-1"), ibtShift(),
                                       TerminalDatabase::registration()));

        QCOMPARE(f.count("SELECT confirmed FROM ibt_header"), 1);
        QCOMPARE(f.count("SELECT count(*) FROM ibt_detail WHERE confirmed = 1 AND "
                         "date_confirmed = '2026-03-01T09:00:00.123Z' AND updated_by = 'thandi'"),
                 2);
        QCOMPARE(f.text("SELECT ibt_header_id || '/' || branch_id || '/' || terminal || '/' || shift_no || '/' || "
                        "sync_status FROM ibt_confirm"),
                 QStringLiteral("1/10/2/SFTJHB2Z-000041/SYNCED"));
    }

    // A transfer can be confirmed before this terminal has a copy of it. The confirmation is then
    // kept by its number with no header id, and no header is made up for it.
    void confirmsATransferWithoutLocalCopy()
    {
        StoreFixture f;
        await(f.store.saveConfirmedIbt(ibtEmployee(), QStringLiteral("IBT-X"), ibtShift(),
                                       TerminalDatabase::registration()));
        QCOMPARE(f.count("SELECT count(*) FROM ibt_confirm WHERE ibt_no = 'IBT-X' AND ibt_header_id IS NULL"), 1);
        QCOMPARE(f.count("SELECT count(*) FROM ibt_header"), 0);
    }

    void refusesToConfirmAnotherBranchsTransfer()
    {
        StoreFixture f;
        // The header is stored under branch 10 but addressed to branch 12. The destination
        // decides: the terminal's branch may not confirm it, although the row carries that
        // branch's id.
        f.db.exec(
            "INSERT INTO ibt_header (id, ibt_no, branch_id, branch_to, confirmed) VALUES (4, 'IBT-O', 10, '12', 0)");
        const QString before = f.snapshot();

        QVERIFY_THROWS_EXCEPTION(IbtDestinationNotAllowedException,
                                 await(f.store.saveConfirmedIbt(ibtEmployee(), QStringLiteral("IBT-O"), ibtShift(),
                                                                TerminalDatabase::registration())));
        QCOMPARE(f.snapshot(), before);
    }

    void aDroppedLineStaysDeleted()
    {
        StoreFixture f;
        const IbtRecord first = await(f.store.saveDownloadedIbt(downloaded({1, 2, 3}), TerminalDatabase::registration()));
        QCOMPARE(first.lines.size(), 3);

        const IbtRecord again = await(f.store.saveDownloadedIbt(downloaded({1, 3}), TerminalDatabase::registration()));

        QCOMPARE(again.id, first.id);
        QCOMPARE(again.lines.size(), 2);
        QCOMPARE(again.lines.at(1).line, 3);
        QCOMPARE(again.lines.at(0).rfidTagId, std::optional<qint64>(77));
        QCOMPARE(f.count("SELECT count(*) FROM ibt_detail WHERE deleted_at IS NOT NULL"), 1);
        QCOMPARE(f.text("SELECT ibt_detail_no FROM ibt_detail WHERE deleted_at IS NOT NULL"),
                 QStringLiteral("IBT-IN-1-2"));
        QCOMPARE(again.branchFromName, QStringLiteral("Airport"));
        QCOMPARE(again.shiftNo, QStringLiteral("SFTORT1-7"));
    }

    void refusesADownloadedTransferThatDoesNotAgree_data()
    {
        QTest::addColumn<IbtRecord>("record");
        QTest::addColumn<bool>("destination");
        IbtRecord duplicate = downloaded({1, 1});
        QTest::newRow("two lines numbered 1") << duplicate << false;
        IbtRecord lineZero = downloaded({0, 1});
        QTest::newRow("a line numbered 0") << lineZero << false;
        IbtRecord count = downloaded({1, 2});
        count.lineCount = 3;
        QTest::newRow("declared count differs") << count << false;
        IbtRecord blank = downloaded({1});
        blank.ibtNo = QStringLiteral("  ");
        QTest::newRow("blank number") << blank << false;
        QTest::newRow("another destination") << downloaded({1}, 12) << true;
    }
    void refusesADownloadedTransferThatDoesNotAgree()
    {
        QFETCH(IbtRecord, record);
        QFETCH(bool, destination);
        StoreFixture f;
        // The expected exception is a type and cannot be a column of the table, so a flag picks
        // between the two checks.
        if (destination) {
            QVERIFY_THROWS_EXCEPTION(IbtDestinationNotAllowedException,
                                     await(f.store.saveDownloadedIbt(record, TerminalDatabase::registration())));
        } else {
            QVERIFY_THROWS_EXCEPTION(IbtCreationException,
                                     await(f.store.saveDownloadedIbt(record, TerminalDatabase::registration())));
        }
        // Nothing was put into the four tables beforehand, so an empty snapshot means that the
        // refused record left no header and no lines.
        QCOMPARE(f.snapshot(), QString());
    }

    // Branches reach the employee through groups. Groups 1 and 2 both hold branch 11, which must
    // appear once. Branch 10 is the terminal's own and is left out. Branch 14 hangs on a group
    // whose link is deleted here and otherwise belongs to employee 6.
    void listsDestinationsOnceByNameCodeAndId()
    {
        StoreFixture f;
        f.db.exec(R"sql(
INSERT INTO branch_group (id, code) VALUES (1, 'ALL'), (2, 'GP'), (3, 'OLD');
INSERT INTO branch_set (id, branch_group_id, branch_id) VALUES (1, 1, 10), (2, 1, 11), (3, 1, 12), (4, 2, 11),
                                                              (5, 2, 13), (6, 3, 14);
INSERT INTO branch (id, branch_code, branch_name) VALUES (14, 'GONE', 'Gone');
INSERT INTO employee_branch (id, employee_id, branch_group_id) VALUES (1, 5, 1), (2, 5, 2), (3, 6, 3);
INSERT INTO employee_branch (id, employee_id, branch_group_id, deleted_at) VALUES (4, 5, 3, '2026-01-01');
)sql");
        const QList<IbtBranch> branches =
            await(f.store.loadDestinationBranches(ibtEmployee(), TerminalDatabase::registration()));
        QStringList names;
        for (const IbtBranch& branch : branches)
            names.append(QStringLiteral("%1:%2:%3").arg(branch.id).arg(branch.code, branch.name));
        // Branch 13 comes first because its missing name sorts as an empty one, ahead of Airport
        // and Bellville.
        QCOMPARE(names, QStringList({QStringLiteral("13:DBN01:"), QStringLiteral("11:ORT01:Airport"),
                                     QStringLiteral("12:CPT01:Bellville")}));
    }

    void readsTheSlipPrinter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << " Till-2 "
                               << "Till-2";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void readsTheSlipPrinter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        StoreFixture f;
        f.db.execute("UPDATE branch_terminal SET slip_printer = ? WHERE id = 20", {stored.toStdString()});
        // A blank setting counts as no printer; the fallback to an empty string lets one column
        // describe both rows of the table.
        QCOMPARE(f.store.loadSlipPrinter(TerminalDatabase::registration()).value_or(QString()), expected);
        TerminalRegistration other = TerminalDatabase::registration();
        // The rest of the registration stays the same, so finding no printer shows that the
        // terminal number takes part in the lookup.
        other.terminalNo = 3;
        QVERIFY(!f.store.loadSlipPrinter(other).has_value());
    }

    // A failed sync counts as unsynced just like a pending one, since the change has not gone
    // through in either case. The last two rows have a pending status but must still answer no:
    // one belongs to another branch, the other is deleted.
    void tellsWhetherATagHoldsAnUnsyncedChange_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("pending");
        QTest::newRow("pending") << "PENDING" << TerminalDatabase::branchId << false << true;
        QTest::newRow("failed") << "FAILED" << TerminalDatabase::branchId << false << true;
        QTest::newRow("synced") << "SYNCED" << TerminalDatabase::branchId << false << false;
        // The value has to be given as qint64, because test data must match the type of its column
        // exactly and a plain 11 would be an int.
        QTest::newRow("another branch") << "PENDING" << qint64(11) << false << false;
        QTest::newRow("deleted row") << "PENDING" << TerminalDatabase::branchId << true << false;
    }
    void tellsWhetherATagHoldsAnUnsyncedChange()
    {
        QFETCH(QString, status);
        QFETCH(qint64, branch);
        QFETCH(bool, deleted);
        QFETCH(bool, pending);
        StoreFixture f;
        f.addTag(1, "E28011700000000000000001", branch, status.toLatin1().constData(), deleted);
        QCOMPARE(
            await(f.store.rfidTagPendingSync(QStringLiteral("E28011700000000000000001"), TerminalDatabase::branchId)),
            pending);
    }

    // One outgoing and one incoming transfer are stored, and each read must return its own and not
    // the other. The lists carry headers without lines, so the number of lines has to come from
    // lineCount.
    void offlineReadsAnswerFromTheCopies()
    {
        StoreFixture f;
        await(f.store.saveSentIbt(ibtCommand({{ibtProduct(31, "6009014800563"), dec("1"), std::nullopt}}),
                                  QStringLiteral("IBT-OUT"), std::nullopt));
        await(f.store.saveDownloadedIbt(downloaded({1}), TerminalDatabase::registration()));

        const QList<IbtRecord> history = await(f.store.loadHistory(TerminalDatabase::registration()));
        const QList<IbtRecord> pending = await(f.store.loadPendingReceipts(TerminalDatabase::registration()));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.front().ibtNo, QStringLiteral("IBT-OUT"));
        QVERIFY(history.front().lines.isEmpty());
        QCOMPARE(history.front().lineCount, 1);
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.front().ibtNo, QStringLiteral("IBT-IN-1"));
        QVERIFY(!await(f.store.findById(4242)).has_value());
    }

    // These calls cannot be answered from the local copies. The command given to createIbt has no
    // lines, yet the error is the one about being online, so the refusal comes before any check of
    // the content.
    void refusesWhatNeedsTheErp()
    {
        StoreFixture f;
        const TerminalRegistration terminal = TerminalDatabase::registration();
        QVERIFY_THROWS_EXCEPTION(IbtOnlineRequiredException,
                                 await(f.store.resolveScan(QStringLiteral("6009014800563"), 11, terminal)));
        QVERIFY_THROWS_EXCEPTION(IbtOnlineRequiredException, await(f.store.createIbt(ibtCommand({}))));
        QVERIFY_THROWS_EXCEPTION(IbtOnlineRequiredException,
                                 await(f.store.confirmIbt(QStringLiteral("4826"), ibtEmployee(), QStringLiteral("I"),
                                                          ibtShift(), terminal)));
        QVERIFY_THROWS_EXCEPTION(IbtOnlineRequiredException, await(f.store.loadOwnerBranches(11)));
    }
};

// The tests need an event loop but no windows, so a core application is enough. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSqliteLocalIbtRepository)
#include "tst_sqlite_local_ibt_repository.moc"
