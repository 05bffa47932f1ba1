// Crash safety of the reconciliation after a debtor return: a child process writes the ERP's
// balance of a debtor invoice into its cached header again and again (the checks of the terminal
// row, the customer and the header, and the update, in one immediate transaction) and is killed
// with SIGKILL at random points of its work. After every kill the file must be intact and the
// balance written wholly or not at all (the paid flag, the source and the time go with it, and the
// row stays SYNCED at its version); a refresh the child reported done stays done; and the retried
// refresh completes on the file the kill left.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "debtor_refresh_crash.h"

#include "core/database/operational/operational_database.h"
#include "features/transactions/data/sync_debtor_return_refresh.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

#include <cmath>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::debtor_refresh_crash;

namespace {

// What must hold of the file at any moment; answers the first violation, or "". The refreshes the
// file holds are stored in refreshesOut.
QString verifyFile(sqlite::Connection& db, long long& refreshesOut)
{
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check failed");
    const auto rows = db.query("SELECT balance, paid, sync_status, sync_version, last_modified_source, last_synced_at "
                               "FROM invoice_header WHERE invoice_no = ?",
                               {invoiceNo.toStdString()});
    if (rows.size() != 1) return QStringLiteral("the invoice is cached %1 times").arg(rows.size());
    const sqlite::Row& row = rows.front();
    const double balance = row["balance"].toDouble().value_or(-1);
    const long long refreshes = std::llround(startingBalance - balance);
    if (refreshes < 0 || std::abs(startingBalance - double(refreshes) - balance) > 1e-9)
        return QStringLiteral("the balance reads %1").arg(balance);
    if (row["paid"].toInt64().value_or(-1) != (paidAfter(refreshes) ? 1 : 0))
        return QStringLiteral("the balance of refresh %1 with the paid flag %2").arg(refreshes).arg(text(row["paid"]));
    if (text(row["sync_status"]) != QLatin1String("SYNCED") || row["sync_version"].toInt64() != 4)
        return QStringLiteral("the row became %1 at version %2")
            .arg(text(row["sync_status"]), text(row["sync_version"]));
    if (refreshes > 0 &&
        (text(row["last_modified_source"]) != QLatin1String("SERVER") || row["last_synced_at"].isNull()))
        return QStringLiteral("refresh %1 without its source and time").arg(refreshes);
    refreshesOut = refreshes;
    return {};
}

} // namespace

class TstDebtorRefreshCrash : public QObject {
    Q_OBJECT

private slots:
    void killedRefreshesWriteTheBalanceWholly();
};

void TstDebtorRefreshCrash::killedRefreshesWriteTheBalanceWholly()
{
    KillRun run({.minReports = 1, .maxReports = 4, .maxDelay = std::chrono::milliseconds(8)});
    QVERIFY(run.ready());
    const QString file = run.file();
    {
        SyncStoreFixture template_;
        template_.exec("UPDATE branch_terminal SET sync_status = 'SYNCED', deleted_at = NULL");
        template_.customer(customerId, "cust-301", {{"sync_status", "SYNCED"}});
        template_.invoice(invoiceNo.toStdString(), "drs-h",
                          {{"type", "DRS"},
                           {"customer_id", customerId},
                           {"balance", startingBalance},
                           {"paid", 0},
                           {"sync_status", "SYNCED"},
                           {"sync_version", 4}});
        template_.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    long long refreshed = 0;
    int advanced = 0;
    for (int kill = 1; kill <= run.kills; ++kill) {
        const CrashKill killed = run.killChild(QStringLiteral(VALTORA_DEBTOR_REFRESH_CRASH_CHILD), {file});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        long long now = 0;
        QString problem = checkAfterKill([&file, &now] {
            sqlite::Connection db = openAfterKill(file);
            return verifyFile(db, now);
        });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        QVERIFY2(!killed.lastMark || now >= *killed.lastMark,
                 qPrintable(run.after(kill, QStringLiteral("the child refreshed %1, the file holds %2")
                                                .arg(killed.lastMark.value_or(0))
                                                .arg(now))));
        // The retried refresh completes on what the kill left.
        problem = checkAfterKill([&file, &now] {
            SyncStoreFixture db(file);
            SyncDebtorReturnRefresh::writeBalance(db.db(), command(), invoice(), balanceAfter(now + 1), invoiceNo);
            long long after = 0;
            const QString wrong = verifyFile(db.db(), after);
            if (!wrong.isEmpty()) return wrong;
            if (after != now + 1) return QStringLiteral("the retried refresh left %1 refreshes").arg(after);
            now = after;
            return QString();
        });
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("seed %1, retry after kill %2: %3").arg(run.seed).arg(kill).arg(problem)));
        if (now > refreshed + 1) ++advanced;
        refreshed = now;
    }
    qInfo("%lld refreshes after %d kills; %d children refreshed", refreshed, run.kills, advanced);
    QVERIFY2(advanced >= run.kills / 4,
             qPrintable(run.says(QStringLiteral("only %1 children refreshed").arg(advanced))));
    const QString reopened = openAsTheTerminalDoes(file);
    QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
}

QTEST_GUILESS_MAIN(TstDebtorRefreshCrash)
#include "tst_debtor_refresh_crash.moc"
