// A sale in progress survives SIGKILL: a child changes its sale without end and is killed at random
// points of its draft queue, paced by the states it reports saved. After every kill the draft on
// disk must be the last state the child reported or the one after it (whose save may have landed
// before its report), never a mix of two, and the next child resumes from it.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "sale_session_crash_plan.h"
#include "support/await.h"
#include "support/kill_run.h"

#include "core/database/recovery/app_database.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"

#include <QtTest>

using namespace valtora;
namespace plan = valtora::test::session_crash;

namespace {

// The state the file holds, or what is wrong with it.
std::variant<qint64, QString> stateOnDisk(const QString& folder)
{
    auto db =
        AppDatabase::openEncrypted(QDir(folder).filePath(QStringLiteral("recovery.sqlite")),
                                   QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    RecoveryLocalSalesDraftStore store(*db);
    std::variant<qint64, QString> result = QStringLiteral("unread");
    try {
        const auto draft = test::await(store.load(QStringLiteral("S-0007"), 20));
        const auto n = plan::stateOf(draft);
        if (n) {
            result = *n;
        } else {
            result = QStringLiteral("the draft of %1 lines is no state of the plan").arg(draft->lines.size());
        }
    } catch (const std::exception& e) {
        result = QStringLiteral("the draft cannot be read: ") + QString::fromLocal8Bit(e.what());
    }
    test::await(db->close());
    return result;
}

} // namespace

class TestSaleSessionCrash : public QObject {
    Q_OBJECT

private slots:
    void aKilledSaleResumesFromItsLastState()
    {
        test::KillRun run({.minReports = 1,
                           .maxReports = 12,
                           .maxDelay = std::chrono::milliseconds(2),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(20)});
        QVERIFY(run.ready());
        const QString folder = run.folder().path();
        qint64 known = 0; // the state the file held after the last kill
        qint64 highest = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_SESSION_CRASH_CHILD), {folder});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const qint64 reported = killed.lastMark.value_or(known);
            const auto onDisk = stateOnDisk(folder);
            if (const QString* problem = std::get_if<QString>(&onDisk)) {
                QFAIL(qPrintable(run.after(kill, *problem)));
            }
            const qint64 state = std::get<qint64>(onDisk);
            QVERIFY2(
                state == reported || state == reported + 1,
                qPrintable(run.after(kill, QStringLiteral("the child reported state %1 saved, the file holds state %2")
                                               .arg(reported)
                                               .arg(state))));
            known = state;
            highest = std::max(highest, state);
        }
        QVERIFY2(highest > plan::window, "the runs never went past the first full cart");
    }
};

QTEST_GUILESS_MAIN(TestSaleSessionCrash)
#include "tst_sale_session_crash.moc"
