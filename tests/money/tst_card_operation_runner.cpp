// Card operations through the journal against card-terminal-sim over real sockets: the id is in
// the journal before the terminal sees it, a lost answer is settled by asking the terminal about
// the same id on a new connection (never by sending again), an operation the terminal cannot
// account for is held for a supervisor, and an approved charge is given back exactly once however
// often the release is tried, across a restart of the till.

#include "core/database/recovery/app_database.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/application/card_operation_runner.h"
#include "money/application/money_command_release.h"
#include "money/data/sqlite_money_journal.h"
#include "card_terminal_sim.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace std::chrono_literals;
using test::await;
using test::dec;

Q_DECLARE_METATYPE(valtora::CardTerminalSimAnswer)

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString paymentUuid = QStringLiteral("9c1e4f2a-7b3d-4e8f-a1c6-2d5b7e9f0a13");

// The till: its recovery database, journal, terminal client and runner, made anew by restart().
struct Till {
    QTemporaryDir folder;
    CardTerminalSim& sim;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteMoneyJournal> journal;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    std::unique_ptr<CardOperationRunner> runner;
    int ids = 0;

    explicit Till(CardTerminalSim& terminalSim) : sim(terminalSim) { restart(); }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }

    void restart()
    {
        runner.reset();
        journal.reset();
        if (database) await(database->close());
        database = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery.sqlite")), key);
        journal = std::make_unique<SqliteMoneyJournal>(*database);
        terminal = std::make_unique<KavoCardPaymentTerminal>(sim.port(), 2s, 300ms);
        runner = std::make_unique<CardOperationRunner>(*journal, *terminal,
                                                       [this] { return QStringLiteral("uuid-%1").arg(++ids, 4, 10, QLatin1Char('0')); });
    }

    void prepare(const QString& uuid)
    {
        MoneyCommand command;
        command.kind = MoneyCommandKind::debtorPayment;
        command.key = uuid;
        command.terminalId = 20;
        command.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
        await(journal->prepare(command));
    }

    CardOperationResult run(CardOperationKind kind, const char* amount)
    {
        return await(runner->run(paymentUuid, kind, dec(amount), std::nullopt, host()));
    }
};

int countOf(const CardTerminalSim& sim, const QString& type)
{
    int n = 0;
    for (const auto& request : sim.requests()) n += request.transactionType == type ? 1 : 0;
    return n;
}

} // namespace

class TestCardOperationRunner : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        sim_ = std::make_unique<CardTerminalSim>();
        QVERIFY(sim_->listen());
    }

    void cleanup() { sim_.reset(); }

    void operationIsInTheJournalBeforeTheTerminalSeesIt()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        std::optional<CardOperation> seen;
        connect(sim_.get(), &CardTerminalSim::requestReceived, this, [&](const CardTerminalSimRequest& request) {
            if (request.transactionType == u"PURCHASE") seen = await(till.journal->cardOperation(request.transactionId));
        });
        const CardOperationResult result = till.run(CardOperationKind::purchase, "75");
        QVERIFY(seen);
        QCOMPARE(seen->state, CardOperationState::pending);
        QCOMPARE(seen->amount, dec("75"));
        QVERIFY(result.approved());
        QCOMPARE(await(till.journal->cardOperation(result.operation.terminalTransactionId))->state,
                 CardOperationState::approved);
    }

    // The cashier stops waiting on a silent terminal: the run answers at once, the operation stays
    // unknown in the journal (never held for a supervisor on a guess), no status query goes out for
    // it, and the next settle asks the terminal about that same id. A stop while the settle itself
    // waits leaves it as it was.
    void aStoppedWaitLeavesTheOperationToBeAskedAboutAgain()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        QCOMPARE(till.runner->longestWait(), 2s + 2 * 300ms + 2s + 300ms);
        sim_->enqueue(CardTerminalSimAnswer::silence()); // carried out, its answer never sent
        std::optional<CardOperationResult> result;
        auto running = [](CardOperationRunner* runner, QString host, std::optional<CardOperationResult>* into)
            -> QCoro::Task<> {
            *into = co_await runner->run(paymentUuid, CardOperationKind::purchase, dec("75"), std::nullopt, host);
        }(till.runner.get(), till.host(), &result);
        QTRY_COMPARE(sim_->requests().size(), qsizetype(1));
        till.runner->stopWaiting();
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->waitStopped);
        QCOMPARE(result->operation.state, CardOperationState::unknown);
        const QString id = result->operation.terminalTransactionId;
        QCOMPARE(await(till.journal->cardOperation(id))->state, CardOperationState::unknown);
        QCOMPARE(countOf(*sim_, QStringLiteral("QUERY_STATUS")), 0);
        till.runner->stopWaiting(); // nothing waits: nothing happens

        // The abandoned exchange ends on its own time-out, and its late answer changes nothing.
        QTRY_COMPARE(sim_->connectionsClosed(), sim_->connectionsAccepted());
        QCOMPARE(await(till.journal->cardOperation(id))->state, CardOperationState::unknown);

        // A stop while the status query waits: still unknown, not held.
        sim_->enqueue(CardTerminalSimAnswer::silence());
        std::optional<CardOperationResult> asked;
        auto asking = [](CardOperationRunner* runner, CardOperation operation, QString host,
                         std::optional<CardOperationResult>* into) -> QCoro::Task<> {
            *into = co_await runner->settle(operation, host);
        }(till.runner.get(), *await(till.journal->cardOperation(id)), till.host(), &asked);
        QTRY_COMPARE(countOf(*sim_, QStringLiteral("QUERY_STATUS")), 2); // the dropped one's and this one
        till.runner->stopWaiting();
        QTRY_VERIFY(asked.has_value());
        QVERIFY(asked->waitStopped);
        QCOMPARE(await(till.journal->cardOperation(id))->state, CardOperationState::unknown);
        QTRY_COMPARE(sim_->connectionsClosed(), sim_->connectionsAccepted());

        // The next attempt asks about the same id, and the terminal's own journal decides.
        const CardOperationResult settled = await(till.runner->settle(*await(till.journal->cardOperation(id)), till.host()));
        QVERIFY(settled.approved());
        QVERIFY(!settled.waitStopped);
        QCOMPARE(sim_->requests().last().transactionId, id);
        QCOMPARE(countOf(*sim_, QStringLiteral("PURCHASE")), 1);
    }

    // The answer is lost on its way back; the terminal's own journal decides, asked about the same
    // id on a new connection.
    void lostAnswerIsSettledByAskingAboutTheSameId_data()
    {
        QTest::addColumn<CardTerminalSimAnswer>("answer");
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("hang-up after approving") << CardTerminalSimAnswer::approvedButLost() << true;
        CardTerminalSimAnswer silent = CardTerminalSimAnswer::silence();
        QTest::newRow("silence after approving") << silent << true;
        CardTerminalSimAnswer dropped = CardTerminalSimAnswer::hangUp();
        dropped.processedWhenLost = false;
        QTest::newRow("dropped before the terminal took it") << dropped << false;
    }

    void lostAnswerIsSettledByAskingAboutTheSameId()
    {
        QFETCH(CardTerminalSimAnswer, answer);
        QFETCH(bool, carriedOut);
        Till till(*sim_);
        till.prepare(paymentUuid);
        sim_->enqueue(answer);
        if (answer.kind == CardTerminalSimAnswer::Kind::silence) sim_->enqueue(CardTerminalSimAnswer::silence());
        const CardOperationResult result = till.run(CardOperationKind::refund, "40");

        QCOMPARE(result.approved(), carriedOut);
        QCOMPARE(countOf(*sim_, QStringLiteral("REFUND")), 1);
        QCOMPARE(sim_->requests().last().transactionType, QStringLiteral("QUERY_STATUS"));
        QCOMPARE(sim_->requests().last().transactionId, result.operation.terminalTransactionId);
        const auto kept = await(till.journal->cardOperation(result.operation.terminalTransactionId));
        QCOMPARE(kept->state, carriedOut ? CardOperationState::approved : CardOperationState::declined);
    }

    void operationTheTerminalCannotAccountForIsHeldForASupervisor()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        sim_->setDefaultAnswer(CardTerminalSimAnswer::hangUp());
        const CardOperationResult held = till.run(CardOperationKind::purchase, "12.5");
        QCOMPARE(held.operation.state, CardOperationState::heldForSupervisor);
        QCOMPARE(countOf(*sim_, QStringLiteral("PURCHASE")), 1);

        // After a restart it is still held, and asking again once the terminal answers settles it.
        till.restart();
        const auto contents = await(till.journal->open(20));
        QCOMPARE(contents.cardOperations.size(), 1);
        QCOMPARE(contents.cardOperations[0].state, CardOperationState::heldForSupervisor);
        sim_->setDefaultAnswer(CardTerminalSimAnswer::approved());
        const CardOperationResult settled = await(till.runner->settle(contents.cardOperations[0], till.host()));
        QVERIFY(settled.approved());
        QCOMPARE(countOf(*sim_, QStringLiteral("PURCHASE")), 1);

        // A supervisor's word settles one the terminal still cannot account for.
        sim_->setDefaultAnswer(CardTerminalSimAnswer::hangUp());
        const CardOperationResult other = till.run(CardOperationKind::purchase, "3");
        QCOMPARE(other.operation.state, CardOperationState::heldForSupervisor);
        await(till.runner->settleBySupervisor(other.operation, false));
        QCOMPARE(await(till.journal->cardOperation(other.operation.terminalTransactionId))->state,
                 CardOperationState::declined);
    }

    // The release of a held charge is tried again and again, across a restart; the charge is given
    // back once, and a lost answer to its reversal is never taken for a refusal.
    void chargeIsGivenBackOnce()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        const CardOperation charge = till.run(CardOperationKind::purchase, "60").operation;
        QCOMPARE(charge.state, CardOperationState::approved);

        // The reversal is approved but its answer is lost, and the terminal cannot be asked.
        sim_->enqueue(CardTerminalSimAnswer::approvedButLost());
        sim_->enqueue(CardTerminalSimAnswer::hangUp());
        const CardOperationResult first = await(till.runner->reverse(charge, till.host()));
        QCOMPARE(first.operation.state, CardOperationState::heldForSupervisor);
        QCOMPARE(first.operation.reverses, charge.terminalTransactionId);

        till.restart();
        const CardOperationResult second = await(till.runner->reverse(charge, till.host()));
        QVERIFY(second.approved());
        QCOMPARE(second.operation.terminalTransactionId, first.operation.terminalTransactionId);
        const CardOperationResult third = await(till.runner->reverse(charge, till.host()));
        QVERIFY(third.approved());

        QCOMPARE(countOf(*sim_, QStringLiteral("REFUND")), 1);
        int refunded = 0;
        for (const auto& entry : sim_->ledger()) refunded += entry.transactionType == u"REFUND" && entry.approved;
        QCOMPARE(refunded, 1);
    }

    void declinedReversalIsTriedAgainUnderANewId()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        const CardOperation charge = till.run(CardOperationKind::purchase, "60").operation;
        sim_->enqueue(CardTerminalSimAnswer::declined());
        const CardOperationResult declined = await(till.runner->reverse(charge, till.host()));
        QCOMPARE(declined.operation.state, CardOperationState::declined);
        const CardOperationResult approved = await(till.runner->reverse(charge, till.host()));
        QVERIFY(approved.approved());
        QVERIFY(approved.operation.terminalTransactionId != declined.operation.terminalTransactionId);
        QVERIFY(approved.operation.terminalTransactionId != charge.terminalTransactionId);
    }

    // A supervisor's release is stopped after its first reversal (the till killed). At the next
    // start it is carried on from the journal: each charge is given back once, a refund is recorded
    // as paid out, and the command ends released; a terminal that cannot answer leaves it releasing.
    void releaseStoppedHalfWayIsCarriedOnFromTheJournal()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        const CardOperation first = till.run(CardOperationKind::purchase, "60").operation;
        const CardOperation second = till.run(CardOperationKind::purchase, "40").operation;
        const CardOperation refund = till.run(CardOperationKind::refund, "15").operation;
        await(till.journal->setState(paymentUuid, MoneyCommandState::refused));
        const MoneyCommandRelease began{QStringLiteral("Sipho"), QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("The ERP refused the payment."), QString()};
        await(till.journal->beginRelease(paymentUuid, began));
        QVERIFY(await(till.runner->reverse(first, till.host())).approved());

        till.restart();
        sim_->setDefaultAnswer(CardTerminalSimAnswer::hangUp());
        const ReleaseCarriedOn stuck =
            await(carryOnRelease(*till.journal, *till.runner, till.host(), 20, paymentUuid));
        QVERIFY(!stuck.released);
        QVERIFY(stuck.waiting);
        // The refund needs no terminal: it is recorded as paid out at once, and only once.
        QCOMPARE(stuck.paidOut.size(), 1);
        QCOMPARE(stuck.paidOut.first().terminalTransactionId, refund.terminalTransactionId);
        QCOMPARE(await(till.journal->command(paymentUuid))->state, MoneyCommandState::releasing);

        till.restart();
        sim_->setDefaultAnswer(CardTerminalSimAnswer::approved());
        const ReleaseCarriedOn ended =
            await(carryOnRelease(*till.journal, *till.runner, till.host(), 20, paymentUuid));
        QVERIFY(ended.released);
        QCOMPARE(ended.givenBack, (QStringList{first.terminalTransactionId, second.terminalTransactionId}));
        QVERIFY(ended.paidOut.isEmpty());
        const std::optional<MoneyCommand> released = await(till.journal->command(paymentUuid));
        QCOMPARE(released->state, MoneyCommandState::released);
        QCOMPARE(released->release->supervisor, QStringLiteral("Sipho"));
        QVERIFY(released->release->reversed.contains(second.terminalTransactionId));
        QCOMPARE(await(till.journal->cardOperation(refund.terminalTransactionId))->paidOut->supervisor,
                 QStringLiteral("Sipho"));

        // Each charge was given back exactly once on the terminal, and carrying on again sends nothing.
        const auto givenBackTimes = [this](const CardOperation& charge) {
            int n = 0;
            for (const auto& entry : sim_->ledger())
                n += entry.transactionType == u"REFUND" && entry.approved &&
                     Decimal::parse(entry.amount.toStdString()) == std::optional<Decimal>(charge.amount);
            return n;
        };
        QCOMPARE(givenBackTimes(first), 1);
        QCOMPARE(givenBackTimes(second), 1);
        const qsizetype sent = sim_->requests().size();
        QVERIFY(await(carryOnRelease(*till.journal, *till.runner, till.host(), 20, paymentUuid)).released);
        QCOMPARE(sim_->requests().size(), sent);
    }

    void noTerminalWritesNothing()
    {
        Till till(*sim_);
        till.prepare(paymentUuid);
        QVERIFY_THROWS_EXCEPTION(CardOperationNotSentException,
                                 await(till.runner->run(paymentUuid, CardOperationKind::purchase, dec("1"), std::nullopt,
                                                        QStringLiteral("  "))));
        QVERIFY(await(till.journal->open(20)).cardOperations.isEmpty());
        QVERIFY(sim_->requests().isEmpty());
    }

private:
    std::unique_ptr<CardTerminalSim> sim_;
};

QTEST_GUILESS_MAIN(TestCardOperationRunner)
#include "tst_card_operation_runner.moc"
