// Crash safety of the record of a payment on account: a child records receipts one after another
// on a database file and is killed with SIGKILL at random points of its work, paced by the receipts
// it reports recorded; every restart records the last recorded receipt again, which must write
// nothing. After every kill the file is intact, each receipt's mirror rows are all there or none
// are, never doubled, and the invoices' and the debtor's balances are those of the last receipt
// recorded (the old ones or the new ones, never a mix).
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200 with CI=true, 40 otherwise).

#include "debtor_payment_crash_plan.h"

#include "../sync/sync_store_fixture.h"
#include "core/database/operational/operational_database.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::test::debtorpaymentcrash;

namespace {

double number(sqlite::Connection& db, const std::string& sql)
{
    return db.query(sql).front().at(0).toDouble().value_or(-1);
}

// What the file holds after a kill; "" when all holds. `recorded` answers the receipts recorded.
QString verify(const QString& file, qint64& recorded)
{
    sqlite::Connection db = test::openAfterKill(file);
    const QString integrity = QString::fromStdString(db.query("PRAGMA integrity_check").front().at(0).text());
    if (integrity != QLatin1String("ok")) return QStringLiteral("integrity check: ") + integrity;
    std::map<std::string, std::pair<int, int>> rowsOf; // payment number: rows of invoice A, of invoice B
    for (const auto& row : db.query("SELECT invoice_payment_no, invoice_no FROM invoice_payment"))
        (row.at(1).text() == invoiceA ? rowsOf[row.at(0).text()].first : rowsOf[row.at(0).text()].second) += 1;
    recorded = qint64(rowsOf.size());
    for (qint64 index = 0; index < recorded; ++index) {
        const auto found = rowsOf.find(paymentNumber(index).toStdString());
        if (found == rowsOf.end()) return QStringLiteral("receipt %1 is missing among %2").arg(index).arg(recorded);
        if (found->second != std::pair{1, 1})
            return QStringLiteral("receipt %1 has %2 and %3 mirror rows")
                .arg(index)
                .arg(found->second.first)
                .arg(found->second.second);
    }
    const double invoice = 1000 - double(recorded);
    for (const char* no : {invoiceA, invoiceB}) {
        const double balance =
            number(db, std::string("SELECT balance FROM invoice_header WHERE invoice_no = '") + no + "'");
        if (balance != invoice)
            return QStringLiteral("%1 owes %2 after %3 receipts").arg(QLatin1String(no)).arg(balance).arg(recorded);
    }
    const double debtor = number(db, "SELECT balance FROM customer WHERE id = 301");
    if (debtor != 2000 - 2 * double(recorded))
        return QStringLiteral("the debtor owes %1 after %2 receipts").arg(debtor).arg(recorded);
    return QString();
}

} // namespace

class TestDebtorPaymentRecordCrash : public QObject {
    Q_OBJECT

private slots:
    void everyReceiptSurvivesAKillWhollyAndOnce()
    {
        test::KillRun run({.minReports = 2,
                           .maxReports = 8,
                           .maxDelay = std::chrono::milliseconds(2),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(25)},
                          test::fewerKillsOutsideCi());
        QVERIFY(run.ready());
        const QString file = run.file();
        {
            test::SyncStoreFixture seeded;
            seeded.customer(debtorId, "cust-301", {{"balance", 2000}});
            for (const char* no : {invoiceA, invoiceB})
                seeded.invoice(no, std::string(no) + "-h",
                               {{"type", "DRS"},
                                {"customer_id", debtorId},
                                {"balance", 1000},
                                {"sync_status", "SYNCED"},
                                {"updated_at", "2024-05-01T07:00:00.000Z"},
                                {"last_synced_at", "2024-05-01T07:00:00.000Z"}});
            seeded.exec("VACUUM INTO ?", {file.toStdString()});
        }
        const QString start = QString::number(QDateTime::currentMSecsSinceEpoch());
        qint64 recorded = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_CRASH_CHILD), {file, start});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const QString problem = test::checkAfterKill([&file, &recorded] { return verify(file, recorded); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            QVERIFY2(!killed.lastMark || recorded > *killed.lastMark,
                     qPrintable(run.after(kill, QStringLiteral("the child recorded receipt %1, the file holds %2")
                                                    .arg(killed.lastMark.value_or(0))
                                                    .arg(recorded))));
        }
        qInfo("%lld receipts recorded across %d kills", static_cast<long long>(recorded), run.kills);
        QVERIFY2(recorded >= run.kills,
                 qPrintable(run.says(QStringLiteral("only %1 receipts recorded").arg(recorded))));
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentRecordCrash)
#include "tst_debtor_payment_record_crash.moc"
