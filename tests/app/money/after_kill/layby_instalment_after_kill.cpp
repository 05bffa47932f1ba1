// A lay-by instalment by card on the terminal: Khumalo's lay-by found and selected, "Receive
// payment", the card charged in the tender dialog, and the ERP unreachable when the dialog is
// completed (which sends the instalment at once). After the kill the page takes the instalment up
// as it was, with its card charge, and "Retry payment submission" books it once.

#include "layby_after_kill.h"

#include <QPushButton>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

void hold(Till& till)
{
    LaybyPaymentsPage* page = openLaybyPage(till);
    QVERIFY(page);
    const LaybyPaymentsPageState& state = page->controller().state();
    selectKhumalo(*page);
    if (QTest::currentTestFailed()) return;
    QVERIFY(state.selected->balance > *Decimal::parse("100"));

    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_receive_payment")));
    QVERIFY2(chargeCardOnTerminal(QStringLiteral("100.00")), "the card was not charged in the tender dialog");
    QWidget* tender = awaitWindow(QStringLiteral("payment_collection_dialog"));
    QVERIFY(tender);

    // Completing the dialog sends the instalment: the ERP goes away first.
    say(QStringLiteral("ready-to-send"));
    awaitParent();
    if (QTest::currentTestFailed()) return;
    QVERIFY(clickWhenEnabled(*tender, QStringLiteral("payment_complete_sale")));
    // The ERP cannot be reached: the instalment stays with the page, never sent, kept by the journal
    // with its card charge.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && !state.dialogOpen && state.failure; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY2(state.pendingPaymentCommand && state.unsettled.isEmpty(), qPrintable(laybyPageWord(state)));
    QVERIFY(!state.lastPaymentResult);
}

void finish(Till& till)
{
    LaybyPaymentsPage* page = openLaybyPage(till);
    QVERIFY(page);
    const LaybyPaymentsPageState& state = page->controller().state();
    // Taken up from the journal as it was: the same card tender, to be sent again.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.pendingPaymentCommand; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QCOMPARE(state.pendingPaymentCommand->tenders.size(), 1);
    QVERIFY(state.pendingPaymentCommand->tenders.first().isApprovedTerminalCard());
    QCOMPARE(state.pendingPaymentCommand->tenders.first().amount, *Decimal::parse("100"));
    auto* retry = page->findChild<QPushButton*>(QStringLiteral("layby_retry"));
    QVERIFY(retry);
    QTRY_COMPARE_WITH_TIMEOUT(retry->text(), QStringLiteral("Retry payment submission"), erpTimeoutMs);
    auto* release = page->findChild<QPushButton*>(QStringLiteral("layby_release"));
    QVERIFY(release && !release->isVisible());
    // The page sends once it sees the ERP again, after the first synchronisation.
    QTRY_COMPARE_WITH_TIMEOUT(state.onlineState, ExternalSyncState::online, erpTimeoutMs);
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_retry")));
    (void)QTest::qWaitFor([&] { return !state.busy && !state.pendingPaymentCommand && state.lastPaymentResult; },
                          erpTimeoutMs);
    QVERIFY2(!state.busy && !state.pendingPaymentCommand && state.lastPaymentResult, qPrintable(laybyPageWord(state)));
    QVERIFY(!state.lastPaymentResult->paymentNo.isEmpty());
    QVERIFY(state.heldEvidence.isEmpty());
}

} // namespace

PageScript laybyInstalmentScript()
{
    return {QStringLiteral("lay-by instalment"), DashboardSection::laybyPayments, hold, finish};
}

} // namespace valtora::test::afterkill
