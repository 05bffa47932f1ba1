// Crash safety of return recording: a child process reserves numbers for refunds and records them
// on a database file, and is killed with SIGKILL at random points of its work, paced by the returns
// it reports recorded. Every restart records the last recorded return again with the same snapshot.
// After every kill the file must be intact and hold each recorded return once, with its goods
// restocked exactly once and its original line marked.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200 with CI=true, 40 otherwise).

#include "crash_return_plan.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include "core/database/operational/operational_database.h"
#include "support/schema_fixture.h"

#include <QtTest>

#include <iterator>
#include <map>
#include <string>

using namespace valtora;
using namespace valtora::test::returncrash;

namespace {

// Runs a child process again and again on one database file, kills it, and after each kill
// compares the file with what the plan says it must hold. The file is never reset between kills,
// so an error left by an early kill stays there for later checks to find. The checks rest on
// returns being recorded in index order from 0: the number of refund headers alone tells which
// returns, lines, stock and marks to expect. This process closes its own connections before the
// child starts.
qint64 integer(sqlite::Connection& db, const std::string& sql)
{
    // The query must give at least one row, which a count always does. A NULL becomes -1, which
    // matches no valid count and so surfaces as a mismatch.
    return db.query(sql).front().at(0).toInt64().value_or(-1);
}

// The rows of `table` per invoice number.
std::map<std::string, qint64> countsBy(sqlite::Connection& db, const std::string& table)
{
    // Grouping yields each invoice number once, so emplace drops nothing. A number without rows
    // has no entry at all, and the caller has to read that as 0.
    std::map<std::string, qint64> counts;
    for (const auto& row :
         db.query("SELECT invoice_no, count(*) FROM " + table + " WHERE invoice_no IS NOT NULL GROUP BY invoice_no"))
        counts.emplace(row.at(0).text(), row.at(1).integer());
    return counts;
}

// What the file holds after a kill; "" when all holds. `recorded` answers the number of returns.
QString verify(const QString& file, qint64& recorded)
{
    sqlite::Connection db = test::openAfterKill(file);
    // SQLite answers with the single row "ok" when it finds no problem; otherwise the first row
    // already describes one.
    const QString integrity = QString::fromStdString(db.query("PRAGMA integrity_check").front().at(0).text());
    if (integrity != QLatin1String("ok")) return QStringLiteral("integrity check: ") + integrity;

    // Set only once the integrity check has passed; on an earlier exit the caller keeps its
    // previous value.
    recorded = integer(db, "SELECT count(*) FROM invoice_header WHERE type = 'RFD'");
    // Read in three passes rather than three queries a return: the file grows with every kill.
    std::multimap<std::string, sqlite::Row> headers;
    // A multimap keeps headers that share a UUID side by side, so a return recorded twice can be
    // counted instead of being hidden.
    for (auto& row : db.query("SELECT transaction_uuid, invoice_no, sync_status FROM invoice_header "
                              "WHERE transaction_uuid IS NOT NULL"))
        headers.emplace(row["transaction_uuid"].text(), std::move(row));
    const std::map<std::string, qint64> detailsOf = countsBy(db, "invoice_detail");
    const std::map<std::string, qint64> paymentsOf = countsBy(db, "invoice_payment");
    // With 3 headers, returns 0, 1 and 2 must each be found exactly once. If 1 were missing and 3
    // present, index 1 would be reported as recorded 0 times.
    for (qint64 index = 0; index < recorded; ++index) {
        const auto [first, last] = headers.equal_range(transactionUuid(index).toStdString());
        const auto found = std::distance(first, last);
        if (found != 1) return QStringLiteral("return %1 is recorded %2 times").arg(index).arg(found);
        // The iterator may be followed only because the count above was exactly one.
        const sqlite::Row& row = first->second;
        const std::string number = row["invoice_no"].text();
        if (row["sync_status"].text() != "SYNCED") return QStringLiteral("return %1 is not SYNCED").arg(index);
        const auto detailCount = detailsOf.find(number);
        const auto paymentCount = paymentsOf.find(number);
        // A missing entry counts as 0, so a header written without its line or payment is
        // reported.
        const qint64 details = detailCount == detailsOf.end() ? 0 : detailCount->second;
        const qint64 payments = paymentCount == paymentsOf.end() ? 0 : paymentCount->second;
        if (details != 1 || payments != 1) {
            return QStringLiteral("return %1 (%2) has %3 lines and %4 payments")
                .arg(index)
                .arg(QString::fromStdString(number))
                .arg(details)
                .arg(payments);
        }
    }
    // A distinct count skips NULL, so a return without a number is caught here as well as two
    // returns sharing one.
    const qint64 numbers = integer(db, "SELECT count(DISTINCT invoice_no) FROM invoice_header WHERE type = 'RFD'");
    if (numbers != recorded) return QStringLiteral("%1 returns share %2 numbers").arg(recorded).arg(numbers);

    // The sum starts at 0, so the check relies on product 601 having no stock before the first
    // return.
    qint64 expectedStock = 0;
    for (qint64 index = 0; index < recorded; ++index) expectedStock += returnedQuantity(index);
    const qint64 onHand = integer(db, "SELECT on_hand FROM stock WHERE product_id = 601");
    if (onHand != expectedStock) {
        return QStringLiteral("stock is %1 after %2 returns, expected %3: goods restocked %4")
            .arg(onHand)
            .arg(recorded)
            .arg(expectedStock)
            .arg(onHand > expectedStock ? QStringLiteral("twice") : QStringLiteral("not at all"));
    }
    const qint64 marked =
        integer(db, "SELECT count(*) FROM invoice_detail WHERE guid_invoice_detail LIKE 'orig-%' AND credit_note_ref_used = 1");
    if (marked != recorded) return QStringLiteral("%1 original lines marked for %2 returns").arg(marked).arg(recorded);
    // The total could be right with the wrong line marked, so the newest return is looked up by
    // name: after 4 returns that is orig-3. With none recorded there is no such line to ask for.
    if (recorded > 0 &&
        integer(db, "SELECT credit_note_ref_used FROM invoice_detail WHERE guid_invoice_detail = 'orig-" +
                        std::to_string(recorded - 1) + "'") != 1) {
        return QStringLiteral("the original line of return %1 is not marked").arg(recorded - 1);
    }
    return QString();
}

} // namespace

class TestReturnRecordingCrash : public QObject {
    Q_OBJECT

private slots:
    void everyRecordingSurvivesAKillOnceAndRestockedOnce()
    {
        test::KillRun run({.minReports = 2,
                           .maxReports = 8,
                           .maxDelay = std::chrono::milliseconds(3),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(25)},
                          test::fewerKillsOutsideCi());
        QVERIFY(run.ready());
        // The work happens on a copy in the run's folder, which leaves the schema asset unchanged
        // for other tests.
        const QString file =
            test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        qint64 originals = 0;
        {
            auto database = OperationalDatabaseFactory(file).open();
            valtora::test::returncrash::seed(database->connection());
            // The number of originals is read back from the file, here and after each refill, so
            // it follows what was really stored.
            originals = originalsIn(database->connection());
            database->close();
        }

        // Lives outside the loop because the closing checks use the value from the last
        // verification.
        qint64 recorded = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_CRASH_CHILD), {file});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));

            // The lambda writes to the outer counter by reference, so the comparison below sees
            // the state after this very kill.
            const QString problem = test::checkAfterKill([&file, &recorded] { return verify(file, recorded); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            // Marks are indexes counted from 0: a last mark of 4 means at least 5 returns in the
            // file. More is allowed, since a kill can fall between the recording and its report.
            // Without any mark there is nothing to compare.
            QVERIFY2(!killed.lastMark || recorded > *killed.lastMark,
                     qPrintable(run.after(kill, QStringLiteral("the child recorded return %1, the file holds %2")
                                                    .arg(killed.lastMark.value_or(0))
                                                    .arg(recorded))));
            // Originals are topped up before the child can run out of sales to return. This
            // happens between kills, when no child is using the file.
            if (recorded + originalsMargin > originals) {
                auto database = OperationalDatabaseFactory(file).open();
                addOriginals(database->connection(), originals);
                originals = originalsIn(database->connection());
                database->close();
            }
        }
        qInfo("%lld returns recorded across %d kills", static_cast<long long>(recorded), run.kills);
        // Demands an average of at least one return per kill; otherwise the run could pass while
        // hardly recording anything.
        QVERIFY2(recorded >= run.kills, qPrintable(run.says(QStringLiteral("only %1 returns recorded").arg(recorded))));
        // The last step goes beyond reading rows: the file that went through every kill must also
        // open the way the terminal opens it.
        const QString reopened = test::openAsTheTerminalDoes(file);
        QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
    }
};

QTEST_GUILESS_MAIN(TestReturnRecordingCrash)
#include "tst_return_recording_crash.moc"
