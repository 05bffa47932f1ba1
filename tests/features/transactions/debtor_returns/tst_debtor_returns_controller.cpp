// The debtor returns screen's controller over the real workflow against erp-sim: the quantity as
// typed, the selected total, the checks before anything is sent, a return that waits to be sent
// again, the recovery the dashboard is told of, a posted return whose refresh can never succeed
// released by a supervisor, and the ledger of debtor returns under faults and restarts.

#include "debtor_return_wire.h"
#include "features/transactions/tender_doubles.h"

#include "features/sales/session/session_fixture.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/doubles/fixed_clock.h"
#include "support/money_wire_faults.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/server/erp_sim_journal.h"
#include "erp-sim/transactions/returns_state.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QtTest>

#include <random>

using namespace valtora;
using namespace valtora::test::debtorreturns;
using valtora::test::await;
using valtora::test::dec;
using Kind = DebtorReturnsFailure::Kind;
using valtora::erpsim::ErpSimFault;
using valtora::erpsim::Method;
namespace routes = valtora::erpsim::routes;

namespace {

ReturnInvoiceLine line(qint64 id, const char* quantity, const char* total, qint64 rfid = 0)
{
    ReturnInvoiceLine line;
    line.lineId = id;
    line.quantity = dec(quantity);
    line.lineTotalAt = dec(total);
    line.rfidTagId = rfid;
    return line;
}

struct ControllerWire {
    DebtorReturnWire wire;
    test::FakeSalesRepository sales;
    test::RecordingReceiptPrinter printer;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    int uuids = 0;
    test::JournalOnDisk journal;
    std::unique_ptr<DebtorReturnsController> controller;
    QList<bool> reported;

    explicit ControllerWire(HttpTimeouts timeouts = {}) : wire(timeouts) { start(); }
    // The controller goes first: it borrows the workflow a restart made.
    ~ControllerWire() { controller.reset(); }

    // A new controller over the same journal, as the next session makes; over `restarted` when the
    // till itself started again.
    void start(ReturnWorkflow* restarted = nullptr)
    {
        sales.configuration = test::vatConfiguration();
        controller.reset();
        controller = std::make_unique<DebtorReturnsController>(wire.controllerParts(
            restarted ? *restarted : static_cast<ReturnWorkflow&>(wire.workflow), journal, sales, printer,
            [this] { return QStringLiteral("6a1b2c3d-4e5f-4a6b-8c7d-%1").arg(++uuids, 12, 10, QLatin1Char('0')); },
            clock));
        QObject::connect(controller.get(), &DebtorReturnsController::recoveryChanged,
                         [this](bool pending) { reported.append(pending); });
        await(controller->initialize());
    }

    const DebtorReturnsPageState& state() const { return controller->state(); }

    // The debtor invoice found, the lines ticked, the quantity and the code typed.
    void prepare(std::set<qint64> lines, const QString& quantity)
    {
        controller->setInvoiceNumberText(QString::fromLatin1(invoiceNo));
        await(controller->search());
        for (const qint64 id : lines)
            controller->toggleLine(id);
        controller->setQuantityText(quantity);
        controller->setAuthorisationCode(QStringLiteral("4826"));
    }

    void process() { await(controller->process(ReceiptLabels{})); }

    // The key of the last return the controller made.
    QString journalledUuid() const
    {
        return uuids == 0 ? QString() : QStringLiteral("6a1b2c3d-4e5f-4a6b-8c7d-%1").arg(uuids, 12, 10, QLatin1Char('0'));
    }

    bool isOpen(const QString& uuid) { return journal.stored(uuid) && valtora::isOpen(journal.stored(uuid)->state); }

    // Waits until erp-sim has finished with every request (a slow answer still commits), then
    // drops what is left of the faults.
    QString settleErp()
    {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        for (;;) {
            bool pending = false;
            for (const erpsim::ErpSimJournalEntry& entry : wire.erp.journal().entries())
                pending = pending || entry.outcome == erpsim::ErpSimJournalEntry::Outcome::pending;
            if (!pending) break;
            if (deadline.hasExpired()) return QStringLiteral("erp-sim still answering after 30 s");
            QTest::qWait(20);
        }
        wire.erp.faults().clear();
        return {};
    }

    // The till starts again: a new workflow and controller over the journal reopened.
    void restart()
    {
        controller.reset();
        journal.reopen();
        restartedRepository = std::make_unique<SqliteLocalTransactionRepository>(wire.terminal.database(), wire.clock);
        restartedGateway = std::make_unique<HttpOnlineDebtorReturnGateway>(wire.client);
        restartedWorkflow = std::make_unique<OnlineDebtorReturnWorkflow>(
            *restartedRepository, wire.status, *restartedGateway, wire.refresh, restartedSync);
        start(restartedWorkflow.get());
    }

    QString describe() const
    {
        QStringList words;
        if (state().failure) words.append(QStringLiteral("failure %1").arg(static_cast<int>(state().failure->kind)));
        if (state().notice) words.append(QStringLiteral("notice %1").arg(static_cast<int>(state().notice->kind)));
        if (state().pending) words.append(QStringLiteral("pending %1").arg(static_cast<int>(state().pending->kind)));
        if (state().pendingCommand) words.append(QStringLiteral("command kept"));
        return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
    }

    std::unique_ptr<SqliteLocalTransactionRepository> restartedRepository;
    std::unique_ptr<HttpOnlineDebtorReturnGateway> restartedGateway;
    ScriptedTillSync restartedSync;
    std::unique_ptr<OnlineDebtorReturnWorkflow> restartedWorkflow;
};

} // namespace

class TestDebtorReturnsController : public QObject {
    Q_OBJECT

private slots:
    void quantityAndTotal_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("total");
        QTest::newRow("decimal comma") << "1,5" << QList<qint64>{1} << true << "50";
        QTest::newRow("decimal point") << " 1.5 " << QList<qint64>{1} << true << "50";
        QTest::newRow("not a number") << "abc" << QList<qint64>{1} << false << "0";
        QTest::newRow("three places") << "1.005" << QList<qint64>{1} << false << "0";
        QTest::newRow("must fit the smallest line") << "1,5" << QList<qint64>{1, 4} << false << "0";
        QTest::newRow("one fits both") << "1" << QList<qint64>{1, 2} << true << "36.66";
        QTest::newRow("10.00 for 3, one returned") << "1" << QList<qint64>{2} << true << "3.33";
        QTest::newRow("RFID takes one") << "1" << QList<qint64>{3} << true << "20";
        QTest::newRow("RFID refuses two") << "2" << QList<qint64>{1, 3} << false << "0";
        QTest::newRow("zero") << "0" << QList<qint64>{1} << false << "0";
    }

    void quantityAndTotal()
    {
        QFETCH(QString, quantity);
        QFETCH(QList<qint64>, lines);
        QFETCH(bool, valid);
        QFETCH(QString, total);
        DebtorReturnsPageState state;
        ReturnInvoice invoice;
        invoice.lines = {line(1, "3", "100"), line(2, "3", "10"), line(3, "2", "40", 9001), line(4, "1", "5")};
        state.invoice = invoice;
        state.selection = std::set<qint64>(lines.begin(), lines.end());
        state.quantityText = quantity;
        QCOMPARE(state.validQuantity(), valid);
        QCOMPARE(state.selectedTotal(), dec(total.toLatin1().constData()));
    }

    void refusesBeforeSending_data()
    {
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failure");
        QTest::newRow("nothing ticked") << QList<qint64>{} << "1"
                                        << "4826" << int(Kind::noLinesSelected);
        QTest::newRow("RFID line with two") << QList<qint64>{61, 63} << "2"
                                            << "4826" << int(Kind::invalidQuantity);
        QTest::newRow("more than a line holds") << QList<qint64>{62} << "2,5"
                                                << "4826" << int(Kind::invalidQuantity);
        QTest::newRow("blank code") << QList<qint64>{61} << "1"
                                    << "  " << int(Kind::codeBlank);
    }

    void refusesBeforeSending()
    {
        QFETCH(QList<qint64>, lines);
        QFETCH(QString, quantity);
        QFETCH(QString, code);
        QFETCH(int, failure);
        ControllerWire w;
        w.prepare(std::set<qint64>(lines.begin(), lines.end()), quantity);
        w.controller->setAuthorisationCode(code);
        w.process();
        QVERIFY(w.state().failure);
        QCOMPARE(int(w.state().failure->kind), failure);
        QCOMPARE(w.state().quantityText, quantity);
        QCOMPARE(w.wire.completeSales(), 0);
        QVERIFY(w.reported.isEmpty());
    }

    // An ERP reported online that does not answer at all is offline for the cashier; one that
    // answers with a refusal is a failure of the return.
    void anErpThatDoesNotAnswerIsOffline_data()
    {
        QTest::addColumn<bool>("atSearch");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("failure");
        QTest::newRow("search unanswered") << true << false << int(Kind::offline);
        QTest::newRow("authorisation unanswered") << false << false << int(Kind::offline);
        QTest::newRow("authorisation refused") << false << true << int(Kind::workflow);
    }

    void anErpThatDoesNotAnswerIsOffline()
    {
        QFETCH(bool, atSearch);
        QFETCH(bool, answers);
        QFETCH(int, failure);
        ControllerWire w;
        const ErpSimFault fault = answers ? ErpSimFault::respond(500) : ErpSimFault::closeWithoutAnswer();
        // The network stack resends an idempotent GET after a hang-up (three times in Qt 6.4): every
        // attempt hangs up.
        for (int attempt = 0; atSearch && attempt < 4; ++attempt)
            w.wire.erp.faults().push(Method::Get, QString(routes::invoiceSearch), fault);
        w.prepare({61}, QStringLiteral("1"));
        if (!atSearch) {
            QVERIFY(w.state().invoice);
            w.wire.erp.faults().push(Method::Post, QString(routes::validateAuthorizer), fault);
            w.process();
        }
        QVERIFY(w.state().failure);
        QCOMPARE(int(w.state().failure->kind), failure);
        QVERIFY(!w.state().busy);
        QVERIFY(!w.state().pendingCommand);
        QCOMPARE(w.wire.completeSales(), 0);
    }

    void aCompletedReturnPrintsAndStartsAfresh()
    {
        ControllerWire w;
        w.prepare({61, 62}, QStringLiteral("1,5"));
        QCOMPARE(w.state().selectedTotal(), dec("87.5"));
        w.process();

        QVERIFY(!w.state().failure);
        QVERIFY(w.state().notice);
        QCOMPARE(w.state().notice->kind, DebtorReturnsNotice::Kind::completed);
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QCOMPARE(w.wire.erpBalance(), 170 - 87.5);
        QCOMPARE(w.printer.printed.size(), 1);
        const ReceiptDocument& receipt = w.printer.printed.front();
        QCOMPARE(receipt.transaction.kind, LocalTransactionKind::debtor);
        QCOMPARE(receipt.transaction.total, dec("-87.5"));
        QCOMPARE(receipt.transaction.number, w.state().notice->returnInvoiceNo);
        QCOMPARE(receipt.lines.size(), 2);
        QCOMPARE(receipt.lines.front().quantity, dec("-1.5"));
        QCOMPARE(receipt.customer->id, customerId);
        QVERIFY(!w.state().invoice);
        QCOMPARE(w.state().quantityText, QStringLiteral("1"));
        QVERIFY(w.state().invoiceNumberText.isEmpty());
        QVERIFY(w.state().authorisationCode.isEmpty());
        QCOMPARE(w.reported, (QList<bool>{true, false}));
    }

    void aRefusalClearsTheRecovery()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        // The terminal's shift is not open any more: the readiness check refuses.
        w.wire.terminal.exec("UPDATE shift SET en_date = '2026-12-15T09:00:00' WHERE id = 31");
        w.process();
        QVERIFY(w.state().failure);
        QCOMPARE(w.state().failure->kind, Kind::workflow);
        QVERIFY(!w.state().pendingCommand);
        QCOMPARE(w.reported, (QList<bool>{true, false}));
    }

    // What the journal cannot mark as sent never leaves the till: a restart would otherwise find the
    // command where it stood before, though the ERP may hold it.
    void aReturnTheJournalCannotMarkAsSentIsNotSent()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        w.journal.failStateWrites = true;
        w.process();
        QCOMPARE(w.wire.erp.returns().postedCount(), 0);
        QVERIFY(w.state().failure);
        QVERIFY(w.state().pendingCommand);
        const QString uuid = w.state().pendingCommand->transactionUuid;
        QCOMPARE(w.journal.stored(uuid)->state, MoneyCommandState::prepared);
        QVERIFY(w.controller->recoveryPending());

        w.journal.failStateWrites = false;
        w.process();
        QVERIFY(!w.state().pendingCommand);
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QCOMPARE(w.journal.stored(uuid)->state, MoneyCommandState::done);
        QCOMPARE(w.reported, (QList<bool>{true, false}));
    }

    void anUnknownOutcomeWaitsAndCompletesWithTheSameReturn()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        w.wire.erp.returns().postNextLater(2);
        w.process();
        QVERIFY(w.state().pendingCommand);
        QCOMPARE(w.state().pending->kind, DebtorReturnsPending::Kind::outcomeUnknown);
        const QString number = w.state().pending->returnInvoiceNo;
        QVERIFY(!number.isEmpty());
        QVERIFY(!w.state().failure);
        QVERIFY(w.state().locked());

        // Offline: the return stays pending with the online text.
        w.wire.status.state = ExternalSyncState::offline;
        w.process();
        QCOMPARE(w.state().failure->kind, Kind::offline);
        QVERIFY(w.state().pendingCommand);
        QVERIFY(w.controller->recoveryPending());

        w.wire.status.state = ExternalSyncState::online;
        QVERIFY(w.state().pending->cause.isNone());
        w.process(); // the posted return is not found yet
        QVERIFY(w.state().pendingCommand);
        QCOMPARE(w.state().pending->returnInvoiceNo, number);
        QVERIFY(!w.state().pending->cause.isNone()); // what the look for it met
        w.process();
        QVERIFY(!w.state().pendingCommand);
        QCOMPARE(w.state().notice->returnInvoiceNo, number);
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QCOMPARE(w.reported, (QList<bool>{true, false}));
    }

    // The till stops after the ERP's answer to a debtor return was lost (it was committed). The next
    // start holds the section on that return; with the code typed again it goes out under the same
    // UUID and number, the ERP keeps it once and the terminal records it once.
    void aDebtorReturnWhoseAnswerWasLostIsHandedInAgainAfterARestart()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        w.wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::commitThenDrop());
        w.process();
        QVERIFY(w.state().pendingCommand);
        QCOMPARE(w.state().pending->kind, DebtorReturnsPending::Kind::outcomeUnknown);
        const QString uuid = w.state().pendingCommand->transactionUuid;
        const QString number = w.state().pending->returnInvoiceNo;
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);

        w.controller.reset();
        w.journal.reopen();
        SqliteLocalTransactionRepository repository(w.wire.terminal.database(), w.wire.clock);
        HttpOnlineDebtorReturnGateway gateway(w.wire.client);
        ScriptedTillSync sync;
        OnlineDebtorReturnWorkflow restarted(repository, w.wire.status, gateway, w.wire.refresh, sync);
        w.reported.clear();
        w.start(&restarted);
        QVERIFY2(w.state().pendingCommand && w.state().pendingCommand->transactionUuid == uuid,
                 "the debtor return did not come back after the restart");
        QVERIFY(w.state().pendingRecovered);
        QCOMPARE(w.state().pending->returnInvoiceNo, number);
        QVERIFY(w.controller->recoveryPending());
        QCOMPARE(w.reported, QList<bool>{true});

        // Without the code nothing leaves; with it the same return goes out again.
        const int posts = w.wire.completeSales();
        w.process();
        QCOMPARE(w.state().failure->kind, Kind::codeBlank);
        QCOMPARE(w.wire.completeSales(), posts);
        w.controller->setAuthorisationCode(QStringLiteral("4826"));
        w.process();
        QVERIFY2(!w.state().pendingCommand, "the debtor return taken up again was not completed");
        QCOMPARE(w.state().notice->returnInvoiceNo, number);
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QCOMPARE(w.wire.recordedReturns(uuid), 1);
        QCOMPARE(w.journal.stored(uuid)->state, MoneyCommandState::done);
        QCOMPARE(w.reported.last(), false);
    }

    // The ledger of debtor returns under faults and restarts: each seed hands in a return of its own
    // with a fault on the ERP's wire (lost after the commit, a server error before or after it, a
    // time-out with the work done or not, a refusal) and a refresh that may fail; then the till
    // starts again over its money journal as often as the cashier needs, and hands in what it left
    // open or has a supervisor release a return whose refresh keeps failing. Then the journal holds
    // the return finished or released, the ERP holds it at most once, and the till recorded it
    // exactly when the ERP holds it. VALTORA_MONEY_LEDGER_SEED=<n> replays one seed and
    // VALTORA_MONEY_LEDGER_RUNS=<count> changes how many run (60).
    void everyDebtorReturnIsHeldAtMostOnceAcrossRestarts()
    {
        std::vector<quint32> seeds;
        const QByteArray single = qgetenv("VALTORA_MONEY_LEDGER_SEED");
        const QByteArray countText = qgetenv("VALTORA_MONEY_LEDGER_RUNS");
        const int count = countText.isEmpty() ? 60 : countText.toInt();
        if (!single.isEmpty()) seeds.push_back(single.toUInt());
        for (int seed = 1; single.isEmpty() && seed <= count; ++seed)
            seeds.push_back(static_cast<quint32>(seed));
        int failures = 0;
        for (const quint32 seed : seeds) {
            QStringList history;
            const QString problem = debtorReturnLedgerRun(seed, history);
            if (problem.isEmpty()) continue;
            ++failures;
            qWarning().noquote() << QStringLiteral("seed %1 failed (replay with VALTORA_MONEY_LEDGER_SEED=%1): %2\n"
                                                   "  run: %3")
                                        .arg(seed)
                                        .arg(problem, history.join(QStringLiteral(" | ")));
            if (failures >= 5) break;
        }
        QCOMPARE(failures, 0);
    }

    // A refresh that can never succeed must not hold the till: a supervisor releases the posted
    // return, the dashboard is told nothing is pending any more, and a restart does not bring it back.
    void aSupervisorReleasesAReturnWhoseRefreshKeepsFailing()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        w.wire.refresh.failuresLeft = 1000;
        w.process();
        QVERIFY(w.state().pendingCommand);
        QCOMPARE(w.state().pending->kind, DebtorReturnsPending::Kind::refresh);
        const QString number = w.state().pending->returnInvoiceNo;
        QVERIFY(w.state().releasable());
        w.process();
        QVERIFY(w.state().pendingCommand);
        QVERIFY(w.controller->recoveryPending());

        QVERIFY(!await(w.controller->releaseUnrefreshed(QStringLiteral("1111"))));
        QVERIFY(w.state().pendingCommand);
        QVERIFY(w.controller->recoveryPending());

        QVERIFY(await(w.controller->releaseUnrefreshed(QStringLiteral("4826"))));
        QVERIFY(!w.state().pendingCommand);
        QVERIFY(!w.controller->recoveryPending());
        QCOMPARE(w.state().notice->kind, DebtorReturnsNotice::Kind::released);
        QCOMPARE(w.state().notice->returnInvoiceNo, number);
        QCOMPARE(w.reported.last(), false);
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);

        // The release is the journal's too: the next start holds nothing.
        const std::optional<MoneyCommand> released = w.journal.stored(w.journalledUuid());
        QCOMPARE(released->state, MoneyCommandState::released);
        QVERIFY(!released->release->supervisor.isEmpty());
        w.restart();
        QVERIFY2(!w.state().pendingCommand, "the released return came back after a restart");
        QVERIFY(!w.controller->recoveryPending());
        QCOMPARE(w.wire.recordedReturns(w.journalledUuid()), 1);
    }

    void onlyARefreshFailureMayBeReleased()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("1"));
        w.wire.erp.returns().postNextLater(5);
        w.process();
        QVERIFY(w.state().pendingCommand);
        QVERIFY(!w.state().releasable());
        QVERIFY(!await(w.controller->releaseUnrefreshed(QStringLiteral("4826"))));
        QVERIFY(w.state().pendingCommand);
        QVERIFY(w.controller->recoveryPending());
    }

    void aNewSearchStartsTheQuantityAgain()
    {
        ControllerWire w;
        w.prepare({61}, QStringLiteral("2"));
        QCOMPARE(w.state().selectedTotal(), dec("66.67"));
        await(w.controller->search());
        QCOMPARE(w.state().quantityText, QStringLiteral("1"));
        QVERIFY(w.state().authorisationCode.isEmpty());
        QVERIFY(w.state().selection.empty());
    }

private:
    QString debtorReturnLedgerRun(quint32 seed, QStringList& history)
    {
        std::mt19937_64 random(seed);
        const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const auto fault = static_cast<test::MoneyFault>(pick(0, 6));
        const bool refreshFails = pick(0, 3) == 0;
        history.append(QStringLiteral("ERP: %1%2").arg(QString::fromLatin1(test::nameOf(fault)),
                                                      refreshFails ? QStringLiteral(", the refresh keeps failing")
                                                                   : QString()));
        ControllerWire w(test::moneyFaultTimeouts());
        if (refreshFails) w.wire.refresh.failuresLeft = 1000;
        w.prepare({61, 62}, QStringLiteral("1"));
        test::scriptWireFault(w.wire.erp.faults(), QString(routes::invoiceCompleteSale), fault, 422,
                              [&pick](int below) { return pick(0, below - 1); });
        w.process();
        if (!w.state().pendingCommand && !w.state().notice && !w.state().failure)
            return QStringLiteral("the return left nothing on the page");
        const QString uuid = w.journalledUuid();
        if (uuid.isEmpty()) return QStringLiteral("the return never reached the money journal");
        if (QString problem = w.settleErp(); !problem.isEmpty()) return problem;
        history.append(w.describe());

        // The till starts again over its journal as often as the cashier needs.
        bool released = false;
        for (int restart = 0; restart < 4 && w.isOpen(uuid); ++restart) {
            w.wire.refresh.failuresLeft = refreshFails ? 1000 : 0;
            w.restart();
            history.append(QStringLiteral("restart: ") + w.describe());
            for (int step = 0; step < 4 && w.isOpen(uuid); ++step) {
                if (w.state().releasable()) {
                    history.append(QStringLiteral("supervisor releases"));
                    if (!await(w.controller->releaseUnrefreshed(QStringLiteral("4826"))))
                        return QStringLiteral("the supervisor's release of return %1 was refused").arg(uuid);
                    released = true;
                } else if (w.state().pendingCommand && w.state().mayProcess()) {
                    w.controller->setAuthorisationCode(QStringLiteral("4826"));
                    w.process();
                    if (QString problem = w.settleErp(); !problem.isEmpty()) return problem;
                } else {
                    break;
                }
                history.append(w.describe());
            }
        }

        const std::optional<MoneyCommand> command = w.journal.stored(uuid);
        if (!command) return QStringLiteral("return %1 is gone from the money journal").arg(uuid);
        if (isOpen(command->state))
            return QStringLiteral("return %1 is still open (%2) after the cashier and the supervisor settled it")
                .arg(uuid, toText(command->state));
        if ((command->state == MoneyCommandState::released) != released)
            return QStringLiteral("return %1 ended %2, though %3 released it")
                .arg(uuid, toText(command->state), released ? QStringLiteral("a supervisor") : QStringLiteral("nobody"));
        const int atErp = w.wire.erp.returns().postedCount();
        if (atErp > 1) return QStringLiteral("the ERP holds return %1 %2 times").arg(uuid).arg(atErp);
        const qint64 recorded = w.wire.recordedReturns(uuid);
        if (recorded != atErp)
            return QStringLiteral("the ERP holds return %1 %2 time(s), the till recorded it %3 time(s)")
                .arg(uuid)
                .arg(atErp)
                .arg(recorded);
        return {};
    }
};

QTEST_GUILESS_MAIN(TestDebtorReturnsController)
#include "tst_debtor_returns_controller.moc"
