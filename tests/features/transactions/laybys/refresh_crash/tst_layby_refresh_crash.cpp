// Crash safety of the refresh after an accepted lay-by instalment: a child process brings the ERP's
// copy of lay-bys to the terminal, one instalment more each time (header, line and payments in one
// transaction), and is killed with SIGKILL at random points of its work. After every kill the file
// must be intact and every lay-by one of the ERP's copies as a whole: its payments the deposit and
// the first m instalments, and its balance the one that goes with m; never the new payments with
// the old balance or the other way round. A refresh the child reported done stays done.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "layby_refresh_crash.h"

#include "core/database/operational/operational_database.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::refresh_crash;

namespace {

// What must hold of the file at any moment; answers the first violation, or "". The instalments
// the file holds are stored in instalmentsOut.
QString verifyFile(sqlite::Connection& db, long long& instalmentsOut)
{
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check: %1").arg(text(integrity.front().at(0)));
    std::map<std::string, QStringList> payments;
    long long paymentRows = 0;
    for (const auto& row : db.query("SELECT invoice_no, guid_invoice_payment FROM invoice_payment "
                                    "ORDER BY invoice_no, guid_invoice_payment")) {
        payments[row.at(0).toText().value_or("")] << text(row.at(1));
        ++paymentRows;
    }
    long long instalments = 0;
    long long expectedRows = 0;
    for (const auto& header : db.query("SELECT guid_invoice_header, invoice_no, balance FROM invoice_header")) {
        const std::string guid = text(header.at(0)).toStdString();
        const std::string no = header.at(1).toText().value_or("");
        const int k = std::stoi(guid.substr(4));
        if (no != number(k)) return QStringLiteral("lay-by %1 is numbered %2").arg(k).arg(QString::fromStdString(no));
        const QStringList held = payments[no];
        const int m = static_cast<int>(held.size()) - 1;
        QStringList expected;
        for (int i = 0; i <= m; ++i)
            expected << QString::fromStdString("erp-" + std::to_string(k) + "-p" + std::to_string(i));
        expected.sort();
        if (m < 0 || m > instalmentsPerLayby || held != expected)
            return QStringLiteral("lay-by %1 has payments [%2]").arg(k).arg(held.join(QLatin1Char(',')));
        const double balance = header.at(2).toDouble().value_or(-1);
        if (balance != balanceAfter(m))
            return QStringLiteral("lay-by %1 holds %2 instalments with the balance %3").arg(k).arg(m).arg(balance);
        if (db.query("SELECT 1 FROM invoice_detail WHERE invoice_no = ?", {no}).size() != 1)
            return QStringLiteral("lay-by %1 has not its one line").arg(k);
        instalments += m;
        expectedRows += m + 1;
    }
    if (paymentRows != expectedRows) return QStringLiteral("payments without their lay-by");
    instalmentsOut = instalments;
    return {};
}

QString verifyFile(const QString& file, long long& instalmentsOut)
{
    sqlite::Connection db = openAfterKill(file);
    return verifyFile(db, instalmentsOut);
}

} // namespace

class TstLaybyRefreshCrash : public QObject {
    Q_OBJECT

private slots:
    void killedRefreshesLeaveEveryLaybyWhole();
};

void TstLaybyRefreshCrash::killedRefreshesLeaveEveryLaybyWhole()
{
    KillRun run({.minReports = 1, .maxReports = 4, .maxDelay = std::chrono::milliseconds(8)});
    QVERIFY(run.ready());
    const QString file = run.file();
    {
        SyncStoreFixture template_;
        const SyncDeviceIdentity identity = template_.prepare();
        // The first lay-by as the terminal holds it with its deposit alone.
        template_.store().history().applyInvoiceHistorySnapshot(erpHistory(1, 0), {number(1)}, identity, "seed");
        template_.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    long long refreshed = 0;
    int advanced = 0;
    for (int kill = 1; kill <= run.kills; ++kill) {
        const CrashKill killed = run.killChild(QStringLiteral(VALTORA_REFRESH_CRASH_CHILD), {file});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        long long now = 0;
        const QString problem = checkAfterKill([&file, &now] { return verifyFile(file, now); });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        QVERIFY2(!killed.lastMark || now >= *killed.lastMark,
                 qPrintable(run.after(kill, QStringLiteral("the child refreshed %1, the file holds %2")
                                                .arg(killed.lastMark.value_or(0))
                                                .arg(now))));
        if (now > refreshed) ++advanced;
        refreshed = now;
    }
    qInfo("%lld instalments refreshed after %d kills; %d kills found more", refreshed, run.kills, advanced);
    QVERIFY2(advanced >= run.kills / 4,
             qPrintable(run.says(QStringLiteral("only %1 children refreshed a lay-by").arg(advanced))));
    const QString reopened = openAsTheTerminalDoes(file);
    QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
}

QTEST_GUILESS_MAIN(TstLaybyRefreshCrash)
#include "tst_layby_refresh_crash.moc"
