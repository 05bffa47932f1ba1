// Crash safety of the transfer saves: a child process saves sent, downloaded and confirmed
// transfers into a database file in turn and is killed with SIGKILL at random points, paced by the
// saves it reports. After every kill the file must be intact and hold every save it reports done,
// each one whole (header, every line, the tag rows it deleted, the confirmation with its marks) and
// nothing of the save it was in.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "ibt_save_crash_plan.h"

#include "core/database/operational/operational_database.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::ibt_crash;

namespace {

qint64 count(sqlite::Connection& db, const std::string& sql, const sqlite::Params& params = {})
{
    return db.query(sql, params).front().at(0).integer();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// What the file holds of one round, done or not: answers the first violation, or "".
QString checkRound(sqlite::Connection& db, int round, bool done)
{
    const auto expect = [round](bool holds, const char* what) {
        return holds ? QString() : QStringLiteral("round %1: %2").arg(round).arg(QLatin1String(what));
    };
    switch (saveOf(round)) {
    case Save::sent: {
        const qint64 headers = count(db, "SELECT count(*) FROM ibt_header WHERE ibt_no = ?", {utf8(sentNumber(round))});
        const qint64 lines = count(db, "SELECT count(*) FROM ibt_detail WHERE ibt_no = ?", {utf8(sentNumber(round))});
        const qint64 tags = count(db, "SELECT count(*) FROM rfid_tag WHERE tag_id IN (?, ?)",
                                  {utf8(tagOf(round, 1)), utf8(tagOf(round, 2))});
        if (done) {
            if (QString p = expect(headers == 1 && lines == sentLines, "the sent transfer is not whole"); !p.isEmpty())
                return p;
            return expect(tags == 0, "a tag of the sent transfer is still at the branch");
        }
        if (QString p = expect(headers == 0 && lines == 0, "a sent transfer is there in part"); !p.isEmpty()) return p;
        return expect(tags == taggedLines, "a tag went without its transfer");
    }
    case Save::downloaded: {
        const qint64 headers =
            count(db, "SELECT count(*) FROM ibt_header WHERE ibt_no = ?", {utf8(downloadedNumber(round))});
        const qint64 lines = count(db, "SELECT count(*) FROM ibt_detail WHERE ibt_no = ? AND deleted_at IS NULL",
                                   {utf8(downloadedNumber(round))});
        if (done) return expect(headers == 1 && lines == downloadedLines, "the downloaded transfer is not whole");
        return expect(headers == 0 && lines == 0, "a downloaded transfer is there in part");
    }
    case Save::confirmed: {
        const std::string number = utf8(downloadedNumber(round - 1));
        const qint64 confirmations = count(db, "SELECT count(*) FROM ibt_confirm WHERE ibt_no = ?", {number});
        const qint64 header = count(db, "SELECT count(*) FROM ibt_header WHERE ibt_no = ? AND confirmed = 1", {number});
        const qint64 lines = count(db, "SELECT count(*) FROM ibt_detail WHERE ibt_no = ? AND confirmed = 1", {number});
        if (done) {
            return expect(confirmations == 1 && header == 1 && lines == downloadedLines,
                          "the confirmation is not whole");
        }
        return expect(confirmations == 0 && header == 0 && lines == 0, "a confirmation is there in part");
    }
    }
    return {};
}

QString verifyFile(const QString& file, int& doneOut)
{
    sqlite::Connection db = openAfterKill(file);
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check: %1")
            .arg(QString::fromStdString(integrity.front().at(0).toText().value_or("?")));
    const int done = roundsDone(db);
    doneOut = done;
    for (int round = 0; round <= done; ++round) {
        if (QString problem = checkRound(db, round, round < done); !problem.isEmpty()) return problem;
    }
    const qint64 sent = count(db, "SELECT count(*) FROM ibt_header WHERE ibt_no LIKE 'S-%'");
    const qint64 downloaded = count(db, "SELECT count(*) FROM ibt_header WHERE ibt_no LIKE 'D-%'");
    if (count(db, "SELECT count(*) FROM ibt_detail") != sent * sentLines + downloaded * downloadedLines)
        return QStringLiteral("stray transfer lines after %1 rounds").arg(done);
    if (count(db, "SELECT count(*) FROM rfid_tag") != (seededRounds + 2) / 3 * taggedLines - sent * taggedLines)
        return QStringLiteral("tag rows went that no stored transfer took");
    return {};
}

} // namespace

class TstIbtSaveCrash : public QObject {
    Q_OBJECT

private slots:
    void killedSavesAreWholeOrAbsent();
};

void TstIbtSaveCrash::killedSavesAreWholeOrAbsent()
{
    // A save takes a few milliseconds; most kills land inside the save after the ones waited for.
    KillRun run({.minReports = 1, .maxReports = 4, .maxDelay = std::chrono::milliseconds(6)});
    QVERIFY(run.ready());
    const QString file = run.file();
    {
        TerminalDatabase seeded;
        seeded.connection().immediateTransaction([&] {
            for (int round = 0; round < seededRounds; round += 3) {
                for (int line = 1; line <= taggedLines; ++line) {
                    seeded.execute("INSERT INTO rfid_tag (tag_id, product_id, branch_id) VALUES (?, ?, ?)",
                                   {utf8(tagOf(round, line)), line, TerminalDatabase::branchId});
                }
            }
        });
        seeded.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    int done = 0;
    int advanced = 0;
    for (int kill = 1; kill <= run.kills; ++kill) {
        const CrashKill killed = run.killChild(QStringLiteral(VALTORA_IBT_SAVE_CRASH_CHILD), {file});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        int now = 0;
        const QString problem = checkAfterKill([&file, &now] { return verifyFile(file, now); });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        // A save the child reported done is in the file for good.
        QVERIFY2(!killed.lastMark || now >= *killed.lastMark,
                 qPrintable(run.after(kill, QStringLiteral("the child reported %1 rounds, the file holds %2")
                                                .arg(killed.lastMark.value_or(0))
                                                .arg(now))));
        QVERIFY(now < seededRounds);
        if (now > done) ++advanced;
        done = now;
    }
    qInfo("%d rounds saved after %d kills; %d kills found the file advanced", done, run.kills, advanced);
    QVERIFY2(advanced >= run.kills / 4,
             qPrintable(run.says(QStringLiteral("only %1 children saved a transfer").arg(advanced))));
    const QString reopened = openAsTheTerminalDoes(file);
    QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
}

QTEST_GUILESS_MAIN(TstIbtSaveCrash)
#include "tst_ibt_save_crash.moc"
