// The sale screen's card payment: a product scanned, "Complete sale", part of the total charged on
// the card terminal, and the terminal killed before the sale is completed. After the restart the
// sale comes back with its approved card tender and holds the till; the cashier takes the rest in
// cash and completes it, and the invoice reaches the ERP with that card's payment.

#include "till_after_kill.h"

#include "app/app_wiring.h"
#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/sales_workspace.h"
#include "features/sync/application/sync_controller.h"
#include "support/await.h"

#include <QApplication>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

LocalSalesController* openSale(Till& till)
{
    auto* page = openSectionPage<LocalSalesPage>(till, DashboardSection::pointOfSale);
    if (!page) return nullptr;
    LocalSalesController& controller = page->workspace().controller();
    if (!QTest::qWaitFor([&] { return !controller.state().isLoading; }, erpTimeoutMs)) return nullptr;
    return &controller;
}

QString money(const Decimal& amount)
{
    return QString::fromStdString(amount.toFixed(2));
}

void hold(Till& till)
{
    LocalSalesController* sale = openSale(till);
    QVERIFY(sale);
    const LocalSalesState& state = sale->state();
    QVERIFY(typeInto(*till.app, QStringLiteral("sales_scan_input"), QStringLiteral("6009014800563")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(state.lines.size(), 1, erpTimeoutMs);

    // Half of the total on the card; the rest is still due when the till stops.
    QVERIFY(clickWhenEnabled(*till.app, QStringLiteral("sales_open_payments")));
    const Decimal onCard = (state.total() / *Decimal::parse("2")).roundedHalfAwayFromZero(2);
    QVERIFY2(chargeCardOnTerminal(money(onCard)), "the card was not charged in the tender dialog");
    QTRY_COMPARE_WITH_TIMEOUT(state.payments.size(), 1, erpTimeoutMs);
    QVERIFY(state.payments.front().cardEvidence);
    say(QStringLiteral("ready-to-send"));
    awaitParent();
}

void finish(Till& till)
{
    LocalSalesController* sale = openSale(till);
    QVERIFY(sale);
    const LocalSalesState& state = sale->state();
    // The sale came back with the approved card tender.
    QTRY_COMPARE_WITH_TIMEOUT(state.lines.size(), 1, erpTimeoutMs);
    QCOMPARE(state.payments.size(), 1);
    QVERIFY(state.payments.front().cardEvidence);

    // The rest in cash, and the sale is completed.
    QVERIFY(clickWhenEnabled(*till.app, QStringLiteral("sales_open_payments")));
    QWidget* dialog = awaitWindow(QStringLiteral("payment_collection_dialog"));
    QVERIFY(dialog);
    QVERIFY(clickWhenEnabled(*dialog, QStringLiteral("payment_add")));
    QWidget* capture = awaitWindow(QStringLiteral("payment_capture_dialog"));
    QVERIFY(capture);
    QVERIFY(chooseText(*capture, QStringLiteral("payment_method_input"), QStringLiteral("cash")));
    QVERIFY(typeInto(*capture, QStringLiteral("payment_amount_input"), money(state.due())));
    QVERIFY(clickWhenEnabled(*capture, QStringLiteral("payment_confirm")));
    QVERIFY(clickWhenEnabled(*dialog, QStringLiteral("payment_complete_sale")));
    QWidget* posted = awaitWindow(QStringLiteral("sales_posted_dialog"));
    QVERIFY2(posted, "the sale was not completed");
    QVERIFY(clickWhenEnabled(*posted, QStringLiteral("sales_posted_new_sale")));
    QTRY_VERIFY_WITH_TIMEOUT(state.lines.isEmpty() && state.payments.isEmpty(), erpTimeoutMs);

    // The invoice goes up with the next synchronisation.
    SyncController& sync = till.wiring->syncController();
    QVERIFY(QTest::qWaitFor([&sync] { return sync.state().status != SyncConnectionStatus::syncing; }, erpTimeoutMs));
    await(sync.synchronize());
    QTRY_COMPARE_WITH_TIMEOUT(sync.state().status, SyncConnectionStatus::online, erpTimeoutMs);
}

} // namespace

PageScript saleCardScript()
{
    return {QStringLiteral("sale card"), DashboardSection::pointOfSale, hold, finish};
}

} // namespace valtora::test::afterkill
