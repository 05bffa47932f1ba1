// A lay-by instalment by card on the terminal: Khumalo's lay-by found and selected, "Receive
// payment", the card charged in the tender dialog, and the ERP unreachable when the dialog is
// completed (which sends the instalment at once). After the kill the page takes the instalment up
// as it was, with its card charge, and "Retry payment submission" books it once.

#include "layby_after_kill.h"

#include <QPushButton>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

// Khumalo's lay-by, R 100.00 charged on the card terminal in the tender dialog, and the dialog
// completed once the parent has made the ERP fail, which sends the instalment.
const LaybyPaymentsPageState* chargeAndSend(Till& till)
{
    auto* page = openSectionPage<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
    if (!page) return nullptr;
    const LaybyPaymentsPageState& state = page->controller().state();
    selectKhumalo(*page);
    if (QTest::currentTestFailed() || state.selected->balance <= *Decimal::parse("100")) return nullptr;
    if (!clickWhenEnabled(*page, QStringLiteral("layby_receive_payment"))) return nullptr;
    if (!chargeCardOnTerminal(QStringLiteral("100.00"))) return nullptr;
    QWidget* tender = awaitWindow(QStringLiteral("payment_collection_dialog"));
    if (!tender) return nullptr;
    say(QStringLiteral("ready-to-send"));
    awaitParent();
    if (QTest::currentTestFailed() || !clickWhenEnabled(*tender, QStringLiteral("payment_complete_sale")))
        return nullptr;
    return &state;
}

void hold(Till& till)
{
    const LaybyPaymentsPageState* sent = chargeAndSend(till);
    QVERIFY2(sent, "the instalment was not charged and sent");
    const LaybyPaymentsPageState& state = *sent;
    // The ERP cannot be reached: the instalment stays with the page, never sent, kept by the journal
    // with its card charge.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && !state.dialogOpen && state.failure; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY2(state.pendingPaymentCommand && state.unsettled.isEmpty(), qPrintable(laybyPageWord(state)));
    QVERIFY(!state.lastPaymentResult);
}

// The ERP booked the instalment and its answer was lost: the page holds it as unsettled.
void holdLost(Till& till)
{
    const LaybyPaymentsPageState* sent = chargeAndSend(till);
    QVERIFY2(sent, "the instalment was not charged and sent");
    const LaybyPaymentsPageState& state = *sent;
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && !state.dialogOpen && state.failure; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY(!state.lastPaymentResult);
}

// After the kill the page reads the lay-by back from the ERP ("Check with the ERP"), finds the
// instalment booked and ends it, never sending it again.
void finishLost(Till& till)
{
    auto* page = openSectionPage<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
    QVERIFY(page);
    const LaybyPaymentsPageState& state = page->controller().state();
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.unsettled.size() == 1; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    auto* check = page->findChild<QPushButton*>(QStringLiteral("layby_check_erp"));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("Check with the ERP"));
    QTRY_COMPARE_WITH_TIMEOUT(state.onlineState, ExternalSyncState::online, erpTimeoutMs);
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_check_erp")));
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.unsettled.isEmpty(); }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY2(!state.pendingPaymentCommand && state.heldEvidence.isEmpty() && !state.failure,
             qPrintable(laybyPageWord(state)));
}

void finish(Till& till)
{
    auto* page = openSectionPage<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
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

PageScript laybyInstalmentLostScript()
{
    return {QStringLiteral("lay-by instalment lost"), DashboardSection::laybyPayments, holdLost, finishLost};
}

PageScript laybyInstalmentScript()
{
    return {QStringLiteral("lay-by instalment"), DashboardSection::laybyPayments, hold, finish};
}

} // namespace valtora::test::afterkill
