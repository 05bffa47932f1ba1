// Crash safety of lay-by renames: a child process gives lay-bys the ERP's numbers in a loop (the
// local lines and tender deleted, the header renamed and the ERP's lines and payment written, all in
// one transaction) and is killed with SIGKILL at random points of its work. After every kill the
// file must be intact and every lay-by whole: either its local number with its two local lines and
// its tender, or the ERP's number with the ERP's two lines and payment; never a header without
// lines, never a mixture. A rename the child reported done stays done.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "layby_rename_crash.h"

#include "core/database/operational/operational_database.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::rename_crash;

namespace {

// The GUIDs of the rows of `table` per invoice number, in order, joined by commas. One pass over
// the table rather than a query a lay-by: the file grows with every kill.
std::map<std::string, QString> guidsBy(sqlite::Connection& db, const std::string& table, const std::string& guidColumn)
{
    std::map<std::string, QStringList> lists;
    for (const auto& row : db.query("SELECT invoice_no, " + guidColumn + " FROM " + table +
                                    " WHERE invoice_no IS NOT NULL ORDER BY invoice_no, " + guidColumn))
        lists[row.at(0).toText().value_or("")] << text(row.at(1));
    std::map<std::string, QString> joined;
    for (const auto& [number, guids] : lists)
        joined.emplace(number, guids.join(QLatin1Char(',')));
    return joined;
}

QString guidsOf(const std::map<std::string, QString>& guids, const std::string& number)
{
    const auto found = guids.find(number);
    return found == guids.end() ? QString() : found->second;
}

// What must hold of the file at any moment; answers the first violation, or "". The number of
// lay-bys renamed is stored in renamedOut.
QString verifyFile(sqlite::Connection& db, long long& renamedOut)
{
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check: %1").arg(text(integrity.front().at(0)));
    long long renamed = 0;
    long long lines = 0;
    long long payments = 0;
    const std::map<std::string, QString> lineGuids = guidsBy(db, "invoice_detail", "guid_invoice_detail");
    const std::map<std::string, QString> paymentGuids = guidsBy(db, "invoice_payment", "guid_invoice_payment");
    for (const auto& header : db.query("SELECT guid_invoice_header, invoice_no FROM invoice_header")) {
        const int n = std::stoi(text(header.at(0)).mid(4).toStdString());
        const std::string number = header.at(1).toText().value_or("");
        const std::string id = std::to_string(n);
        QString expectedLines;
        QString expectedPayments;
        if (number == localNumber(n)) {
            expectedLines = QString::fromStdString("lay-" + id + "-l1,lay-" + id + "-l2");
            expectedPayments = QString::fromStdString("lay-" + id + "-p");
        } else if (number == erpNumber(n)) {
            ++renamed;
            expectedLines = QString::fromStdString("erp-" + id + "-l1,erp-" + id + "-l2");
            expectedPayments = QString::fromStdString("erp-" + id + "-p");
        } else {
            return QStringLiteral("lay-by %1 is numbered %2").arg(n).arg(QString::fromStdString(number));
        }
        const QString foundLines = guidsOf(lineGuids, number);
        const QString foundPayments = guidsOf(paymentGuids, number);
        if (foundLines != expectedLines || foundPayments != expectedPayments)
            return QStringLiteral("lay-by %1 as %2 has lines [%3] and payments [%4]")
                .arg(n)
                .arg(QString::fromStdString(number), foundLines, foundPayments);
        lines += 2;
        payments += 1;
    }
    // No line or payment left behind by a lay-by that moved on.
    if (db.query("SELECT 1 FROM invoice_detail").size() != static_cast<std::size_t>(lines) ||
        db.query("SELECT 1 FROM invoice_payment").size() != static_cast<std::size_t>(payments))
        return QStringLiteral("lines or payments without their lay-by");
    renamedOut = renamed;
    return {};
}

QString verifyFile(const QString& file, long long& renamedOut)
{
    sqlite::Connection db = openAfterKill(file);
    return verifyFile(db, renamedOut);
}

} // namespace

class TstLaybyRenameCrash : public QObject {
    Q_OBJECT

private slots:
    void killedRenamesLeaveEveryLaybyWhole();
};

void TstLaybyRenameCrash::killedRenamesLeaveEveryLaybyWhole()
{
    KillRun run({.minReports = 1, .maxReports = 4, .maxDelay = std::chrono::milliseconds(8)});
    QVERIFY(run.ready());
    const QString file = run.file();
    {
        SyncStoreFixture template_;
        template_.prepare();
        template_.db().immediateTransaction([&] {
            for (int n = 1; n <= 20; ++n)
                sellLayby(template_, n);
        });
        template_.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    long long renamed = 0;
    int advanced = 0;
    for (int kill = 1; kill <= run.kills; ++kill) {
        const CrashKill killed = run.killChild(QStringLiteral(VALTORA_RENAME_CRASH_CHILD), {file});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        long long now = 0;
        const QString problem = checkAfterKill([&file, &now] { return verifyFile(file, now); });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        QVERIFY2(
            !killed.lastMark || now >= *killed.lastMark,
            qPrintable(run.after(
                kill,
                QStringLiteral("the child renamed %1, the file holds %2").arg(killed.lastMark.value_or(0)).arg(now))));
        if (now > renamed) ++advanced;
        renamed = now;
    }
    qInfo("%lld lay-bys renamed after %d kills; %d kills found more renamed", renamed, run.kills, advanced);
    QVERIFY2(advanced >= run.kills / 4,
             qPrintable(run.says(QStringLiteral("only %1 children renamed a lay-by").arg(advanced))));
    const QString reopened = openAsTheTerminalDoes(file);
    QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
}

QTEST_GUILESS_MAIN(TstLaybyRenameCrash)
#include "tst_layby_rename_crash.moc"
