// The sale screen's card money in the money journal, against card-terminal-sim over real sockets:
// an id the terminal approved before a restart within the shift is never sent again, a lost answer
// is settled by asking the terminal about the same id, a declined id is tried again, and money the
// terminal may have taken is never sent for twice nor forgotten when the sale ends.

#include "money/domain/money_hold.h"
#include "session_fixture.h"
#include "support/await.h"

#include <QtTest>

using namespace valtora;
using test::await;
using test::SessionFixture;

Q_DECLARE_METATYPE(valtora::CardTerminalSimAnswer)

namespace {

Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

const LocalPayType cash{1, QStringLiteral("CASH"), QStringLiteral("Cash"), true};
const LocalPayType card{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false};

void addLine(LocalSalesController& c, const char* price = "100", qint64 id = 1)
{
    c.addResolvedScan({.scan = test::scanOf(test::product(id, price)), .quantity = Decimal::fromInt(1)});
}

// The requests of one type, in order.
QList<CardTerminalSimRequest> requestsOf(const SessionFixture& f, const char* type)
{
    QList<CardTerminalSimRequest> found;
    for (const CardTerminalSimRequest& request : f.terminalSim.requests())
        if (request.transactionType == QLatin1String(type)) found.append(request);
    return found;
}

// The sale's id ending in `suffix` ("P1", "R1").
QString idOf(const QString& saleUuid, const char* suffix)
{
    QString cleaned = saleUuid;
    cleaned.remove(u'-');
    return cleaned.left(28) + QLatin1String(suffix);
}

// A sale of 80 left on the screen with `onCard` of it taken on the card terminal, its controller
// closed; its UUID, or empty where the card was not taken.
QString leaveSaleWithCard(SessionFixture& f, const char* onCard)
{
    auto c = f.start();
    const QString uuid = c->state().transactionUuid;
    addLine(*c, "80");
    await(c->addPayment(money(onCard), std::nullopt, card, QString()));
    const bool taken = c->state().payments.size() == 1;
    await(c->close());
    return taken ? uuid : QString();
}

CardTerminalSimAnswer lostAndNeverCarriedOut()
{
    CardTerminalSimAnswer answer = CardTerminalSimAnswer::hangUp();
    answer.processedWhenLost = false;
    return answer;
}

} // namespace

class TestSaleCardJournal : public QObject {
    Q_OBJECT

private slots:
    // The card taken after a refunded one, the till restarted in between, gets an id of its own:
    // the terminal (or a status query) could answer the old id with its old approval.
    void anIdApprovedBeforeARestartIsNeverSentAgain()
    {
        SessionFixture f;
        QString uuid;
        {
            auto c = f.start();
            uuid = c->state().transactionUuid;
            addLine(*c, "80");
            await(c->addPayment(money("30"), std::nullopt, card, QString())); // P1, approved
            await(c->removePayment(0));                                        // R1, approved
            QVERIFY(c->state().payments.isEmpty());
            await(c->close());
        }
        f.reopenRecovery();
        auto resumed = f.start();
        QCOMPARE(resumed->state().transactionUuid, uuid);
        await(resumed->addPayment(money("80"), std::nullopt, card, QString()));
        QVERIFY(!resumed->state().failure);
        QCOMPARE(resumed->state().payments.size(), 1);
        const QList<CardTerminalSimRequest> purchases = requestsOf(f, "PURCHASE");
        QCOMPARE(purchases.size(), 2);
        QCOMPARE(purchases[0].transactionId, idOf(uuid, "P1"));
        QCOMPARE(purchases[1].transactionId, idOf(uuid, "P2"));
        QCOMPARE(resumed->state().payments[0].cardEvidence->transactionId, idOf(uuid, "P2"));

        // Posted, the sale's money command is done and nothing of it is held.
        await(resumed->postInvoice({}));
        QVERIFY(resumed->state().posted);
        await(resumed->close());
        QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::done);
        QVERIFY(!await(f.journal->open(20)).holdsMoney());
    }

    // The answer is lost on its way back: the terminal is asked about the same id, and what it says
    // decides; nothing is sent again under another id.
    void aLostAnswerIsSettledOnTheSameId_data()
    {
        QTest::addColumn<CardTerminalSimAnswer>("lost");
        QTest::addColumn<bool>("taken");
        QTest::newRow("carried out") << CardTerminalSimAnswer::approvedButLost() << true;
        QTest::newRow("never carried out") << lostAndNeverCarriedOut() << false;
    }

    void aLostAnswerIsSettledOnTheSameId()
    {
        QFETCH(CardTerminalSimAnswer, lost);
        QFETCH(bool, taken);
        SessionFixture f;
        auto c = f.start();
        const QString uuid = c->state().transactionUuid;
        addLine(*c, "80");
        f.terminalSim.enqueue(lost);
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 1);
        const QList<CardTerminalSimRequest> queries = requestsOf(f, "QUERY_STATUS");
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries[0].transactionId, idOf(uuid, "P1"));
        QCOMPARE(c->state().payments.size(), taken ? 1 : 0);
        QCOMPARE(c->state().failure.has_value(), !taken);
        QVERIFY(!c->state().isPosting);
        const auto kept = await(f.journal->cardOperation(idOf(uuid, "P1")));
        QVERIFY(kept);
        QCOMPARE(kept->state, taken ? CardOperationState::approved : CardOperationState::declined);
        if (taken) {
            QVERIFY(c->state().payments[0].cardEvidence->approved());
            return;
        }
        // Nothing was taken: the next attempt sends the same id again, and it is approved.
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(c->state().payments.size(), 1);
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 2);
        QCOMPARE(requestsOf(f, "PURCHASE").last().transactionId, idOf(uuid, "P1"));
        QCOMPARE(await(f.journal->cardOperation(idOf(uuid, "P1")))->state, CardOperationState::approved);
    }

    // The terminal could not say what became of a purchase: the sale sends nothing new until it
    // can. After a restart the next card tender asks about that id first and takes up the money it
    // took, for the amount it took.
    void aPurchaseNotAccountedForIsAskedAboutBeforeAnyNewOne()
    {
        SessionFixture f;
        QString uuid;
        {
            auto c = f.start();
            uuid = c->state().transactionUuid;
            addLine(*c, "80");
            f.terminalSim.enqueue(CardTerminalSimAnswer::approvedButLost()); // the purchase
            f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());          // its status query
            await(c->addPayment(money("50"), std::nullopt, card, QString()));
            // Not a decline: the terminal could not say.
            QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardMoneyUnaccounted));
            QVERIFY(c->state().payments.isEmpty());
            QCOMPARE(await(f.journal->cardOperation(idOf(uuid, "P1")))->state, CardOperationState::heldForSupervisor);
            // The sale is not left for a new one, and its money command stays open: the money may
            // have been taken.
            c->startNewSale();
            QCOMPARE(c->state().transactionUuid, uuid);
            await(c->close());
            QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::cardOperations);
        }
        QVERIFY(await(f.journal->open(20)).holdsMoney());
    }

    void cardMoneyNotAccountedForHoldsTheSaleUntilItIsSettled_data()
    {
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("restart");
        QTest::newRow("carried out") << true << false;
        QTest::newRow("never carried out") << false << false;
        QTest::newRow("carried out, the till restarted") << true << true;
    }

    // The terminal's answer to a card purchase and its status query are both lost. The sale is
    // neither completed nor left while the money is not accounted for, across a restart too; a
    // supervisor who checked the terminal's own journal settles it, and money the terminal took
    // joins the sale as its card payment, never charged again.
    void cardMoneyNotAccountedForHoldsTheSaleUntilItIsSettled()
    {
        QFETCH(bool, carriedOut);
        QFETCH(bool, restart);
        SessionFixture f;
        std::unique_ptr<LocalSalesController> c = f.start();
        const QString uuid = c->state().transactionUuid;
        addLine(*c, "80");
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = carriedOut;
        f.terminalSim.enqueue(lost);
        f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        await(c->addPayment(money("50"), std::nullopt, card, QString()));
        QVERIFY(c->state().unaccountedCard);
        QCOMPARE(c->state().unaccountedCard->terminalTransactionId, idOf(uuid, "P1"));

        await(c->addPayment(money("80"), std::nullopt, cash, QString()));
        await(c->postInvoice({}));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardMoneyUnaccounted));
        QVERIFY(f.repository.posted.isEmpty());
        c->startNewSale();
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardMoneyUnaccounted));
        QCOMPARE(c->state().transactionUuid, uuid);
        if (restart) {
            await(c->close());
            c.reset();
            f.reopenRecovery();
            c = f.start();
            QCOMPARE(c->state().transactionUuid, uuid);
            QVERIFY2(c->state().unaccountedCard, "the resumed sale lost its card money");
        }

        // The terminal still cannot say; a code that does not grant the function changes nothing.
        f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        await(c->settleUnaccountedCard(QStringLiteral("0000"), carriedOut));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidAuthoriser));
        QVERIFY(!isSettled(c->state().unaccountedCard->state));
        f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        await(c->settleUnaccountedCard(QStringLiteral("4826"), carriedOut));
        if (carriedOut) {
            // Taken, on no tender yet: the next card payment takes it up instead of charging again.
            QCOMPARE(c->state().unaccountedCard->state, CardOperationState::approved);
            await(c->removePayment(0));
            await(c->addPayment(money("80"), std::nullopt, card, QString()));
            QVERIFY(!c->state().unaccountedCard);
            QCOMPARE(c->state().payments.size(), 1);
            QCOMPARE(c->state().payments[0].amount, money("50"));
            QCOMPARE(c->state().payments[0].cardEvidence->transactionId, idOf(uuid, "P1"));
            await(c->addPayment(money("30"), std::nullopt, cash, QString()));
        } else {
            QVERIFY(!c->state().unaccountedCard);
        }
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 1);
        await(c->postInvoice({}));
        QVERIFY2(c->state().posted, "the settled sale was not posted");
        await(c->close());
        QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::done);
    }

    void aHeldPurchaseIsTakenUpByTheResumedSale()
    {
        SessionFixture f;
        QString uuid;
        {
            auto c = f.start();
            uuid = c->state().transactionUuid;
            addLine(*c, "80");
            f.terminalSim.enqueue(CardTerminalSimAnswer::approvedButLost());
            f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
            await(c->addPayment(money("50"), std::nullopt, card, QString()));
            QVERIFY(c->state().payments.isEmpty());
            await(c->close());
        }
        f.reopenRecovery();
        auto resumed = f.start();
        await(resumed->addPayment(money("80"), std::nullopt, card, QString()));
        QVERIFY(!resumed->state().failure);
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 1); // never sent for twice
        QCOMPARE(requestsOf(f, "QUERY_STATUS").last().transactionId, idOf(uuid, "P1"));
        QCOMPARE(resumed->state().payments.size(), 1);
        QCOMPARE(resumed->state().payments[0].amount, money("50"));
        QCOMPARE(resumed->state().payments[0].cardEvidence->transactionId, idOf(uuid, "P1"));
        // The rest goes on the sale's next id.
        await(resumed->addPayment(money("30"), std::nullopt, card, QString()));
        QCOMPARE(resumed->state().payments.size(), 2);
        QCOMPARE(requestsOf(f, "PURCHASE").last().transactionId, idOf(uuid, "P2"));
    }

    // A declined id is sent again; when the answer to that second attempt is lost, the terminal's
    // "declined" may be the first attempt's, so the purchase is held, never taken as declined, and
    // nothing new is sent for the sale while it is.
    void aSecondAttemptWhoseAnswerIsLostIsHeld()
    {
        SessionFixture f;
        auto c = f.start();
        const QString uuid = c->state().transactionUuid;
        addLine(*c, "80");
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(await(f.journal->cardOperation(idOf(uuid, "P1")))->state, CardOperationState::declined);
        f.terminalSim.enqueue(CardTerminalSimAnswer::approvedButLost());
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 2);
        QCOMPARE(requestsOf(f, "PURCHASE").last().transactionId, idOf(uuid, "P1"));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardMoneyUnaccounted));
        QVERIFY(c->state().payments.isEmpty());
        QCOMPARE(await(f.journal->cardOperation(idOf(uuid, "P1")))->state, CardOperationState::heldForSupervisor);
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 2);
        QVERIFY(c->state().payments.isEmpty());
    }

    // A refund whose answer is lost is asked about on its own id; once approved it is never sent
    // again, and the sale left afterwards closes its money command.
    void aLostRefundAnswerIsSettledOnItsId()
    {
        SessionFixture f;
        auto c = f.start();
        const QString uuid = c->state().transactionUuid;
        addLine(*c, "80");
        await(c->addPayment(money("40"), std::nullopt, card, QString()));
        f.terminalSim.enqueue(CardTerminalSimAnswer::approvedButLost());
        await(c->removePayment(0));
        QVERIFY(c->state().payments.isEmpty());
        QCOMPARE(requestsOf(f, "REFUND").size(), 1);
        QCOMPARE(requestsOf(f, "QUERY_STATUS").last().transactionId, idOf(uuid, "R1"));
        const auto refund = await(f.journal->cardOperation(idOf(uuid, "R1")));
        QCOMPARE(refund->state, CardOperationState::approved);
        QCOMPARE(refund->kind, CardOperationKind::reversal);
        QCOMPARE(refund->reverses, std::optional(idOf(uuid, "P1")));
        c->startNewSale();
        await(c->close());
        QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::done);
    }

    // The till stopped after a sale was recorded, or left for a new one, before its command was
    // marked done: the sale is gone from the screen, and the next start ends its command where its
    // card money is accounted for; money nothing accounts for keeps it open, holding the till.
    void aSaleEndedJustBeforeAStopIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("givenBack");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("ends");
        QTest::newRow("left, its card given back") << false << true << true << true;
        QTest::newRow("recorded with its card") << true << false << true << true;
        QTest::newRow("left with its card money kept") << false << false << true << false;
        QTest::newRow("recorded, its purchase never settled") << true << false << false << false;
    }

    void aSaleEndedJustBeforeAStopIsFinishedAtTheNextStart()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, givenBack);
        QFETCH(bool, settled);
        QFETCH(bool, ends);
        SessionFixture f;
        const LocalSalesControllerParts parts = f.parts();
        const QString left = QStringLiteral("6f1c2a34-8b7d-4e90-a1b2-c3d4e5f60718");
        await(f.journal->prepare({.kind = MoneyCommandKind::sale,
                                  .key = left,
                                  .terminalId = parts.registration.id,
                                  .shiftNo = f.shiftNo,
                                  .state = MoneyCommandState::cardOperations}));
        const QString purchase = idOf(left, "P1");
        await(f.journal->writeCardOperation({.terminalTransactionId = purchase,
                                             .commandKey = left,
                                             .kind = CardOperationKind::purchase,
                                             .amount = money("50")}));
        await(f.journal->setCardOperationState(
            purchase, settled ? CardOperationState::approved : CardOperationState::heldForSupervisor, QString()));
        if (givenBack) {
            const QString refund = idOf(left, "R1");
            await(f.journal->writeCardOperation({.terminalTransactionId = refund,
                                                 .commandKey = left,
                                                 .kind = CardOperationKind::reversal,
                                                 .amount = money("50"),
                                                 .reverses = purchase}));
            await(f.journal->setCardOperationState(refund, CardOperationState::approved, QString()));
        }
        if (recorded) f.repository.recorded.insert(left, {.number = QStringLiteral("INV7")});

        auto c = f.start();
        // Card money of a sale never recorded is still the customer's: the screen takes that sale up.
        QCOMPARE(c->state().transactionUuid == left, !ends && !recorded);
        QCOMPARE(await(f.journal->command(left))->state == MoneyCommandState::done, ends);
        QCOMPARE(moneyHoldOf(await(f.journal->open(parts.registration.id))).holds(), !ends);
        // Nothing was asked of the terminal for a sale no longer on the screen.
        QVERIFY(f.terminalSim.requests().isEmpty());
    }

    // The till stopped after the sale was recorded and before its draft went: the sale comes back
    // completed with its card on it, never open to be refunded or left as if unpaid, its receipt
    // still to print, and its command ends.
    void aSaleRecordedBeforeItsDraftWentComesBackCompleted()
    {
        SessionFixture f;
        const QString uuid = leaveSaleWithCard(f, "80");
        if (uuid.isEmpty()) QFAIL("the card was not taken");
        f.repository.recorded.insert(uuid,
                                     {.number = QStringLiteral("INV9"), .total = money("80"), .balance = Decimal()});
        f.reopenRecovery();
        auto c = f.start();
        QCOMPARE(c->state().transactionUuid, uuid);
        QVERIFY2(c->state().posted, "the recorded sale came back open");
        QCOMPARE(c->state().posted->number, QStringLiteral("INV9"));
        QVERIFY(c->state().receiptPrintFailed);
        QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::done);
        await(c->removePayment(0));
        c->startNewSale();
        QVERIFY(c->state().transactionUuid != uuid);
        QCOMPARE(f.terminalSim.requests().size(), 1); // the purchase, never a refund
        await(c->close());
        QVERIFY(!await(f.drafts->store.load(f.shiftNo, f.parts().registration.id)));
        QVERIFY(!moneyHoldOf(await(f.journal->open(f.parts().registration.id))).holds());
    }

    // The sale's draft is gone (its store was lost) while the terminal holds card money for it that
    // no recorded sale carries: the screen takes that sale up and shows the money, the cashier rings
    // the goods again and the card payment takes the money up without a second charge; or gives it
    // back by removing that payment. Either way the command ends.
    void cardMoneyOfASaleWhoseDraftIsGoneIsTakenUpOnTheScreen_data()
    {
        QTest::addColumn<bool>("givenBack");
        QTest::newRow("taken as the tender") << false;
        QTest::newRow("given back") << true;
    }

    void cardMoneyOfASaleWhoseDraftIsGoneIsTakenUpOnTheScreen()
    {
        QFETCH(bool, givenBack);
        SessionFixture f;
        const QString uuid = leaveSaleWithCard(f, "50");
        if (uuid.isEmpty()) QFAIL("the card was not taken");
        await(f.drafts->store.remove(f.shiftNo, f.parts().registration.id));
        f.reopenRecovery();
        auto c = f.start();
        QCOMPARE(c->state().transactionUuid, uuid);
        QVERIFY(c->state().lines.isEmpty());
        QVERIFY(c->state().unaccountedCard);
        QCOMPARE(c->state().unaccountedCard->terminalTransactionId, idOf(uuid, "P1"));

        addLine(*c, "80");
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(c->state().payments.size(), 1);
        QCOMPARE(c->state().payments[0].amount, money("50"));
        QVERIFY(!c->state().unaccountedCard);
        if (givenBack) {
            await(c->removePayment(0));
            QVERIFY(c->state().payments.isEmpty());
            c->startNewSale();
        } else {
            await(c->addPayment(money("30"), std::nullopt, cash, QString()));
            await(c->postInvoice({}));
            QVERIFY(c->state().posted);
            QCOMPARE(f.repository.posted.last().transactionUuid, uuid);
        }
        await(c->close());
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 1);
        QCOMPARE(await(f.journal->command(uuid))->state, MoneyCommandState::done);
        QVERIFY(!moneyHoldOf(await(f.journal->open(f.parts().registration.id))).holds());
    }

    // The cashier stops waiting on a silent terminal: the sale shows the wait while it lasts, then
    // keeps the card money as not accounted for; the next card payment asks the terminal about the
    // same id and takes up what it took, with no second purchase.
    void aStoppedWaitIsTakenUpByTheNextCardPayment()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "80");
        f.terminalSim.enqueue(CardTerminalSimAnswer::silence()); // carried out, its answer never sent
        auto paying = [](LocalSalesController* controller) -> QCoro::Task<> {
            co_await controller->addPayment(money("30"), std::nullopt, card, QString());
        }(c.get());
        QTRY_VERIFY(c->state().cardWait.has_value());
        QCOMPARE(c->state().cardWait->amount, money("30"));
        QCOMPARE(c->state().cardWait->kind, CardOperationKind::purchase);
        QVERIFY(c->state().cardWait->deadline.remainingTime() > 0);
        QTRY_COMPARE(f.terminalSim.requests().size(), qsizetype(1));
        c->stopCardWait();
        QTRY_VERIFY(!c->state().isPosting);
        QVERIFY(!c->state().cardWait);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardMoneyUnaccounted));
        QTRY_VERIFY(c->state().unaccountedCard.has_value());
        QCOMPARE(c->state().unaccountedCard->state, CardOperationState::unknown);
        QVERIFY(c->state().payments.isEmpty());

        await(c->addPayment(money("50"), std::nullopt, card, QString()));
        QCOMPARE(requestsOf(f, "PURCHASE").size(), 1);
        QCOMPARE(c->state().payments.size(), 1);
        QCOMPARE(c->state().payments[0].amount, money("30"));
        QVERIFY(!c->state().unaccountedCard);
        // The abandoned exchange ends on its own time-out.
        QTRY_COMPARE_WITH_TIMEOUT(f.terminalSim.connectionsClosed(), f.terminalSim.connectionsAccepted(), 15000);
        await(c->close());
    }

};

QTEST_GUILESS_MAIN(TestSaleCardJournal)
#include "tst_sale_card_journal.moc"
