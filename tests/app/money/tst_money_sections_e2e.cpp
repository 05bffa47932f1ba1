// The money sections as the application wires them, over a signed-in till against erp-sim (the demo
// data, TLS) and card-terminal-sim: the Debtor returns section is the debtor returns page over the
// wired workflow (it finds a debtor invoice on the ERP), and the four money pages follow the
// synchronisation status the strip shows. A run that fails because the ERP is not ready turns the
// pages offline with their online texts; the next run that succeeds turns them online again and
// takes those texts away (also the offline text a failed lookup left on the Returns page). Every
// service is required: the test fails, never skips, without one.

#include "app/gate/provisioned_terminal.h"
#include "support/await.h"
#include "support/signed_in_till.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_controller.h"
#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/view/returns_page.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/server/erp_sim_faults.h"
#include "erp-sim/sync/sync_state.h"
#include "erp-sim/transactions/returns_demo.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::shownPage;

namespace {

constexpr int erpTimeoutMs = 30000;

// The page of a section, opened from the dashboard; kept sections stay made once opened.
template <typename Page> Page* open(test::SignedInTill& till, DashboardSection section)
{
    till.dashboard->select(section);
    Page* page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = shownPage<Page>(*till.app)) != nullptr; }, erpTimeoutMs))
        return nullptr;
    return page;
}

QString failureOf(const DebtorReturnsController& returns)
{
    const auto& failure = returns.state().failure;
    return failure ? DebtorReturnsPage::failureText(*failure) : QString();
}

// Runs the controller's synchronisation until one ends in `status` (a run the timer started first
// drops a request made while it runs). False when none did.
bool synchronizeTo(SyncController& sync, SyncConnectionStatus status)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!QTest::qWaitFor([&sync] { return sync.state().status != SyncConnectionStatus::syncing; }, erpTimeoutMs))
            return false;
        test::await(sync.synchronize());
        if (sync.state().status == status) return true;
    }
    return false;
}

bool returnsOfflineShown(const ReturnsController& returns)
{
    const auto& failure = returns.state().failure;
    return failure && failure->kind == ReturnsPageFailure::Kind::workflow &&
           (failure->error.kind == ReturnFailure::Kind::requiresOnline ||
            failure->error.cause.as<ReturnFailureCause::Unavailable>());
}

} // namespace

class TestMoneySectionsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::startMoneyEndToEndServices(terminalSim_); }

    void cleanupTestCase() { test::stopMoneyEndToEndServices(terminalSim_); }

    void theDebtorReturnsSectionIsTheWiredPage()
    {
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        seedDemoReturns(till.erp.returns());
        if (!till.open()) return;

        auto* page = open<DebtorReturnsPage>(till, DashboardSection::debtorReturns);
        QVERIFY2(page, "the Debtor returns section shows no debtor returns page");
        DebtorReturnsController& returns = page->controller();
        QTRY_VERIFY_WITH_TIMEOUT(returns.state().configuration, erpTimeoutMs);
        QVERIFY2(!returns.state().failure, qPrintable(failureOf(returns)));

        // The lookup reaches the ERP through the wired workflow.
        returns.setInvoiceNumberText(QStringLiteral("INVJHB1Z000102"));
        test::await(returns.search());
        QVERIFY2(!returns.state().failure, qPrintable(failureOf(returns)));
        QVERIFY(returns.state().invoice);
        QCOMPARE(returns.state().invoice->customerId, qint64(2));
        QCOMPARE(returns.state().invoice->lines.size(), 2);
    }

    void theMoneyPagesFollowTheSynchronisationStatus()
    {
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        seedDemoReturns(till.erp.returns());
        if (!till.open()) return;
        SyncController& sync = till.wiring->syncController();

        auto* returnsPage = open<ReturnsPage>(till, DashboardSection::returns);
        auto* debtorReturnsPage = open<DebtorReturnsPage>(till, DashboardSection::debtorReturns);
        auto* laybyPage = open<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
        auto* paymentsPage = open<DebtorPaymentsPage>(till, DashboardSection::debtorPayments);
        QVERIFY(returnsPage && debtorReturnsPage && laybyPage && paymentsPage);
        ReturnsController& returns = returnsPage->controller();
        DebtorReturnsController& debtorReturns = debtorReturnsPage->controller();
        LaybyPaymentsController& laybys = laybyPage->controller();
        DebtorPaymentsController& payments = paymentsPage->controller();
        QTRY_VERIFY_WITH_TIMEOUT(!laybys.state().busy && !payments.state().busy && !returns.state().busy &&
                                     debtorReturns.state().configuration,
                                 erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(payments.state().online(), erpTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(laybys.state().onlineState, ExternalSyncState::online, erpTimeoutMs);

        // The ERP is not ready: the run fails, the strip says offline, and so does every page.
        till.erp.sync().faults().setReady(false);
        QVERIFY(synchronizeTo(sync, SyncConnectionStatus::offline));
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().online() && payments.state().failure &&
                                     payments.state().failure->kind == DebtorPaymentsMessage::Kind::requiresOnline,
                                 erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(laybys.state().onlineState == ExternalSyncState::offline && laybys.state().failure &&
                                     laybys.state().failure->kind == LaybyPageMessage::Kind::requiresOnline,
                                 erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(debtorReturns.state().failure &&
                                     debtorReturns.state().failure->kind == DebtorReturnsFailure::Kind::offline,
                                 erpTimeoutMs);
        // A lookup on the Returns page that finds no ERP leaves its offline text.
        for (int i = 0; i < 10; ++i) {
            till.erp.faults().push(Method::Get, QString(routes::invoiceSearch), ErpSimFault::closeWithoutAnswer());
            till.erp.faults().push(Method::Get, QString(routes::invoiceByNumber), ErpSimFault::closeWithoutAnswer());
        }
        returns.setInvoiceNumberText(QStringLiteral("INVJHB1Z000101"));
        test::await(returns.search());
        QVERIFY2(returnsOfflineShown(returns),
                 returns.state().failure ? qPrintable(returns.state().failure->error.text)
                 : returns.state().invoice ? "the invoice was found" : "nothing happened");
        till.erp.faults().clear();

        // Ready again: the next run is online on the strip and on every page, without the texts.
        till.erp.sync().faults().setReady(true);
        QVERIFY(synchronizeTo(sync, SyncConnectionStatus::online));
        QTRY_VERIFY_WITH_TIMEOUT(payments.state().online() && !payments.state().failure, erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            laybys.state().onlineState == ExternalSyncState::online && !laybys.state().failure, erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!debtorReturns.state().failure, erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!returns.state().failure, erpTimeoutMs);
    }

    // A run that cannot download fails while the ERP still declares itself ready and recently
    // synchronised: the strip says the run failed, and the money pages, reading the strip's status,
    // do not say online; the next good run brings both back online together.
    void theMoneyPagesNeverContradictTheStrip()
    {
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        if (!till.open()) return;
        SyncController& sync = till.wiring->syncController();
        auto* paymentsPage = open<DebtorPaymentsPage>(till, DashboardSection::debtorPayments);
        auto* laybyPage = open<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
        QVERIFY(paymentsPage && laybyPage);
        DebtorPaymentsController& payments = paymentsPage->controller();
        LaybyPaymentsController& laybys = laybyPage->controller();
        QVERIFY(synchronizeTo(sync, SyncConnectionStatus::online));
        QTRY_VERIFY_WITH_TIMEOUT(payments.state().online(), erpTimeoutMs);

        for (int i = 0; i < 50; ++i) {
            till.erp.faults().push(Method::Get, QString(routes::syncSummary), ErpSimFault::respond(503));
            till.erp.faults().push(Method::Get, QString(routes::syncChanges), ErpSimFault::respond(503));
        }
        QVERIFY(QTest::qWaitFor([&sync] { return sync.state().status != SyncConnectionStatus::syncing; },
                                erpTimeoutMs));
        test::await(sync.synchronize());
        const SyncConnectionStatus failed = sync.state().status;
        QVERIFY2(failed == SyncConnectionStatus::offline || failed == SyncConnectionStatus::failed,
                 "the run did not fail");
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().online(), erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(laybys.state().onlineState == ExternalSyncState::offline, erpTimeoutMs);
        auto* chip = paymentsPage->findChild<QPushButton*>(QStringLiteral("debtor_online_chip"));
        QVERIFY(chip);
        QCOMPARE(chip->text(), QStringLiteral("Offline"));

        till.erp.faults().clear();
        QVERIFY(synchronizeTo(sync, SyncConnectionStatus::online));
        QTRY_VERIFY_WITH_TIMEOUT(payments.state().online() && chip->text() == QLatin1String("Online"), erpTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(laybys.state().onlineState, ExternalSyncState::online, erpTimeoutMs);
    }

private:
    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestMoneySectionsE2e)
#include "tst_money_sections_e2e.moc"
