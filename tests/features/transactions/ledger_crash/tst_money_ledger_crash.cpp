// The money ledger when the till is killed: a child process takes returns (on the card terminal and
// in cash) through the returns controller against this process's erp-sim and card-terminal-sim and
// is killed with SIGKILL at random points, paced by the returns it reports processed. After every
// kill the till starts again here over the same files and keys, and the cashier and a supervisor
// settle what the child left open: handed in again under its own UUID, the refund the terminal
// could not account for settled from the terminal's own journal, released only where the ERP
// never had it. Then, for every return the child began: its command is finished or released,
// every card operation card-terminal-sim carried out is in the money journal under its command,
// the card money refunded equals what the ERP recorded on card (or what a release recorded as paid
// out, with its slip), and the ERP holds the return at most once, recorded at the till exactly
// when the ERP holds it.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (30 by default). erp-sim reads every lay-by it holds for each lay-by request, so runs of
// much more than a hundred lay-by kills slow down a great deal.

#include "layby_till_on_files.h"
#include "returns_till_on_files.h"
#include "terminal_card_money.h"

#include "support/kill_run.h"
#include "support/erp_sim_connection.h"
#include "support/schema_fixture.h"
#include "support/terminal_database.h"
#include "return_workflow_wire.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/laybys/laybys_state.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

namespace {

QString money(const Decimal& amount)
{
    return QString::fromStdString(amount.roundedHalfAwayFromZero(2).toFixed(2));
}

// Originals are added a batch at a time, ahead of the child.
constexpr qint64 originalsPerBatch = 200;

// A return or a lay-by takes a lookup, a card operation and a few requests to erp-sim; a kill's
// delay lands somewhere in the next one.
constexpr test::CrashPacing childPacing{.minReports = 0,
                                        .maxReports = 2,
                                        .maxDelay = std::chrono::milliseconds(250),
                                        .earlyKillsBeforeReady = true,
                                        .maxStartDelay = std::chrono::milliseconds(40)};

} // namespace

class TestMoneyLedgerCrash : public QObject {
    Q_OBJECT

private slots:
    void everyKilledReturnsCardMoneyMatchesTheErp()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        test::KillRun run(childPacing, 30);

        HttpTimeouts timeouts;
        timeouts.receive = std::chrono::seconds(10);
        test::ErpSimConnection wire(timeouts);
        wire.erp.returns().addSupervisor(supervisorCode, ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        if (terminalSim_.port() == 0) QVERIFY(terminalSim_.listen());
        qint64 originals = 0;
        addOriginals(wire, originals);
        originals += originalsPerBatch;

        QVERIFY(run.ready());
        operational_ = test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        recovery_ = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        const QString caFile = run.writeCa(wire.erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());
        {
            auto database = OperationalDatabaseFactory(operational_).open();
            test::TerminalDatabase::seed(database->connection(), test::SeededBranch::main);
            database->connection().exec(test::returns::seedSql());
            // The refund's tender as the ERP posts it: the card pay type, in the ERP's currency 1.
            database->connection().exec(
                "INSERT INTO pay_type (id, code, description, is_pos) VALUES (2, 'CC', 'Credit card', 1);"
                "INSERT OR IGNORE INTO curr_code (id, code, description) VALUES (1, 'ZAR', 'Rand')");
            database->close();
        }

        qint64 next = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed =
                run.killChild(QStringLiteral(VALTORA_CRASH_CHILD),
                              {operational_, recovery_, wire.erp.baseUrl().toString(), caFile, wire.accessToken(),
                               QString::number(terminalSim_.port()), QString::number(next)});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            // The child may have begun the return after its last report.
            const qint64 begun = killed.lastMark ? *killed.lastMark + 1 : next;
            const QString problem = test::checkAfterKill([&] { return settleAndVerify(wire, next, begun); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            next = begun + 1;
            if (next + originalsPerBatch / 2 > originals) {
                addOriginals(wire, originals);
                originals += originalsPerBatch;
            }
        }
        qInfo("%d returns finished, %d released, %d left for the supervisor's word across %d kills", finished_,
              released_, heldForWord_, run.kills);
    }


    // Lay-bys carry no key: a kill between the ERP's commit and the journal's note of it must be
    // settled by reading the lay-by's history back, never by sending it again.
    void everyKilledLaybysCardMoneyMatchesTheErp()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        test::KillRun run(childPacing, 30);

        HttpTimeouts timeouts;
        timeouts.receive = std::chrono::seconds(10);
        test::ErpSimConnection wire(timeouts);
        test::laybys::addSupervisor(wire.erp);
        if (terminalSim_.port() == 0) QVERIFY(terminalSim_.listen());
        std::map<qint64, qint64> ids;
        qint64 seeded = 0;
        // erp-sim reads every lay-by it holds for each lay-by request: they are seeded a few batches
        // ahead of the child, not all at once; enough that the child never runs past the last one
        // between two kills.
        constexpr qint64 laybysPerBatch = 16;
        constexpr qint64 laybysAhead = 3 * laybysPerBatch;
        const auto seedLaybys = [&] {
            for (const qint64 end = seeded + laybysPerBatch; seeded < end; ++seeded)
                ids[seeded] = test::laybys::seedLayby(wire.erp, laybyNumber(seeded), 1000, {200, 300});
        };
        while (seeded < laybysAhead) seedLaybys();

        QVERIFY(run.ready());
        const QString recovery = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        const QString caFile = run.writeCa(wire.erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());
        qint64 next = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed =
                run.killChild(QStringLiteral(VALTORA_LAYBY_CRASH_CHILD),
                              {recovery, wire.erp.baseUrl().toString(), caFile, wire.accessToken(),
                               QString::number(terminalSim_.port()), QString::number(next)});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const qint64 begun = killed.lastMark ? *killed.lastMark + 1 : next;
            const QString problem =
                test::checkAfterKill([&] { return settleAndVerifyLaybys(wire, recovery, next, begun); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            next = begun + 1;
            while (next + laybysAhead > seeded) seedLaybys();
        }
        qInfo("%d lay-by commands finished, %d released, %d left for the supervisor's word across %d kills", finished_,
              released_, heldForWord_, run.kills);
    }

private:
    static void addOriginals(test::ErpSimConnection& wire, qint64 from)
    {
        for (qint64 index = from; index < from + originalsPerBatch; ++index) {
            wire.erp.returns().addInvoice(test::returns::erpOriginal(0, originalId(index), originalNumber(index),
                                                                     firstLineId(index), 501, 502));
        }
    }

    bool terminalJournalShowsApproved(const QString& terminalTransactionId) const
    {
        for (const CardTerminalSimLedgerEntry& entry : terminalSim_.ledger())
            if (entry.transactionId == terminalTransactionId) return entry.approved;
        return false;
    }

    // The till starts again over the child's files; the cashier hands in what it left open and a
    // supervisor settles or releases what is held, until nothing is open. Then the returns from
    // `from` to `to` are checked.
    QString settleAndVerify(test::ErpSimConnection& wire, qint64 from, qint64 to)
    {
        std::set<QString> supervisorEnded;
        QStringList history;
        const auto describe = [](const ReturnsPageState& state) {
            QStringList words;
            if (state.notice) words.append(QStringLiteral("recorded %1").arg(state.notice->returnInvoiceNo));
            if (state.failure) {
                words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
                if (!state.failure->error.text.isEmpty()) words.append(state.failure->error.text);
            }
            if (state.pendingCommand) words.append(QStringLiteral("pending ") + state.pendingCommand->transactionUuid);
            if (state.heldRefund)
                words.append(QStringLiteral("held refund %1%2")
                                 .arg(state.heldRefund->terminalTransactionId,
                                      state.heldRefund->unsettled ? QStringLiteral(" (unsettled)") : QString()));
            if (state.heldState) words.append(QStringLiteral("journal %1").arg(toText(*state.heldState)));
            return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
        };
        for (int restart = 0; restart < 4; ++restart) {
            ReturnsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                    std::chrono::milliseconds(5000));
            if (!await(till.journal.open(test::returns::refundCommand().terminal.id)).holdsMoney()) break;
            ReturnsController& controller = till.start(slips_);
            history.append(QStringLiteral("restart"));
            for (int step = 0; step < 6; ++step) {
                const ReturnsPageState state = controller.state();
                history.append(describe(state));
                if (state.heldRefund && state.heldRefund->unsettled) {
                    ++heldForWord_;
                    const bool approved = terminalJournalShowsApproved(state.heldRefund->terminalTransactionId);
                    if (!await(controller.settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on refund %1 was not taken")
                            .arg(state.heldRefund->terminalTransactionId);
                    if (!approved) supervisorEnded.insert(state.heldRefund->commandUuid);
                } else if (state.mayReleaseHeld() && (!state.pendingCommand || step % 2 == 1)) {
                    // Where the refund was approved but the return never left the till, the
                    // supervisor releases it on some restarts and has it handed in on others.
                    if (!await(controller.releaseHeldRefund(supervisorCode, ReprintLabels{})))
                        return QStringLiteral("the release of return %1 was refused").arg(state.heldRefund->commandUuid);
                    supervisorEnded.insert(state.heldRefund->commandUuid);
                } else if (state.pendingCommand) {
                    controller.setAuthorisationCode(supervisorCode);
                    await(controller.process(RefundCapture(), ReceiptLabels{}));
                } else {
                    break;
                }
            }
        }

        ReturnsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                std::chrono::milliseconds(5000));
        const MoneyJournalContents open = await(till.journal.open(test::returns::refundCommand().terminal.id));
        if (open.holdsMoney())
            return QStringLiteral("the money journal still holds %1 commands and %2 card operations open after the "
                                  "cashier and the supervisor settled them (the first %3, %4): %5")
                .arg(open.commands.size())
                .arg(open.cardOperations.size())
                .arg(open.commands.isEmpty() ? QString() : open.commands.first().key,
                     open.commands.isEmpty() ? QString() : toText(open.commands.first().state),
                     history.join(QStringLiteral(" | ")));

        // Every card operation the terminal carried out is in the journal under a command.
        test::TerminalCardMoney card;
        if (const QString problem = test::tallyTerminalCardMoney(terminalSim_.ledger(), 0, till.journal, QLatin1String("REFUND"),
                                                                 test::UnwrittenCardOperation::fault, card);
            !problem.isEmpty())
            return problem;

        for (qint64 index = from; index <= to; ++index) {
            const auto keys = await(till.recovery->query("SELECT command_key FROM money_command_entries WHERE reference = ?",
                                                         {originalNumber(index).toStdString()}));
            if (keys.size() > 1) return QStringLiteral("return %1 has %2 commands in the money journal").arg(index).arg(keys.size());
            if (keys.empty()) continue; // killed before its command was written: nothing left the till
            const QString uuid = QString::fromStdString(keys.front().at(0).text());
            const std::optional<MoneyCommand> command = await(till.journal.command(uuid));
            if (!command) return QStringLiteral("the money journal cannot read return %1's command").arg(index);
            const bool released = command->state == MoneyCommandState::released;
            ++(released ? released_ : finished_);
            if (released && !supervisorEnded.contains(uuid) && !command->release)
                return QStringLiteral("return %1 was released without a supervisor").arg(index);

            int ledgerRows = 0;
            {
                ErpSimStore& store = wire.erp.store();
                QMutexLocker lock(&store.mutex);
                for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header))
                    if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid) ++ledgerRows;
            }
            if (ledgerRows > 1) return QStringLiteral("the ERP's ledger holds return %1 %2 times").arg(index).arg(ledgerRows);
            const std::optional<ErpSimPostedReturn> posted = wire.erp.returns().posted(uuid);
            const qint64 recorded =
                till.database->connection()
                    .query("SELECT count(*) FROM invoice_header WHERE transaction_uuid = ?", {uuid.toStdString()})
                    .front()
                    .at(0)
                    .integer();
            if (recorded > 1) return QStringLiteral("the till recorded return %1 %2 times").arg(index).arg(recorded);
            if ((recorded == 1) != posted.has_value())
                return posted ? QStringLiteral("the ERP holds return %1 as %2, which the till never recorded")
                                    .arg(index)
                                    .arg(posted->invoiceNo)
                              : QStringLiteral("the till recorded return %1, which the ERP does not hold").arg(index);
            if (released && posted)
                return QStringLiteral("return %1 was released, yet the ERP holds it as %2").arg(index).arg(posted->invoiceNo);

            Decimal erpOnCard;
            if (posted) {
                for (const QJsonValue& value : posted->payments) {
                    const QJsonObject payment = value.toObject();
                    if (payment.value(QStringLiteral("pay_type")).toString() != QLatin1String("CC")) continue;
                    Decimal amount = Decimal::fromDouble(payment.value(QStringLiteral("amount")).toDouble());
                    if (amount < Decimal()) amount = Decimal() - amount;
                    erpOnCard = erpOnCard + amount;
                }
            }
            const Decimal refunded = card.netOf[uuid];
            const Decimal accounted = released ? card.paidOutOf[uuid] : erpOnCard;
            if (refunded != accounted)
                return QStringLiteral("return %1 (%2): the card terminal refunded %3, the %4 %5")
                    .arg(index)
                    .arg(uuid, money(refunded),
                         released ? QStringLiteral("release recorded as paid out")
                                  : QStringLiteral("ERP recorded on card"),
                         money(accounted));
            if (!onCard(index) && refunded != Decimal())
                return QStringLiteral("cash return %1 moved card money").arg(index);
            for (const QString& id : card.paidOutIdsOf[uuid]) {
                bool slipped = false;
                for (const ReprintJob& job : slips_.printed)
                    if (job.kind == ReprintKind::payout && job.payload["header"].value("payoutNo", "") == id.toStdString())
                        slipped = true;
                if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
            }
        }
        return {};
    }


    QString settleAndVerifyLaybys(test::ErpSimConnection& wire, const QString& recovery, qint64 from, qint64 to)
    {
        std::set<QString> supervisorEnded;
        for (int restart = 0; restart < 4; ++restart) {
            LaybyTillOnFiles till(recovery, wire.client, terminalSim_.port(), std::chrono::milliseconds(5000));
            if (!await(till.journal.open(test::laybys::terminal().id)).holdsMoney()) break;
            LaybyPaymentsController& controller = till.start(slips_);
            for (int step = 0; step < 8; ++step) {
                const LaybyPaymentsPageState state = controller.state();
                if (const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(state.heldEvidence)) {
                    ++heldForWord_;
                    const bool approved = terminalJournalShowsApproved(held->terminalTransactionId);
                    if (!await(controller.settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on %1 was not taken").arg(held->terminalTransactionId);
                    if (!approved) supervisorEnded.insert(held->commandUuid);
                } else if (state.mayRelease() && (state.pendingRefused || state.recovered() || step % 2 == 1)) {
                    for (const PendingCardEvidence& held : state.heldEvidence) supervisorEnded.insert(held.commandUuid);
                    if (!await(controller.releaseHeld(supervisorCode, ReprintLabels{})))
                        return QStringLiteral("the release of a lay-by's held card money was refused");
                } else if (!state.unsettled.isEmpty() || state.pendingPayment() || state.pendingRefund()) {
                    await(controller.retry(ReprintLabels{}));
                } else {
                    break;
                }
            }
        }

        LaybyTillOnFiles till(recovery, wire.client, terminalSim_.port(), std::chrono::milliseconds(5000));
        const MoneyJournalContents open = await(till.journal.open(test::laybys::terminal().id));
        if (open.holdsMoney())
            return QStringLiteral("the money journal still holds %1 lay-by commands and %2 card operations open after "
                                  "the cashier and the supervisor settled them (the first %3, %4)")
                .arg(open.commands.size())
                .arg(open.cardOperations.size())
                .arg(open.commands.isEmpty() ? QString() : open.commands.first().reference,
                     open.commands.isEmpty() ? QString() : toText(open.commands.first().state));

        // Operations the journal never wrote are another test's terminal money (the returns' journal).
        test::TerminalCardMoney card;
        if (const QString problem = test::tallyTerminalCardMoney(terminalSim_.ledger(), 0, till.journal,
                                                                 QLatin1String("PURCHASE"),
                                                                 test::UnwrittenCardOperation::skip, card);
            !problem.isEmpty())
            return problem;

        for (qint64 index = from; index <= to; ++index) {
            const QString number = laybyNumber(index);
            int changes = 0;
            Decimal erpOnCard;
            for (const ErpSimLaybyLedgerEntry& entry : wire.erp.laybys().ledger()) {
                if (entry.invoiceNo != number) continue;
                ++changes;
                if (entry.payType != QLatin1String("CC")) continue;
                const Decimal amount = Decimal::fromDouble(entry.amount);
                erpOnCard = entry.kind == ErpSimLaybyLedgerEntry::Kind::refund ? erpOnCard - amount : erpOnCard + amount;
            }
            if (changes > 1) return QStringLiteral("the ERP took %1 changes to lay-by %2").arg(changes).arg(number);
            const auto keys = await(till.recovery->query(
                "SELECT command_key FROM money_command_entries WHERE reference = ?", {number.toStdString()}));
            if (keys.size() > 1)
                return QStringLiteral("lay-by %1 has %2 commands in the money journal").arg(number).arg(keys.size());
            if (keys.empty()) {
                if (changes > 0)
                    return QStringLiteral("the ERP took a change to lay-by %1 that the money journal never had").arg(number);
                continue;
            }
            const QString key = QString::fromStdString(keys.front().at(0).text());
            const std::optional<MoneyCommand> command = await(till.journal.command(key));
            if (!command) return QStringLiteral("the money journal cannot read lay-by %1's command").arg(number);
            const bool released = command->state == MoneyCommandState::released;
            ++(released ? released_ : finished_);
            if (released && !supervisorEnded.contains(key) && !command->release)
                return QStringLiteral("lay-by %1's command was released without a supervisor").arg(number);
            if (released && changes > 0)
                return QStringLiteral("lay-by %1's command was released, yet the ERP took it").arg(number);
            const Decimal charged = card.netOf[key];
            const Decimal accounted = released ? Decimal() - card.paidOutOf[key] : erpOnCard;
            if (charged != accounted)
                return QStringLiteral("lay-by %1: the card terminal moved %2 net, the %3 %4")
                    .arg(number, money(charged),
                         released ? QStringLiteral("release recorded as paid out")
                                  : QStringLiteral("ERP recorded on card"),
                         money(accounted));
            for (const QString& id : card.paidOutIdsOf[key]) {
                bool slipped = false;
                for (const ReprintJob& job : slips_.printed)
                    if (job.kind == ReprintKind::payout && job.payload["header"].value("payoutNo", "") == id.toStdString())
                        slipped = true;
                if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
            }
        }
        return {};
    }

    CardTerminalSim terminalSim_;
    test::RecordingReprintPrinter slips_;
    QString operational_;
    QString recovery_;
    int finished_ = 0;
    int released_ = 0;
    int heldForWord_ = 0;
};

QTEST_GUILESS_MAIN(TestMoneyLedgerCrash)
#include "tst_money_ledger_crash.moc"
