// Crash safety of a payment on account from the post to the refresh: a child process hands
// payments to the real workflow, with the real record and refresh, against this process's erp-sim
// and is killed with SIGKILL at random points, paced by the payments it reports completed. Each
// restart hands in first the payment the terminal has not recorded, which the ERP may already
// hold. After every kill: the file is intact; each receipt's rows on the sale are all there or
// none are, never doubled, also once the refresh took them over; the sale's balance is that of the
// receipts recorded (the old one or the new one, never a mix), the debtor's that or the ERP's; the
// ERP holds each payment (transaction UUID) at most once, under a number of its own, and the
// terminal holds no receipt the ERP does not. The child checks that recording a completed receipt
// again writes nothing.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200 with CI=true, 40 otherwise).

#include "debtor_payment_flow.h"
#include "debtor_payment_flow_crash_plan.h"

#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include <QtTest>

#include <map>
#include <set>

using namespace valtora;
using namespace valtora::test::debtorpaymentflowcrash;

namespace {

qint64 centsOf(sqlite::Connection& db, const std::string& sql, const sqlite::Params& params)
{
    return qRound64(db.query(sql, params).front().at(0).toDouble().value_or(-1) * 100);
}

struct AfterKill {
    qint64 recorded = 0; // receipts on the terminal
    qint64 posted = 0;   // payments the ERP holds
};

QString verify(test::DebtorPaymentFlow& flow, const QString& file, AfterKill& state)
{
    // The ERP's ledger: payments 0 .. posted - 1, each once under its own number.
    const auto& payments = flow.f.wire.erp.debtorPayments();
    const qint64 posted = payments.postedCount();
    std::set<QString> erpNumbers;
    for (qint64 index = 0; index < posted; ++index) {
        const auto payment = payments.posted(transactionUuid(index));
        if (!payment) return QStringLiteral("the ERP holds %1 payments but not payment %2").arg(posted).arg(index);
        if (!erpNumbers.insert(payment->paymentNumber).second)
            return QStringLiteral("the ERP holds %1 for two payments").arg(payment->paymentNumber);
    }
    if (payments.posted(transactionUuid(posted)))
        return QStringLiteral("the ERP holds payment %1 after a gap").arg(posted);

    sqlite::Connection db = test::openAfterKill(file);
    const QString integrity = QString::fromStdString(db.query("PRAGMA integrity_check").front().at(0).text());
    if (integrity != QLatin1String("ok")) return QStringLiteral("integrity check: ") + integrity;
    std::map<QString, int> rowsOf;
    for (const auto& row : db.query("SELECT invoice_payment_no FROM invoice_payment "
                                    "WHERE invoice_no = ? AND deleted_at IS NULL",
                                    {std::string(saleNo)}))
        ++rowsOf[QString::fromStdString(row.at(0).toText().value_or(""))];
    for (const auto& [number, rows] : rowsOf) {
        if (rows != rowsPerReceipt)
            return QStringLiteral("receipt %1 has %2 rows on the sale, not %3")
                .arg(number)
                .arg(rows)
                .arg(rowsPerReceipt);
        if (!erpNumbers.contains(number)) return QStringLiteral("receipt %1 is not one the ERP holds").arg(number);
    }
    const qint64 recorded = qint64(rowsOf.size());
    if (recorded != posted && recorded != posted - 1)
        return QStringLiteral("%1 receipts recorded of %2 payments the ERP holds").arg(recorded).arg(posted);
    const qint64 owed = owedCents - paidCents * recorded;
    const qint64 sale = centsOf(db, "SELECT balance FROM invoice_header WHERE invoice_no = ?", {std::string(saleNo)});
    if (sale != owed)
        return QStringLiteral("the sale owes %1 cents after %2 receipts, not %3").arg(sale).arg(recorded).arg(owed);
    // The debtor's row may be the ERP's own: handed in again after a restart, a payment first
    // refreshes the customer, whose balance at the ERP already counts a payment it holds that the
    // terminal has not recorded yet. Any other figure is a mix.
    const qint64 debtor = centsOf(db, "SELECT balance FROM customer WHERE id = ?", {debtorId});
    const qint64 owedAtErp = owedCents - paidCents * posted;
    if (debtor != owed && debtor != owedAtErp)
        return QStringLiteral("the debtor owes %1 cents after %2 receipts, not %3 (nor the ERP's %4)")
            .arg(debtor)
            .arg(recorded)
            .arg(owed)
            .arg(owedAtErp);
    state.recorded = recorded;
    state.posted = posted;
    return {};
}

} // namespace

class TestDebtorPaymentFlowCrash : public QObject {
    Q_OBJECT

private slots:
    void killedPaymentsArePostedOnceRecordedWhollyAndRefreshed()
    {
        // A payment takes a few requests to erp-sim and a download; most kills land in them. Every
        // refresh downloads all the sale's rows, so a kill waits for one payment only: the run stays short.
        test::KillRun run({.minReports = 1,
                           .maxReports = 1,
                           .maxDelay = std::chrono::milliseconds(40),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(40)},
                          test::fewerKillsOutsideCi());

        test::DebtorPaymentFlow flow;
        QCOMPARE(flow.saleHeaderId > 0, true);
        QVERIFY(run.ready());
        const QString file = run.file();
        flow.f.db.exec("VACUUM INTO ?", {file.toStdString()});
        const QString caFile = run.writeCa(flow.f.wire.erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());

        AfterKill state;
        int betweenPostAndRecord = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            // The first payment not recorded: the one the ERP may hold unrecorded, or a new one.
            const qint64 first = state.recorded;
            const test::CrashKill killed =
                run.killChild(QStringLiteral(VALTORA_CRASH_CHILD),
                              {file, flow.f.wire.erp.baseUrl().toString(), caFile, flow.f.wire.accessToken(),
                               QString::number(flow.saleHeaderId), QString::number(first)});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const QString problem = test::checkAfterKill([&] { return verify(flow, file, state); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            if (state.recorded < state.posted) ++betweenPostAndRecord;
            QVERIFY2(
                !killed.lastMark || state.recorded > *killed.lastMark,
                qPrintable(run.after(kill, QStringLiteral("the child completed payment %1, the file holds %2 receipts")
                                               .arg(killed.lastMark.value_or(0))
                                               .arg(state.recorded))));
        }
        qInfo("%lld receipts recorded, %lld payments posted across %d kills, %d of them between a post and its "
              "record",
              static_cast<long long>(state.recorded), static_cast<long long>(state.posted), run.kills,
              betweenPostAndRecord);
        QVERIFY2(state.recorded >= run.kills / 2,
                 qPrintable(run.says(QStringLiteral("only %1 receipts recorded").arg(state.recorded))));
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentFlowCrash)
#include "tst_debtor_payment_flow_crash.moc"
