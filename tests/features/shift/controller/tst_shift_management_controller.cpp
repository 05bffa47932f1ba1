// The shift management controller over scripted repository, gateway and printer.

#include "shift_management_fakes.h"

#include "core/database/sqlite.h"
#include "support/await.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

// Declares both as meta types, for the columns of the data tables below.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(valtora::ShiftManagementFailure)

namespace {

// Keeps a copy of each state emitted after it is constructed, so it must be created before the
// call under test. The connection captures this, so a recorder must not be copied or moved.
struct Recorder {
    QList<ShiftManagementState> states;
    explicit Recorder(ShiftManagementController& controller)
    {
        QObject::connect(&controller, &ShiftManagementController::stateChanged,
                         [this](const ShiftManagementState& state) { states.append(state); });
    }
};

} // namespace

// Each test builds its own world, so nothing carries over from one to the next. The usual order is
// to script the fakes, make the controller, await a call and then read state().
class TestShiftManagementController : public QObject {
    Q_OBJECT

private slots:
    void refreshLoadsTotalsAndPayouts()
    {
        ShiftManagementWorld world;
        world.repository.totals.cash = money("12.5");
        world.repository.summary = PayoutSummary{2, money("30")};
        auto controller = world.makeController();
        Recorder recorder(*controller);

        await(controller->refresh());

        // One state when the load starts and one with the results: totals and payouts arrive
        // together, not in two steps.
        QCOMPARE(recorder.states.size(), 2);
        QVERIFY(recorder.states[0].isBusy);
        QCOMPARE(controller->state().totals->cash, money("12.5"));
        // The extra parentheses stop the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(controller->state().payoutSummary, (PayoutSummary{2, money("30")}));
        QVERIFY(!controller->state().isBusy);
    }

    // Card refunds a release paid out in the shift are counted in its totals, the reconciliation of
    // a closed shift and the close slip, each of its own shift and terminal only.
    void cardRefundsPaidOutAreCounted_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("amount");
        QTest::newRow("none") << qint64(0) << "0";
        QTest::newRow("one return") << qint64(1) << "409.97";
        QTest::newRow("a return and a lay-by refund") << qint64(2) << "909.97";
    }

    // Follows one figure through refresh, reconcile and close. In the "none" row the map has no
    // entry for either shift, so the fake's default totals must equal a count of 0 and an amount
    // of 0.
    void cardRefundsPaidOutAreCounted()
    {
        QFETCH(qint64, count);
        QFETCH(QString, amount);
        const PaidOutCardRefundTotals expected{count, money(amount.toLatin1().constData())};
        const QString closedShiftNo = QStringLiteral("SFTJHB2Z-000040");
        ShiftManagementWorld world;
        const qint64 terminalId = shiftTerminal().id;
        if (count > 0) {
            world.paidOut.paidOut[{terminalId, openShift().shiftNo}] = expected;
            world.paidOut.paidOut[{terminalId, closedShiftNo}] = expected;
        }
        // Another shift's and another terminal's are never counted.
        world.paidOut.paidOut[{terminalId, QStringLiteral("SFTJHB2Z-000039")}] = PaidOutCardRefundTotals{5, money("1")};
        // The same shift number under terminal id 21: a count of 7 in the state would show that
        // the terminal was left out of the lookup.
        world.paidOut.paidOut[{terminalId + 1, openShift().shiftNo}] = PaidOutCardRefundTotals{7, money("2")};
        LocalShift closed = openShift();
        closed.shiftNo = closedShiftNo;
        // The repository's totals are empty here, so the figure in the reconciliation can come
        // from nowhere but the paid-out source, looked up by shift 000040 and not by the open
        // shift 000041.
        world.repository.reconciliation = ShiftReconciliation{closed, ShiftTotals{}};
        // An empty payload is enough, since the fake printer stores the document without building
        // it. With no slip at all nothing would print and the check on closes would fail.
        world.gateway.slip = ServerShiftSlip{QJsonObject{}, 1};
        auto controller = world.makeController();

        await(controller->refresh());
        QCOMPARE(controller->state().totals->cardRefundsPaidOut, expected);
        await(controller->reconcile(closedShiftNo));
        QCOMPARE(controller->state().reconciliation->totals.cardRefundsPaidOut, expected);
        QVERIFY(await(controller->closeShift({})));
        QCOMPARE(world.printer.closes.size(), 1);
        QCOMPARE(world.printer.closes[0].cardRefundsPaidOut, std::optional<PaidOutCardRefundTotals>(expected));
        // The gateway's closure sets only sales and actuals, so the controller has to put the
        // paid-out refunds into the new totals after the close.
        QCOMPARE(controller->state().totals->cardRefundsPaidOut, expected);
    }

    // Money paid out that cannot be read is never shown as none.
    void unreadableCardRefundsPaidOutAreADatabaseFailure()
    {
        ShiftManagementWorld world;
        world.paidOut.unreadable = true;
        auto controller = world.makeController();
        await(controller->refresh());
        QCOMPARE(controller->state().failure, ShiftManagementFailure::database);
        // The repository's own totals load without error here, yet none are shown, because they
        // would lack the refunds.
        QVERIFY(!controller->state().totals);
    }

    // An exception from the repository ends up as a failure in the state and does not reach the
    // caller of refresh. Busy must be cleared too, or later actions such as a payout would be
    // refused.
    void aFailedRefreshIsADatabaseFailure()
    {
        ShiftManagementWorld world;
        world.repository.totalsError = std::make_exception_ptr(sqlite::Error(10, 10, "disk I/O error"));
        auto controller = world.makeController();
        await(controller->refresh());
        QCOMPARE(controller->state().failure, ShiftManagementFailure::database);
        QVERIFY(!controller->state().totals);
        QVERIFY(!controller->state().isBusy);
    }

    // The closed gate keeps a refresh unfinished while a payout is tried. The payout answers false
    // straight away; it neither throws nor waits its turn.
    void aPayoutWhileBusyIsRefusedAndWritesNothing()
    {
        ShiftManagementWorld world;
        world.repository.totalsGate.isOpen = false;
        auto controller = world.makeController();
        // A QCoro task starts running when it is called, so the refresh has already set busy and
        // reached the gate by the time this returns.
        auto refreshing = controller->refresh();
        QVERIFY(controller->state().isBusy);

        QCOMPARE(await(controller->createPayout(QStringLiteral("4321"), QStringLiteral("r"), QStringLiteral("s"),
                                                PayoutType::expense, money("10"))),
                 false);
        QCOMPARE(world.repository.payoutsWritten, 0);
        world.repository.totalsGate.open();
        // The task is awaited to its end before the world goes out of scope, since the coroutine
        // still uses the repository. A Task cannot be copied, hence the move.
        await(std::move(refreshing));
        QVERIFY(!controller->state().isBusy);
    }

    // The payout is saved in both rows; the printer's result changes only the notice.
    void aSavedPayoutIsPrintedAndReloaded_data()
    {
        QTest::addColumn<bool>("printerFails");
        QTest::addColumn<ShiftManagementNotice>("notice");
        QTest::newRow("printed") << false << ShiftManagementNotice::payoutSaved;
        QTest::newRow("not printed") << true << ShiftManagementNotice::payoutPrintFailed;
    }

    // The repository starts from zero, so a payout of 25 must give totals of 25 and a summary of
    // one payout. Those figures reach the state through the reload that follows the save.
    void aSavedPayoutIsPrintedAndReloaded()
    {
        QFETCH(bool, printerFails);
        QFETCH(ShiftManagementNotice, notice);
        ShiftManagementWorld world;
        world.printer.fails = printerFails;
        auto controller = world.makeController();

        QVERIFY(await(controller->createPayout(QStringLiteral("4321"), QStringLiteral(" INV-9 "),
                                               QStringLiteral(" Cafe "), PayoutType::purchase, money("25"))));

        QCOMPARE(controller->state().notice, notice);
        QCOMPARE(controller->state().totals->payouts, money("25"));
        QCOMPARE(controller->state().payoutSummary, (PayoutSummary{1, money("25")}));
        // Holds for the failing printer as well: money already paid out is not reported as a
        // failed payout, which might lead the cashier to enter it twice.
        QVERIFY(!controller->state().failure);
        if (!printerFails) {
            QCOMPARE(world.printer.payouts.size(), 1);
            // The padding typed around the reference and supplier is gone by the time the slip is
            // printed.
            QCOMPARE(world.printer.payouts[0].reference, QStringLiteral("INV-9"));
            QCOMPARE(world.printer.payouts[0].supplier, QStringLiteral("Cafe"));
            QCOMPARE(world.printer.payouts[0].payout.type, PayoutType::purchase);
        }
    }

    void payoutFailuresAreMapped_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<ShiftManagementFailure>("failure");
        QTest::newRow("invalid") << std::make_exception_ptr(InvalidPayoutException())
                                 << ShiftManagementFailure::invalidPayout;
        QTest::newRow("authoriser") << std::make_exception_ptr(InvalidShiftAuthoriserException())
                                    << ShiftManagementFailure::invalidAuthoriser;
        QTest::newRow("not open") << std::make_exception_ptr(ShiftNotOpenException())
                                  << ShiftManagementFailure::shiftNotOpen;
        // Has no failure of its own and falls under the general database one.
        QTest::newRow("configuration") << std::make_exception_ptr(ShiftConfigurationException())
                                       << ShiftManagementFailure::database;
    }

    // The error is thrown before the fake writes anything. The call must answer false, print no
    // slip and leave the controller ready for another try.
    void payoutFailuresAreMapped()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(ShiftManagementFailure, failure);
        ShiftManagementWorld world;
        world.repository.payoutError = error;
        auto controller = world.makeController();
        QVERIFY(!await(controller->createPayout(QStringLiteral("4321"), QStringLiteral("r"), QStringLiteral("s"),
                                                PayoutType::expense, money("10"))));
        QCOMPARE(controller->state().failure, failure);
        QVERIFY(!controller->state().isBusy);
        QVERIFY(world.printer.payouts.isEmpty());
    }

    // Once the payout is written, a failing reload must not turn it into a failure or blank the
    // screen: the call still answers true and the earlier figures stay.
    void aFailedReloadAfterAPayoutKeepsTheTotalsShown()
    {
        ShiftManagementWorld world;
        world.repository.totals.cash = money("50");
        auto controller = world.makeController();
        await(controller->refresh());
        // Set after the first refresh, so that there are totals to keep.
        world.repository.totalsError = std::make_exception_ptr(sqlite::Error(5, 5, "database is locked"));

        QVERIFY(await(controller->createPayout(QStringLiteral("4321"), QStringLiteral("r"), QStringLiteral("s"),
                                               PayoutType::expense, money("10"))));
        // The repository already holds payouts of 10, so zero here proves that the figures are
        // those from before the payout.
        QCOMPARE(controller->state().totals->payouts, Decimal());
        QCOMPARE(controller->state().payoutSummary, PayoutSummary{});
        QCOMPARE(controller->state().notice, ShiftManagementNotice::payoutSaved);
    }

    // A first code opens the list and a reconciliation; a second one is refused. The list may
    // stay, but the opened reconciliation must go, as the new code gave no right to it.
    void aRefusedCodeKeepsTheListAndDropsTheReconciliation()
    {
        ShiftManagementWorld world;
        world.repository.closedShifts = {ClosedShiftSummary{QStringLiteral("SFTJHB2Z-000040"), QDateTime(), {}}};
        world.repository.reconciliation = ShiftReconciliation{openShift(), ShiftTotals{}};
        auto controller = world.makeController();
        await(controller->authoriseReconciliation(QStringLiteral("4321")));
        await(controller->reconcile(QStringLiteral("SFTJHB2Z-000040")));
        QVERIFY(controller->state().reconciliation);

        // The fake does not judge codes itself, so the refusal has to be scripted between the two
        // calls.
        world.repository.closedShiftsError = std::make_exception_ptr(InvalidShiftAuthoriserException());
        await(controller->authoriseReconciliation(QStringLiteral("0000")));
        QCOMPARE(controller->state().failure, ShiftManagementFailure::invalidAuthoriser);
        QCOMPARE(controller->state().closedShifts.size(), 1);
        QVERIFY(!controller->state().reconciliation);
    }

    // A card batch that fails to close does not stop the shift close; it is only flagged beside
    // the result.
    void aCloseShowsTheErpsFiguresAndSignsOut()
    {
        ShiftManagementWorld world;
        world.batchCloses = false; // the card terminal refuses its batch
        world.gateway.slip = ServerShiftSlip{QJsonObject{}, 1};
        auto controller = world.makeController();
        ShiftActuals actuals;
        actuals.cash = money("80");

        const auto result = await(controller->closeShift(actuals));

        QVERIFY(result);
        QCOMPARE(world.signOuts, 1);
        QVERIFY(controller->state().shift.endTime);
        // 123.45 is set by FakeOnlineShiftGateway; the repository's own totals are left at their
        // default, so the figure must come from the closure.
        QCOMPARE(controller->state().totals->sales, money("123.45"));
        QVERIFY(controller->state().bankBatchCloseFailed);
        QVERIFY(!controller->state().notice); // the slip printed
        controller->clearFeedback();
        QVERIFY(!controller->state().bankBatchCloseFailed);
    }

    // Once the ERP has closed the shift, a missing slip cannot undo it. The two halves cover a
    // slip that fails to print and a slip the gateway does not have, which give different notices.
    void aCloseWithoutItsSlipStillSignsOut()
    {
        ShiftManagementWorld world;
        world.gateway.slip = ServerShiftSlip{QJsonObject{}, 1};
        world.printer.fails = true;
        auto controller = world.makeController();
        QVERIFY(await(controller->closeShift({})));
        QCOMPARE(controller->state().notice, ShiftManagementNotice::closePrintFailed);
        QVERIFY(!controller->state().bankBatchCloseFailed); // no card terminal configured
        QCOMPARE(world.signOuts, 1);

        // A fresh world, because the first one's shift is closed and its printer is set to fail.
        ShiftManagementWorld noSlip;
        auto second = noSlip.makeController();
        QVERIFY(await(second->closeShift({})));
        QCOMPARE(second->state().notice, ShiftManagementNotice::closeSlipUnavailable);
    }

    void closeFailuresKeepTheShiftOpenAndTheEmployeeSignedIn_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<ShiftManagementFailure>("failure");
        QTest::newRow("offline") << "offline" << ShiftManagementFailure::onlineRequired;
        QTest::newRow("ERP refused") << "refused" << ShiftManagementFailure::onlineClose;
        // A negative amount shares the shiftNotOpen failure and has none of its own.
        QTest::newRow("negative amount") << "negative" << ShiftManagementFailure::shiftNotOpen;
    }

    // Each row spoils one condition and leaves the others good, so the failure reported must come
    // from that one.
    void closeFailuresKeepTheShiftOpenAndTheEmployeeSignedIn()
    {
        QFETCH(QString, situation);
        QFETCH(ShiftManagementFailure, failure);
        ShiftManagementWorld world;
        world.online = situation != "offline";
        if (situation == "refused") world.gateway.closeError = std::make_exception_ptr(OnlineShiftCloseException());
        ShiftActuals actuals;
        if (situation == "negative") actuals.cash = money("-1");
        auto controller = world.makeController();

        QVERIFY(!await(controller->closeShift(actuals)));
        QCOMPARE(controller->state().failure, failure);
        // The end time is set only by a completed close, so its absence shows that the shift in
        // the state was not touched.
        QVERIFY(!controller->state().shift.endTime);
        QCOMPARE(world.signOuts, 0);
    }

    // Here close() shuts the controller itself down, not the shift. The load is still waiting at
    // the gate at that moment, and when it resumes its result must not be emitted.
    void resultsAfterCloseAreDropped()
    {
        ShiftManagementWorld world;
        world.repository.totalsGate.isOpen = false;
        auto controller = world.makeController();
        Recorder recorder(*controller);
        auto refreshing = controller->refresh();
        controller->close();
        world.repository.totalsGate.open();
        await(std::move(refreshing));
        QCOMPARE(recorder.states.size(), 1); // only the busy state before the close
    }
};

// No GUI application is needed, as nothing here draws or loads fonts; signals and coroutines need
// just the core one.
QTEST_GUILESS_MAIN(TestShiftManagementController)
#include "tst_shift_management_controller.moc"
