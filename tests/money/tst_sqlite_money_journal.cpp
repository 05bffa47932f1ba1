// The money journal on the real encrypted recovery database: commands and card operations are
// there after the file is closed and opened again, a retry goes on under the same key, an id once
// written is never taken again, a settled operation never turns into the other outcome, final
// commands leave the open journal, and a row that cannot be read is reported and kept while every
// other row is still read.

#include "core/database/recovery/app_database.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace valtora;
using test::await;
using test::dec;

namespace {

// reopen() passes this same value each time, which is what lets a second opening read the file the
// first one wrote.
const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
// The two ids serve as command keys. Their names give only the usual role: paymentUuid also
// carries a sale and a plain return in some tests, because the kind comes from the argument of
// command().
const QString returnUuid = QStringLiteral("0b7d2a3e-5f41-4c7a-9e2b-6d1f8a3c5e70");
const QString paymentUuid = QStringLiteral("9c1e4f2a-7b3d-4e8f-a1c6-2d5b7e9f0a13");
// A fixed UTC instant with milliseconds, so that a time written, read back after a reopening and
// compared with QCOMPARE gives the same result on every run.
const QDateTime start = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000Z"), Qt::ISODateWithMs);

// Builds a command that prepare() accepts: a key, a terminal above zero and a payload that is a
// JSON object. The state is left at its default. Terminal 20 is the one nearly every test later
// asks for with open(20), so another default here would empty those lists.
MoneyCommand command(const QString& uuid, MoneyCommandKind kind = MoneyCommandKind::normalReturn,
                     qint64 terminalId = 20)
{
    MoneyCommand c;
    c.kind = kind;
    c.key = uuid;
    c.terminalId = terminalId;
    c.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    c.reference = QStringLiteral("INVJHB2Z-000057");
    c.payloadJson = QStringLiteral(R"({"lines":[{"productId":7,"quantity":"1"}],"refund":"150.50"})");
    return c;
}

// Sets only what the caller of writeCardOperation() has to supply. Shift, terminal and state are
// left alone on purpose: the first test expects the stored operation to carry the shift and
// terminal of its command.
CardOperation operation(const QString& uuid, const QString& id, const char* amount,
                        CardOperationKind kind = CardOperationKind::refund)
{
    CardOperation o;
    o.terminalTransactionId = id;
    o.commandKey = uuid;
    o.kind = kind;
    o.amount = dec(amount);
    return o;
}

// One recovery file with the journal on top of it. Members are destroyed from the bottom up, so
// the journal goes before the database it refers to, and the database before the folder that
// deletes its files. The journal's clock captures this, so a Recovery must stay where it was
// constructed.
struct Recovery {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteMoneyJournal> journal;
    // Kept outside the journal so that a reopening does not set the clock back: rows written after
    // a restart are still later than those before it. Its initialiser runs before the constructor
    // body, so reopen() can already count on it.
    QDateTime now = start;

    // The first opening takes the same path as a restart, only with no journal and no database to
    // let go of yet.
    Recovery() { reopen(); }

    // Stands for a restart of the till: everything held in memory by the journal and the database
    // object is dropped, and what a test reads afterwards must come from the file.
    void reopen()
    {
        // The journal was built on a reference to the database, so it has to go before that
        // database is closed and replaced.
        journal.reset();
        // There is no database on the first call. Later the close must be waited for here, because
        // the assignment below opens the new database before it destroys the old object, and both
        // would otherwise have the same file open.
        if (database) await(database->close());
        database = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery.sqlite")), key);
        // Each reading is one millisecond after the last, starting at 10:00:00.001, so no two
        // readings tie and the order of writing can also be told from the times.
        journal = std::make_unique<SqliteMoneyJournal>(*database, [this] {
            now = now.addMSecs(1);
            return now;
        });
    }

    // Writes straight to the table, past the checks of the journal, to make rows the journal
    // itself would not write. The parts are joined into the SQL as they are, so a text value must
    // bring its own quotes: state and 'halfway' give SET state = 'halfway'. Meant for literals of
    // the tests only.
    void spoil(const char* table, const char* column, const char* value, const char* where)
    {
        await(database->query(std::string("UPDATE ") + table + " SET " + column + " = " + value + " WHERE " + where));
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. Each test builds its own Recovery with its
// own folder, so none depends on what another left behind.
class TestSqliteMoneyJournal : public QObject {
    Q_OBJECT

private slots:
    // Writes two commands and two operations in a crossed order, reopens the file, and checks that
    // both lists come back in the order of writing with their states.
    void commandsAndOperationsSurviveReopeningInOrder()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind::debtorPayment)));
        // The first operation belongs to the second command. The expected list is therefore TXN-1,
        // TXN-2, while one grouped by command would begin with TXN-2.
        await(recovery.journal->writeCardOperation(operation(paymentUuid, QStringLiteral("TXN-1"), "20",
                                                             CardOperationKind::purchase)));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::approved,
                                                      QStringLiteral(R"({"authCode":"A00001"})")));
        await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-2"), "150.5")));
        await(recovery.journal->setState(returnUuid, MoneyCommandState::outcomeUnknown));

        recovery.reopen();
        const MoneyJournalContents contents = await(recovery.journal->open(20));
        QCOMPARE(contents.unreadable.size(), 0);
        QCOMPARE(contents.commands.size(), 2);
        QCOMPARE(contents.commands[0].key, returnUuid);
        QCOMPARE(contents.commands[0].state, MoneyCommandState::outcomeUnknown);
        // Compared as text, so the payload has to come back character for character and not merely
        // as equal JSON.
        QCOMPARE(contents.commands[0].payloadJson, command(returnUuid).payloadJson);
        QCOMPARE(contents.commands[1].kind, MoneyCommandKind::debtorPayment);
        QCOMPARE(contents.cardOperations.size(), 2);
        const CardOperation& charge = contents.cardOperations[0];
        QCOMPARE(charge.terminalTransactionId, QStringLiteral("TXN-1"));
        QCOMPARE(charge.state, CardOperationState::approved);
        QCOMPARE(charge.amount, dec("20"));
        // operation() set neither the shift nor the terminal, so these two values can only have
        // come from the command the charge was written under.
        QCOMPARE(charge.shiftNo, QStringLiteral("SHIFT-JHB-2-0007"));
        QCOMPARE(charge.terminalId, 20);
        QCOMPARE(contents.cardOperations[1].state, CardOperationState::pending);
        QVERIFY(contents.holdsMoney());
        // The same file asked for another terminal shows no hold, so one till is not stopped by
        // the open money of another.
        QVERIFY(!await(recovery.journal->open(21)).holdsMoney());
    }

    // A retry calls prepare() again with a key already stored. What comes back is the stored
    // command, so the caller must go on with the returned value and not with the one it passed in.
    void retryUnderTheSameKeyKeepsTheStoredCommand()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->setState(returnUuid, MoneyCommandState::outcomeUnknown));
        MoneyCommand again = command(returnUuid);
        // A different payload under the same key makes it visible which of the two was kept: the
        // stored lines and refund must win over this empty list.
        again.payloadJson = QStringLiteral(R"({"lines":[]})");
        const MoneyCommand stored = await(recovery.journal->prepare(again));
        QCOMPARE(stored.state, MoneyCommandState::outcomeUnknown);
        QCOMPARE(stored.payloadJson, command(returnUuid).payloadJson);

        // A final state closes the key for good. Preparing it again is refused, where the same
        // call a moment ago returned the open command, and it cannot be moved back to sent either.
        await(recovery.journal->setState(returnUuid, MoneyCommandState::done));
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException, await(recovery.journal->prepare(again)));
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->setState(returnUuid, MoneyCommandState::sent)));
        QVERIFY(await(recovery.journal->open(20)).commands.isEmpty());
    }

    // An operation's id stays used even after its command is done and the file has been reopened,
    // so the check has to rest on the stored rows and not on memory or on the open commands.
    void anIdIsNeverTakenTwice()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind::debtorPayment)));
        await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "10")));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::approved, {}));
        await(recovery.journal->setState(returnUuid, MoneyCommandState::done));

        // Not for the same command, not for another one, not after a restart.
        recovery.reopen();
        // The payment command is prepared and still open, so the refusal can only be about the
        // operation and not about a missing or final command.
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->writeCardOperation(
                                     operation(paymentUuid, QStringLiteral("TXN-1"), "10", CardOperationKind::purchase))));
        // Looks the operation up by id, since its command is done and open() would no longer list
        // it. The owner and the outcome must be those of the first write.
        const auto kept = await(recovery.journal->cardOperation(QStringLiteral("TXN-1")));
        QVERIFY(kept);
        QCOMPARE(kept->commandKey, returnUuid);
        QCOMPARE(kept->state, CardOperationState::approved);
    }

    // Only a declined operation of an open sale is taken again under its id, as the same kind (and
    // reversal of the same purchase): back to pending with the new amount, keeping the decline's
    // answer as the mark of a second attempt. Every other id stays refused.
    void aDeclinedSaleOperationIsTakenAgainUnderItsId_data()
    {
        // The enums travel as int columns and are cast back in the test, which spares them a
        // metatype declaration.
        QTest::addColumn<int>("commandKind");
        QTest::addColumn<int>("earlierState");
        QTest::addColumn<int>("againKind");
        QTest::addColumn<bool>("commandDone");
        QTest::addColumn<bool>("taken");
        const int sale = int(MoneyCommandKind::sale);
        const int purchase = int(CardOperationKind::purchase);
        const int declined = int(CardOperationState::declined);
        // The one row that is taken. Each row after it changes a single column of this one, so a
        // failing row names the condition that is no longer checked.
        QTest::newRow("declined sale purchase") << sale << declined << purchase << false << true;
        QTest::newRow("approved") << sale << int(CardOperationState::approved) << purchase << false << false;
        QTest::newRow("pending") << sale << int(CardOperationState::pending) << purchase << false << false;
        QTest::newRow("unknown") << sale << int(CardOperationState::unknown) << purchase << false << false;
        QTest::newRow("held") << sale << int(CardOperationState::heldForSupervisor) << purchase << false << false;
        QTest::newRow("as a refund") << sale << declined << int(CardOperationKind::refund) << false << false;
        QTest::newRow("sale done") << sale << declined << purchase << true << false;
        QTest::newRow("debtor payment") << int(MoneyCommandKind::debtorPayment) << declined << purchase << false
                                        << false;
    }

    // Writes a purchase of 30, brings it to the earlier state of the row, then writes 25 under the
    // same id. Taken, the row must read pending with 25; refused, it must be exactly what it was.
    void aDeclinedSaleOperationIsTakenAgainUnderItsId()
    {
        QFETCH(int, commandKind);
        QFETCH(int, earlierState);
        QFETCH(int, againKind);
        QFETCH(bool, commandDone);
        QFETCH(bool, taken);
        Recovery recovery;
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind(commandKind))));
        await(recovery.journal->writeCardOperation(
            operation(paymentUuid, QStringLiteral("SALEP1"), "30", CardOperationKind::purchase)));
        // A freshly written operation is already pending, so that row needs no change of state and
        // keeps no terminal answer.
        if (CardOperationState(earlierState) != CardOperationState::pending)
            await(recovery.journal->setCardOperationState(QStringLiteral("SALEP1"), CardOperationState(earlierState),
                                                          QStringLiteral("<DECLINED/>")));
        if (commandDone) await(recovery.journal->setState(paymentUuid, MoneyCommandState::done));
        // Taken after the command may have been finished, so it is the last stored form before the
        // second write.
        const CardOperation before = *await(recovery.journal->cardOperation(QStringLiteral("SALEP1")));

        const CardOperation again = operation(paymentUuid, QStringLiteral("SALEP1"), "25", CardOperationKind(againKind));
        if (!taken) {
            QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException, await(recovery.journal->writeCardOperation(again)));
            // Compares the whole operation and not just its state, so a refusal that had already
            // changed the amount or cleared the answer would show.
            QCOMPARE(*await(recovery.journal->cardOperation(QStringLiteral("SALEP1"))), before);
            return;
        }
        await(recovery.journal->writeCardOperation(again));
        recovery.reopen();
        const CardOperation kept = *await(recovery.journal->cardOperation(QStringLiteral("SALEP1")));
        QCOMPARE(kept.state, CardOperationState::pending);
        QCOMPARE(kept.amount, dec("25"));
        // The second write brought no answer of its own, so this text is the one stored with the
        // decline.
        QCOMPARE(kept.terminalAnswer, QStringLiteral("<DECLINED/>"));
        // The sale was free of a hold while its only operation was declined. Back at pending, its
        // money may move again, and the till must be held.
        QVERIFY(await(recovery.journal->open(20)).holdsMoney());
        // Once approved, it is never taken again.
        await(recovery.journal->setCardOperationState(QStringLiteral("SALEP1"), CardOperationState::approved, {}));
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException, await(recovery.journal->writeCardOperation(again)));
    }

    // Shows which moves are open and which are not: unknown may become held for the supervisor,
    // and held may become approved, but approved may not become declined.
    void settledOperationNeverTurnsIntoTheOtherOutcome()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "10")));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::unknown, {}));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::heldForSupervisor, {}));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::approved, {}));
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"),
                                                                               CardOperationState::declined, {})));
        // The refused change must leave the stored outcome as it was, not only throw.
        QCOMPARE(await(recovery.journal->cardOperation(QStringLiteral("TXN-1")))->state, CardOperationState::approved);
    }

    // The money paid out is recorded on the operation and the release on the command. Both are
    // read back from the reopened file, by key and id, as a released command is no longer in the
    // open journal.
    void releaseKeepsWhoWhenWhyAndWhatWasPaidOut()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "150.5")));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-1"), CardOperationState::approved, {}));
        // The refund is approved on the card while its command was refused, which is the case a
        // supervisor has to settle by a release.
        await(recovery.journal->setState(returnUuid, MoneyCommandState::refused));
        const QDateTime at = start.addSecs(60);
        await(recovery.journal->recordPaidOut(QStringLiteral("TXN-1"), CardMoneyPaidOut{QStringLiteral("Sipho"), at, {}}));
        // Here the release is made in one step from refused. A release may also be begun first
        // with beginRelease() and finished later, as another test does.
        await(recovery.journal->release(returnUuid, MoneyCommandRelease{QStringLiteral("Sipho"), at,
                                                                        QStringLiteral("The ERP refused the return."),
                                                                        QStringLiteral("nothing")}));
        recovery.reopen();
        QVERIFY(!await(recovery.journal->open(20)).holdsMoney());
        const auto released = await(recovery.journal->command(returnUuid));
        QVERIFY(released);
        QCOMPARE(released->state, MoneyCommandState::released);
        QCOMPARE(released->release->supervisor, QStringLiteral("Sipho"));
        QCOMPARE(released->release->at, at);
        QCOMPARE(released->release->reason, QStringLiteral("The ERP refused the return."));
        // auto makes a copy here, which is needed: the operation is a temporary that ends with
        // this statement, and a reference into it would dangle.
        const auto paidOut = await(recovery.journal->cardOperation(QStringLiteral("TXN-1")))->paidOut;
        QVERIFY(paidOut);
        QCOMPARE(paidOut->supervisor, QStringLiteral("Sipho"));
        // Only an approved refund is money paid out.
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind::debtorPayment)));
        await(recovery.journal->writeCardOperation(
            operation(paymentUuid, QStringLiteral("TXN-2"), "5", CardOperationKind::purchase)));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-2"), CardOperationState::approved, {}));
        // This operation is approved like the refund above, so being a purchase is what gets it
        // refused.
        QVERIFY_THROWS_EXCEPTION(
            MoneyJournalRefusedException,
            await(recovery.journal->recordPaidOut(QStringLiteral("TXN-2"), CardMoneyPaidOut{QStringLiteral("Sipho"), at, {}})));
    }

    // Checks the list of refunds paid out: one terminal at a time, ordered by the time of paying
    // out, with the command's kind, reference and release reason beside each refund.
    void refundsPaidOutAreListedPerTerminalLatestFirstWithTheirCommand()
    {
        Recovery recovery;
        // Takes one refund through the steps to being paid out: prepared, approved on the card,
        // command refused, release begun, payment recorded. release() is never called, so the list
        // has to include refunds whose release is begun but not finished.
        const auto paidOutRefund = [&recovery](const QString& uuid, MoneyCommandKind kind, qint64 terminal,
                                               const QString& id, const QDateTime& at) {
            MoneyCommand c = command(uuid, kind, terminal);
            // Gives the layby refund a reference of its own, so a list that paired a refund with
            // the wrong command would be noticed.
            c.reference = kind == MoneyCommandKind::laybyRefund ? QStringLiteral("LB1-00007") : c.reference;
            await(recovery.journal->prepare(c));
            await(recovery.journal->writeCardOperation(operation(uuid, id, "409.97")));
            await(recovery.journal->setCardOperationState(id, CardOperationState::approved, {}));
            await(recovery.journal->setState(uuid, MoneyCommandState::refused));
            await(recovery.journal->beginRelease(uuid, MoneyCommandRelease{QStringLiteral("Sipho"), at,
                                                                           QStringLiteral("The ERP refused it."), {}}));
            await(recovery.journal->recordPaidOut(
                id, CardMoneyPaidOut{QStringLiteral("Sipho"), at, QStringLiteral("Thandi Mokoena")}));
        };
        // Recorded first and with the earlier time, 60 seconds after the start against 120 for the
        // layby refund, so latest first must turn the order of writing around.
        paidOutRefund(returnUuid, MoneyCommandKind::normalReturn, 20, QStringLiteral("TXN-RETURN"), start.addSecs(60));
        paidOutRefund(paymentUuid, MoneyCommandKind::laybyRefund, 20, QStringLiteral("TXN-LAYBY"), start.addSecs(120));
        // The latest of the three, but of terminal 21. Were terminals not kept apart, it would
        // head the list of terminal 20.
        paidOutRefund(QStringLiteral("other-till"), MoneyCommandKind::normalReturn, 21, QStringLiteral("TXN-OTHER"),
                      start.addSecs(180));
        // An approved refund of a command still open is not paid out.
        await(recovery.journal->prepare(command(QStringLiteral("open"))));
        await(recovery.journal->writeCardOperation(operation(QStringLiteral("open"), QStringLiteral("TXN-OPEN"), "1")));
        await(recovery.journal->setCardOperationState(QStringLiteral("TXN-OPEN"), CardOperationState::approved, {}));
        recovery.reopen();

        const QList<PaidOutCardMoney> paidOut = await(recovery.journal->paidOut(20));
        QCOMPARE(paidOut.size(), 2);
        QCOMPARE(paidOut[0].refund.terminalTransactionId, QStringLiteral("TXN-LAYBY"));
        QCOMPARE(paidOut[0].commandKind, MoneyCommandKind::laybyRefund);
        QCOMPARE(paidOut[0].commandReference, QStringLiteral("LB1-00007"));
        QCOMPARE(paidOut[1].refund.terminalTransactionId, QStringLiteral("TXN-RETURN"));
        QCOMPARE(paidOut[1].commandReference, QStringLiteral("INVJHB2Z-000057"));
        QCOMPARE(paidOut[1].releaseReason, QStringLiteral("The ERP refused it."));
        QCOMPARE(paidOut[1].refund.amount, dec("409.97"));
        QCOMPARE(paidOut[1].refund.paidOut->cashier, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(paidOut[1].refund.paidOut->at, start.addSecs(60));
        QCOMPARE(await(recovery.journal->paidOut(21)).size(), 1);
    }

    // beginRelease() is a one-way step: it stores who, when and why, keeps the command open and
    // holding, and leaves release() as the way to end it.
    void aReleaseBegunIsNeverTakenBackAndKeepsWhoBeganIt()
    {
        Recovery recovery;
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind::debtorPayment)));
        await(recovery.journal->setState(paymentUuid, MoneyCommandState::refused));
        const QDateTime at = start.addSecs(60);
        // The last text is left empty because nothing has been given back yet. It is filled in by
        // the release() that ends this, which names TXN-9.
        await(recovery.journal->beginRelease(paymentUuid, MoneyCommandRelease{QStringLiteral("Sipho"), at,
                                                                              QStringLiteral("The ERP refused it."),
                                                                              QString()}));
        // A second supervisor carrying it on does not rewrite who began it.
        await(recovery.journal->beginRelease(paymentUuid, MoneyCommandRelease{QStringLiteral("Thandi"), at.addSecs(5),
                                                                              QStringLiteral("again"), QString()}));
        // The reversal of a charge is written under the releasing command.
        await(recovery.journal->writeCardOperation(
            operation(paymentUuid, QStringLiteral("TXN-9"), "5", CardOperationKind::purchase)));
        recovery.reopen();
        const MoneyJournalContents contents = await(recovery.journal->open(20));
        // A command being released is still open after a restart, so the release can be found and
        // carried on.
        QCOMPARE(contents.commands.size(), 1);
        const MoneyCommand& releasing = contents.commands.first();
        QCOMPARE(releasing.state, MoneyCommandState::releasing);
        QVERIFY(releasing.release);
        // Sipho and the first time and reason must stand although the second call passed Thandi, a
        // time five seconds later and another reason.
        QCOMPARE(releasing.release->supervisor, QStringLiteral("Sipho"));
        QCOMPARE(releasing.release->at, at);
        QCOMPARE(releasing.release->reason, QStringLiteral("The ERP refused it."));
        // It never goes back to a state it could be handed in from.
        for (const MoneyCommandState back : {MoneyCommandState::refused, MoneyCommandState::sent,
                                             MoneyCommandState::cardOperations, MoneyCommandState::done})
            QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException, await(recovery.journal->setState(paymentUuid, back)));
        // A different exception from the ones above: the state itself is no valid argument here,
        // since setState() has no place for the supervisor, time and reason. beginRelease() is the
        // way into it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 await(recovery.journal->setState(paymentUuid, MoneyCommandState::releasing)));
        await(recovery.journal->release(paymentUuid, MoneyCommandRelease{QStringLiteral("Sipho"), at,
                                                                         QStringLiteral("The ERP refused it."),
                                                                         QStringLiteral("card charges given back: TXN-9")}));
        QCOMPARE(await(recovery.journal->command(paymentUuid))->state, MoneyCommandState::released);
        // Once released the command is final, so beginning again is refused, whereas it was
        // accepted while the release was still under way.
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->beginRelease(paymentUuid,
                                                                      MoneyCommandRelease{QStringLiteral("Sipho"), at,
                                                                                          QString(), QString()})));
    }

    // A card operation needs a stored command that is still open. It is tried first under a key
    // that was never prepared and then under one that is done.
    void operationOfAFinalOrUnknownCommandIsRefused()
    {
        Recovery recovery;
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "1"))));
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->setState(returnUuid, MoneyCommandState::done));
        QVERIFY_THROWS_EXCEPTION(MoneyJournalRefusedException,
                                 await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "1"))));
        // Reads by id to make sure that neither refused attempt left a row behind, which would
        // also have used up the id.
        QVERIFY(!await(recovery.journal->cardOperation(QStringLiteral("TXN-1"))));
    }

    void badInputWritesNothing_data()
    {
        // The number selects the one field to spoil. Cases 0 to 2 spoil the command and 3 to 5 the
        // operation, and the test divides them at 3, so a new case has to keep to that split.
        QTest::addColumn<int>("which");
        QTest::newRow("command without key") << 0;
        QTest::newRow("command without terminal") << 1;
        QTest::newRow("payload not an object") << 2;
        QTest::newRow("operation without id") << 3;
        QTest::newRow("operation of zero") << 4;
        QTest::newRow("reversal of nothing") << 5;
    }

    void badInputWritesNothing()
    {
        QFETCH(int, which);
        Recovery recovery;
        // A sound command that is there beforehand. The operations are written under it, so they
        // fail for their own fault and not for want of a command.
        await(recovery.journal->prepare(command(paymentUuid)));
        MoneyCommand c = command(returnUuid);
        CardOperation o = operation(paymentUuid, QStringLiteral("TXN-9"), "1");
        switch (which) {
        // Two spaces and not an empty text: a key of blanks counts as no key.
        case 0: c.key = QStringLiteral("  "); break;
        case 1: c.terminalId = 0; break;
        case 2: c.payloadJson = QStringLiteral("[1,2]"); break;
        case 3: o.terminalTransactionId.clear(); break;
        case 4: o.amount = dec("0"); break;
        // A reversal has to name the purchase it gives back, and operation() fills in none.
        case 5: o.kind = CardOperationKind::reversal; break;
        }
        if (which < 3) {
            // Malformed input raises std::invalid_argument, while a well-formed write that the
            // stored rows forbid raises MoneyJournalRefusedException. Callers can tell the two
            // apart.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(recovery.journal->prepare(c)));
        } else {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(recovery.journal->writeCardOperation(o)));
        }
        const auto contents = await(recovery.journal->open(20));
        // The one command is the sound one from the start of the test, so nothing of the rejected
        // input was stored.
        QCOMPARE(contents.commands.size(), 1);
        QCOMPARE(contents.cardOperations.size(), 0);
    }

    void unreadableRowIsReportedKeptAndHidesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // The values keep their SQL quotes because spoil() puts them into the statement unchanged.
        QTest::newRow("command kind") << "money_command_entries" << "command_kind" << "'refundOfSorts'";
        QTest::newRow("command state") << "money_command_entries" << "state" << "'halfway'";
        QTest::newRow("command payload") << "money_command_entries" << "payload_json" << "'{broken'";
        // The hardest row to keep in sight: its terminal no longer reads as 20, yet open(20) must
        // still report it.
        QTest::newRow("command terminal") << "money_command_entries" << "terminal_id" << "'twenty'";
        // A well-formed number that is still no valid amount, so reading has to check the range as
        // well as the form.
        QTest::newRow("operation amount") << "card_operation_entries" << "amount" << "'-3'";
        QTest::newRow("operation state") << "card_operation_entries" << "state" << "'maybe'";
        QTest::newRow("operation time") << "card_operation_entries" << "created_at_utc_ms" << "'noon'";
    }

    void unreadableRowIsReportedKeptAndHidesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        Recovery recovery;
        await(recovery.journal->prepare(command(returnUuid)));
        await(recovery.journal->prepare(command(paymentUuid, MoneyCommandKind::debtorPayment)));
        await(recovery.journal->writeCardOperation(operation(returnUuid, QStringLiteral("TXN-1"), "10")));
        await(recovery.journal->writeCardOperation(
            operation(paymentUuid, QStringLiteral("TXN-2"), "20", CardOperationKind::purchase)));
        // Either way the spoilt row belongs to the return: its command, or its operation TXN-1.
        // That is why one expected command key fits every row of the data.
        const std::string where = table == u"money_command_entries"
            ? "command_key = '" + returnUuid.toStdString() + "'"
            : std::string("terminal_transaction_id = 'TXN-1'");
        // The byte arrays made here live until the end of the whole statement, and spoil() waits
        // for its query before it returns, so the pointers stay valid long enough.
        recovery.spoil(table.toUtf8().constData(), column.toUtf8().constData(), value.toUtf8().constData(),
                       where.c_str());
        recovery.reopen();

        const MoneyJournalContents contents = await(recovery.journal->open(20));
        QCOMPARE(contents.unreadable.size(), 1);
        QCOMPARE(contents.unreadable[0].commandKey, returnUuid);
        // The report names the very column that was spoilt, so a reader that gave up on the row
        // without saying where would fail.
        QCOMPARE(contents.unreadable[0].column, column);
        QVERIFY(contents.holdsMoney());
        // The other command and its charge are still there, and so is the spoilt row.
        QVERIFY(std::any_of(contents.commands.begin(), contents.commands.end(),
                            [](const MoneyCommand& c) { return c.key == paymentUuid; }));
        QVERIFY(std::any_of(contents.cardOperations.begin(), contents.cardOperations.end(),
                            [](const CardOperation& o) { return o.terminalTransactionId == QLatin1String("TXN-2"); }));
        // Counts in the table itself and not through the journal. Each table got two rows, so two
        // means the spoilt one was neither deleted nor moved away.
        const auto rows = await(recovery.database->query("SELECT count(*) FROM " + table.toStdString()));
        QCOMPARE(rows.at(0).at(0).integer(), 2);
    }
};

// Runs the tests on a QCoreApplication, without a window system. The include after it brings in
// the moc output that a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestSqliteMoneyJournal)
#include "tst_sqlite_money_journal.moc"
