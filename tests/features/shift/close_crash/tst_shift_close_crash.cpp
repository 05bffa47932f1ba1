// SIGKILL at random points of the shift close. The child closes shift after shift through the real
// workflow against erp-sim (served here, in the parent) and is killed wherever the pace says:
// before the ERP's close, after it but before the pending close is kept, between the kept result and
// the local close, or after. After every kill the file must show each shift closed once on both
// sides with the ERP's figures, or the one open shift still waiting; and a shift whose ERP result
// was kept must close on the next attempt without another request to the ERP.

#include "features/shift/shift_database.h"

#include "features/shift/data/online/file_pending_shift_closes.h"
#include "support/kill_run.h"

#include "erp-sim/erp_simulator.h"
#include "erp-sim/shift/shift_state.h"

#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <map>

using namespace valtora;
using namespace valtora::test;

namespace {

double erpActualCash(erpsim::ErpSimulator& erp, const QString& shiftNo)
{
    return erp.shifts()
        .closed(shiftNo)
        ->value(QStringLiteral("summary"))
        .toObject()
        .value(QStringLiteral("actualCash"))
        .toDouble();
}

// The first broken rule in what the killed child left, or "".
QString checkShifts(ShiftDatabase& db, erpsim::ErpSimulator& erp, const QString& pendingPath,
                    std::map<QString, int>& keptAnswers)
{
    // A shift whose ERP result was kept closed since without asking the ERP again.
    for (const auto& [shiftNo, answers] : keptAnswers) {
        if (erp.shifts().closeAnswers(shiftNo) != answers)
            return QStringLiteral("shift %1 asked the ERP again although its close was kept").arg(shiftNo);
    }
    keptAnswers.clear();

    const FilePendingShiftCloses pending(pendingPath);
    int open = 0;
    const TerminalRegistration terminal{.id = 20, .branchId = 10, .branchName = {}, .terminalNo = 2};
    for (const auto& row :
         db.connection().query("SELECT id, shift_no, en_date, actual_cash, sync_status FROM shift")) {
        const QString shiftNo = QString::fromStdString(row["shift_no"].text());
        const bool closedHere = !row["en_date"].isNull();
        const bool closedThere = erp.shifts().closed(shiftNo).has_value();
        if (closedHere) {
            if (!closedThere) return QStringLiteral("shift %1 closed on the terminal only").arg(shiftNo);
            if (std::abs(row["actual_cash"].toDouble().value_or(-1) - erpActualCash(erp, shiftNo)) > 1e-9)
                return QStringLiteral("shift %1 closed without the ERP's figures").arg(shiftNo);
            if (row["sync_status"].text() != "SYNCED")
                return QStringLiteral("shift %1 closed but not marked synchronised").arg(shiftNo);
            continue;
        }
        if (++open > 1) return QStringLiteral("two shifts open on the terminal");
        // The child's workflow keeps its closes without a device id.
        const LocalShift shift = db.shift(row["id"].integer());
        if (const auto kept = pending.find(PendingShiftCloseKey::of(QString(), terminal, shift))) {
            if (!closedThere) return QStringLiteral("shift %1 kept an ERP close the ERP never made").arg(shiftNo);
            if (std::abs(kept->totals.actuals.cash.toDouble() - erpActualCash(erp, shiftNo)) > 1e-9)
                return QStringLiteral("shift %1 kept other figures than the ERP's").arg(shiftNo);
            keptAnswers[shiftNo] = erp.shifts().closeAnswers(shiftNo);
        }
    }
    const auto closedHere = db.value("SELECT count(*) FROM shift WHERE en_date IS NOT NULL").integer();
    if (erp.shifts().closedShiftCount() - closedHere > 1)
        return QStringLiteral("%1 shifts closed in the ERP, %2 on the terminal")
            .arg(erp.shifts().closedShiftCount())
            .arg(closedHere);
    return {};
}

} // namespace

class TestShiftCloseCrash : public QObject {
    Q_OBJECT

private slots:
    void killsNeverLeaveAShiftClosedOnOneSideOnly()
    {
        // About one close is a few exchanges on loopback TLS and two small transactions.
        KillRun run(CrashPacing{.minReports = 0, .maxReports = 2, .maxDelay = std::chrono::milliseconds(60)});

        ShiftDatabase db;
        erpsim::ErpSimulator erp;
        QVERIFY(erp.listen(0));
        const QString refresh = QStringLiteral("rt-shift-crash");
        erp.state().addDevice(refresh,
                              erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432});
        const QString token = erp.state().issueAccessToken(refresh)->token;
        const QString caFile = run.writeCa(erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());
        const QString pendingPath = db.folderPath() + QStringLiteral("/pending_shift_closes.json");

        std::map<QString, int> keptAnswers;
        int reports = 0;
        int keptAtKill = 0;
        for (int kill = 0; kill < run.kills; ++kill) {
            const CrashKill result = run.killChild(QStringLiteral(VALTORA_SHIFT_CLOSE_CRASH_CHILD),
                                                   {db.filePath(), pendingPath, erp.baseUrl().toString(), token, caFile,
                                                    QString::number(run.seed + quint64(kill))});
            if (!result.problem.isEmpty())
                QFAIL(qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(result.problem)));
            reports += result.reports;
            const QString broken = checkAfterKill([&] { return checkShifts(db, erp, pendingPath, keptAnswers); });
            if (!broken.isEmpty()) QFAIL(qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(broken)));
            keptAtKill += int(keptAnswers.size());
        }
        qInfo("%d shifts closed; %d kills fell between the ERP's close and the local close with the result kept",
              erp.shifts().closedShiftCount(), keptAtKill);
        QVERIFY2(reports > 0, "the child never closed a shift");
        QVERIFY(erp.shifts().closedShiftCount() >= reports);
    }
};

QTEST_GUILESS_MAIN(TestShiftCloseCrash)
#include "tst_shift_close_crash.moc"
