// Crash safety of a normal return: a child process hands card refunds to the normal return
// workflow against this process's erp-sim and is killed with SIGKILL at random points, paced by
// the returns it reports recorded, so that most kills land between a number's reservation and the
// recording. After every kill: no return number was given to two returns or can be given again,
// the ERP holds each return at most once and the terminal recorded it under the ERP's number, the
// goods went back into stock once per recorded return, and every card refund whose return the ERP
// holds but the terminal never recorded is still pending in the recovery database, for the next
// start to offer.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200 with CI=true, 40 otherwise).

#include "return_workflow_crash_plan.h"
#include "return_workflow_wire.h"
#include "transaction_database.h"

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "money/application/held_card_charge.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/kill_run.h"
#include "support/killed_file.h"
#include "support/schema_fixture.h"

#include "erp-sim/erp_simulator.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QMutexLocker>
#include <QtTest>

#include <map>
#include <set>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::returnworkflowcrash;

namespace {

// The counter of a return number ("INVJHB2Z-000057" gives 57); -1 for other numbers.
qint64 counterOf(const QString& number)
{
    if (!number.startsWith(QLatin1String("INVJHB2Z-"))) return -1;
    bool ok = false;
    const qint64 counter = number.mid(9).toLongLong(&ok);
    return ok ? counter : -1;
}

struct AfterKill {
    qint64 recorded = 0;
    qint64 pending = 0;
    qint64 highestIndex = -1;
};

QString verify(test::ErpSimConnection& wire, const QString& operationalFile, const QString& recoveryFile,
               std::optional<long long> lastMark, qint64 stockBefore, AfterKill& state)
{
    // The terminal's returns.
    std::map<qint64, QString> recorded; // index -> number
    std::set<QString> localNumbers;
    qint64 counter = 0;
    qint64 onHand = 0;
    {
        sqlite::Connection db = test::openAfterKill(operationalFile);
        const QString integrity = QString::fromStdString(db.query("PRAGMA integrity_check").front().at(0).text());
        if (integrity != QLatin1String("ok")) return QStringLiteral("integrity check: ") + integrity;
        for (const auto& row : db.query("SELECT transaction_uuid, invoice_no FROM invoice_header WHERE type = 'RFD'")) {
            const QString uuid = QString::fromStdString(row.at(0).toText().value_or(""));
            const QString number = QString::fromStdString(row.at(1).toText().value_or(""));
            const qint64 index = indexOf(uuid);
            if (index < 0) return QStringLiteral("a return of no known UUID: %1").arg(uuid);
            if (!recorded.emplace(index, number).second)
                return QStringLiteral("return %1 is recorded twice").arg(index);
            if (!localNumbers.insert(number).second)
                return QStringLiteral("the number %1 is recorded for two returns").arg(number);
        }
        counter = db.query("SELECT next_invoice FROM branch_terminal WHERE id = 20").front().at(0).integer();
        onHand = db.query("SELECT on_hand FROM stock WHERE branch_id = 10 AND product_id = ?", {restockedProduct})
                     .front()
                     .at(0)
                     .integer();
    }

    // The ERP's ledger.
    std::map<qint64, QString> held; // index -> number
    std::set<QString> erpNumbers;
    {
        ErpSimStore& store = wire.erp.store();
        QMutexLocker lock(&store.mutex);
        for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
            const qint64 index = indexOf(row.payload.value(QStringLiteral("transaction_uuid")).toString());
            if (index < 0) continue;
            const QString number = row.payload.value(QStringLiteral("invoice_no")).toString();
            if (!held.emplace(index, number).second) return QStringLiteral("the ERP holds return %1 twice").arg(index);
            if (!erpNumbers.insert(number).second)
                return QStringLiteral("the ERP holds %1 for two returns").arg(number);
        }
    }
    for (const auto& [index, number] : held) {
        const auto posted = wire.erp.returns().posted(transactionUuid(index));
        if (posted && posted->posts != 1)
            return QStringLiteral("return %1 was posted %2 times").arg(index).arg(posted->posts);
    }

    // A number handed out once is never handed out again: the counter is past all of them.
    for (const auto* numbers : {&localNumbers, &erpNumbers}) {
        for (const QString& number : *numbers) {
            if (counterOf(number) < 0) return QStringLiteral("a return numbered %1").arg(number);
            if (counterOf(number) >= counter)
                return QStringLiteral("%1 is in use while the counter stands at %2: it would be given again")
                    .arg(number)
                    .arg(counter);
        }
    }
    for (const auto& [index, number] : recorded) {
        const auto found = held.find(index);
        if (found == held.end())
            return QStringLiteral("return %1 is recorded as %2 but the ERP does not hold it").arg(index).arg(number);
        if (found->second != number)
            return QStringLiteral("return %1 is recorded as %2, the ERP holds it as %3")
                .arg(index)
                .arg(number, found->second);
    }
    if (onHand != stockBefore + static_cast<qint64>(recorded.size()))
        return QStringLiteral("%1 on hand after %2 recorded returns, from %3: goods restocked %4")
            .arg(onHand)
            .arg(recorded.size())
            .arg(stockBefore)
            .arg(onHand > stockBefore + static_cast<qint64>(recorded.size()) ? QStringLiteral("twice")
                                                                             : QStringLiteral("too little"));

    // The card refunds: pending until their return is recorded.
    std::map<qint64, PendingCardEvidence> pending;
    {
        auto recovery = AppDatabase::openEncrypted(recoveryFile, recoveryKey);
        SqliteMoneyJournal journal(*recovery);
        for (const PendingCardEvidence& evidence :
             heldCardMoney(test::await(journal.open(20)), {PendingCardCommandKind::normalReturn})) {
            const qint64 index = indexOf(evidence.commandUuid);
            if (!sameApproval(evidence, approval(index)))
                return QStringLiteral("the pending card refund %1 is not the one kept")
                    .arg(evidence.terminalTransactionId);
            pending.emplace(index, evidence);
        }
        test::await(recovery->close());
    }
    for (const auto& [index, number] : held) {
        if (!recorded.contains(index) && !pending.contains(index))
            return QStringLiteral(
                       "the ERP holds return %1 (%2), the terminal never recorded it, and its card refund is no "
                       "longer pending")
                .arg(index)
                .arg(number);
    }
    if (lastMark) {
        for (qint64 index = 0; index <= *lastMark; ++index) {
            if (!recorded.contains(index) && !pending.contains(index))
                return QStringLiteral("return %1 was handed in, is not recorded, and its card refund is not pending")
                    .arg(index);
        }
    }

    state.recorded = static_cast<qint64>(recorded.size());
    state.pending = static_cast<qint64>(pending.size());
    state.highestIndex = -1;
    if (!recorded.empty()) state.highestIndex = recorded.rbegin()->first;
    if (!pending.empty()) state.highestIndex = std::max(state.highestIndex, pending.rbegin()->first);
    if (!held.empty()) state.highestIndex = std::max(state.highestIndex, held.rbegin()->first);
    return {};
}

void addOriginals(test::ErpSimConnection& wire, qint64 from)
{
    for (qint64 index = from; index < from + originalsPerBatch; ++index) {
        wire.erp.returns().addInvoice(test::returns::erpOriginal(0, originalId(index), originalNumber(index),
                                                                 firstLineId(index), 501, restockedProduct));
    }
}

} // namespace

class TestReturnWorkflowCrash : public QObject {
    Q_OBJECT

private slots:
    void killedReturnsAreNumberedOncePostedOnceAndTheirCardRefundsKept()
    {
        // A return takes a few requests to erp-sim; most of a kill's delay lands in them.
        test::KillRun run({.minReports = 1,
                           .maxReports = 3,
                           .maxDelay = std::chrono::milliseconds(30),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(40)},
                          test::fewerKillsOutsideCi());

        test::ErpSimConnection wire;
        wire.erp.returns().addSupervisor(QStringLiteral("4826"),
                                         ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        qint64 originals = 0;
        addOriginals(wire, originals);
        originals += originalsPerBatch;

        QVERIFY(run.ready());
        const QString operational =
            test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        const QString recovery = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        const QString caFile = run.writeCa(wire.erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());
        qint64 stockBefore = 0;
        {
            auto database = OperationalDatabaseFactory(operational).open();
            test::TerminalDatabase::seed(database->connection(), test::SeededBranch::main);
            database->connection().exec(test::returns::seedSql());
            // The refund's tender as the ERP posts it: the card pay type, in the ERP's currency 1.
            database->connection().exec(
                "INSERT INTO pay_type (id, code, description, is_pos) VALUES (2, 'CC', 'Credit card', 1);"
                "INSERT OR IGNORE INTO curr_code (id, code, description) VALUES (1, 'ZAR', 'Rand')");
            stockBefore = database->connection()
                              .query("SELECT on_hand FROM stock WHERE product_id = ?", {restockedProduct})
                              .front()
                              .at(0)
                              .integer();
            database->close();
        }

        AfterKill state;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed =
                run.killChild(QStringLiteral(VALTORA_CRASH_CHILD),
                              {operational, recovery, wire.erp.baseUrl().toString(), caFile, wire.accessToken()});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const QString problem = test::checkAfterKill(
                [&] { return verify(wire, operational, recovery, killed.lastMark, stockBefore, state); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            if (state.highestIndex + originalsMargin > originals) {
                addOriginals(wire, originals);
                originals += originalsPerBatch;
            }
        }
        qInfo("%lld returns recorded, %lld card refunds left pending across %d kills",
              static_cast<long long>(state.recorded), static_cast<long long>(state.pending), run.kills);
        QVERIFY2(state.recorded >= run.kills / 2,
                 qPrintable(run.says(QStringLiteral("only %1 returns recorded").arg(state.recorded))));
    }
};

QTEST_GUILESS_MAIN(TestReturnWorkflowCrash)
#include "tst_return_workflow_crash.moc"
