// The sale session's customers as the application wires them: the start-up gate and the real
// wiring over a fresh operational database whose config row holds a provisioned device, against
// erp-sim with the demo catalogue over TLS. The sales repository the wiring hands out searches the
// ERP's customers, stores a selected customer's current row, creates customers in the ERP and reads
// them back, offers a retry when the read-back fails, and refuses creation while the ERP cannot be
// reached.

#include "support/await.h"

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "features/sales/application/local_sales_failure.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/sales/domain/online_customer_creation.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/sync_errors.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/sync/sync_state.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// The demo's Rosebank branch and its first terminal.
constexpr qint64 branchId = 1;
constexpr qint64 terminalNo = 1;

// The demo's debtor customer Andile Nkosi of Karoo Outfitters.
constexpr qint64 karooId = 2;
const QString karooNumber = QStringLiteral("D000001");

LocalCustomerDraft draftOf(const QString& firstName, const QString& surname)
{
    LocalCustomerDraft draft;
    draft.firstName = firstName;
    draft.surname = surname;
    draft.cell = QStringLiteral("+27 82 555 0100");
    return draft;
}

// Runs the task and answers the exception it ended with (nullptr when it succeeded).
template <typename T> std::exception_ptr failureOfTask(QCoro::Task<T> task)
{
    try {
        test::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class SalesCustomersErpFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void searchNeedsARegisteredTerminal();
    void searchFindsErpCustomersWithoutStoringThem();
    void selectionStoresTheCurrentRow();
    void onlineCreationReadsTheCustomerBack();
    void failedReadBackOffersARetry();
    void creationWithoutTheErpGivesTheOfflineText();

private:
    LocalSalesRepository& sales() const { return wiring_->salesRepository(); }
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});
    qint64 createdInErp() const { return erp_->sales().createdCustomers(); }

    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::unique_ptr<OperationalDatabaseGate> gate_;
    AppWiring* wiring_ = nullptr;
    TerminalRegistration terminal_;
};

void SalesCustomersErpFlowTest::initTestCase()
{
    erp_ = std::make_unique<ErpSimulator>();
    QVERIFY(erp_->listen(0));
    seedDemoCatalogue(erp_->sync());

    fixture_ = std::make_unique<test::GateFixture>();
    const QString databasePath = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
    auto environment = test::provisionedTerminal(*fixture_, databasePath, *erp_);

    gate_ = std::make_unique<OperationalDatabaseGate>(environment);
    // The start-up decision downloads the terminal setup, then asks for the registration.
    QVERIFY(test::openGateUpToRegistration(*gate_, wiring_));
}

void SalesCustomersErpFlowTest::cleanupTestCase()
{
    gate_.reset();
    fixture_.reset();
    erp_.reset();
}

sqlite::Value SalesCustomersErpFlowTest::value(std::string_view sql, const sqlite::Params& params)
{
    return test::firstValue(*gate_, sql, params);
}

void SalesCustomersErpFlowTest::searchNeedsARegisteredTerminal()
{
    const int searches = erp_->journal().count(Method::Get, routes::syncCustomers);
    const std::exception_ptr error = failureOfTask(sales().searchCustomers(QStringLiteral("Karoo")));
    QVERIFY(error);
    try {
        std::rethrow_exception(error);
    } catch (const SyncStateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The registered terminal is unavailable."));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(erp_->journal().count(Method::Get, routes::syncCustomers), searches);
}

void SalesCustomersErpFlowTest::searchFindsErpCustomersWithoutStoringThem()
{
    // Register the terminal, then one run brings down the sales configuration (customers never
    // come with a run).
    test::await(wiring_->accessController().registerTerminal(branchId, terminalNo));
    QCOMPARE(wiring_->accessController().state().stage, LocalAccessStage::login);
    const auto registration = test::await(gate_->resources()->accessRepository->loadTerminalRegistration());
    QVERIFY(registration);
    terminal_ = *registration;
    const SyncDeviceIdentity identity =
        gate_->resources()->syncStore->device().prepareIdentity(terminal_.branchId, terminal_.id);
    test::await(wiring_->syncEngine().synchronize(identity));
    QCOMPARE(value("SELECT COUNT(*) FROM customer").toInt64().value_or(-1), qint64(0));

    const QList<LocalCustomer> found = test::await(sales().searchCustomers(QStringLiteral("  NKOSI ")));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front().id, karooId);
    QCOMPARE(found.front().customerNo, karooNumber);
    QCOMPARE(found.front().displayName, QStringLiteral("Karoo Outfitters (Pty) Ltd"));
    QVERIFY(found.front().isDebtor());
    QVERIFY(found.front().firstName != QStringLiteral("Andile")); // names come masked
    QCOMPARE(value("SELECT COUNT(*) FROM customer").toInt64().value_or(-1), qint64(0));

    QVERIFY(test::await(sales().searchCustomers(QStringLiteral("no such customer anywhere"))).isEmpty());
}

void SalesCustomersErpFlowTest::selectionStoresTheCurrentRow()
{
    const QList<LocalCustomer> found = test::await(sales().searchCustomers(karooNumber));
    QCOMPARE(found.size(), 1);
    const LocalCustomer selected = test::await(sales().prepareCustomerForSale(found.front(), terminal_));
    QCOMPARE(selected.id, karooId);
    QCOMPARE(selected.customerNo, karooNumber);
    QCOMPARE(selected.displayName, found.front().displayName);
    QVERIFY(selected.isDebtor());
    QCOMPARE(value("SELECT sync_status FROM customer WHERE id = ? AND deleted_at IS NULL", {sqlite::Value(karooId)})
                 .toText()
                 .value_or(std::string()),
             std::string("SYNCED"));
}

void SalesCustomersErpFlowTest::onlineCreationReadsTheCustomerBack()
{
    const int before = createdInErp();
    LocalCustomerDraft draft = draftOf(QStringLiteral(" Lindiwe "), QStringLiteral("Dlamini"));
    draft.receiptPassportNumber = QStringLiteral(" P1234567 ");
    const LocalCustomer created = test::await(sales().createCustomer(draft, terminal_));

    QCOMPARE(createdInErp(), before + 1);
    QVERIFY(created.id > 0);
    QVERIFY(!created.customerNo.isEmpty());
    QCOMPARE(created.receiptPassportNumber, QStringLiteral("P1234567"));
    QCOMPARE(value("SELECT sync_status FROM customer WHERE id = ? AND TRIM(customer_no) = ?",
                   {sqlite::Value(created.id), sqlite::Value(created.customerNo.toStdString())})
                 .toText()
                 .value_or(std::string()),
             std::string("SYNCED"));
    QCOMPARE(value("SELECT TRIM(first_name) FROM customer WHERE id = ?", {sqlite::Value(created.id)})
                 .toText()
                 .value_or(std::string()),
             std::string("Lindiwe"));
    // The ERP's search finds it too.
    const QList<LocalCustomer> found = test::await(sales().searchCustomers(created.customerNo));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front().id, created.id);
}

void SalesCustomersErpFlowTest::failedReadBackOffersARetry()
{
    const int before = createdInErp();
    // The refresh after the creation finds the ERP failing; the creation itself went through.
    erp_->faults().push(Method::Get, QString(routes::syncCustomers), ErpSimFault::respond(503));
    const LocalCustomerDraft draft = draftOf(QStringLiteral("Sipho"), QStringLiteral("Mokoena"));
    const std::exception_ptr error = failureOfTask(sales().createCustomer(draft, terminal_));
    QVERIFY(error);
    QCOMPARE(failureOf(error), LocalSalesFailure::customerSyncPending);
    QCOMPARE(createdInErp(), before + 1);
    QCOMPARE(erp_->faults().pending(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM customer WHERE TRIM(first_name) = 'Sipho'").toInt64().value_or(-1), qint64(0));

    CustomerCreationRefreshException::Retry retry;
    try {
        std::rethrow_exception(error);
    } catch (const CustomerCreationRefreshException& e) {
        retry = e.retry();
    }
    QVERIFY(retry);
    const LocalCustomer created = test::await(retry());
    QVERIFY(created.id > 0);
    QCOMPARE(createdInErp(), before + 1); // the retry only reads back
    QCOMPARE(value("SELECT sync_status FROM customer WHERE id = ? AND TRIM(first_name) = 'Sipho'",
                   {sqlite::Value(created.id)})
                 .toText()
                 .value_or(std::string()),
             std::string("SYNCED"));

    // The same draft submitted again is a new customer: the pending request ended with the read-back.
    const LocalCustomer again = test::await(sales().createCustomer(draft, terminal_));
    QVERIFY(again.id != created.id);
    QCOMPARE(createdInErp(), before + 2);
}

void SalesCustomersErpFlowTest::creationWithoutTheErpGivesTheOfflineText()
{
    // The ERP goes away for good.
    erp_.reset();
    const std::exception_ptr error =
        failureOfTask(sales().createCustomer(draftOf(QStringLiteral("Thabo"), QStringLiteral("Nel")), terminal_));
    QVERIFY(error);
    try {
        std::rethrow_exception(error);
    } catch (const OnlineCustomerCreationException& e) {
        QCOMPARE(e.failure(), OnlineCustomerCreationFailure::unavailable);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(localSalesFailureMessage(failureOf(error)),
             QStringLiteral("Connect to the ERP to create a customer. Customers cannot be created offline."));
    QCOMPARE(value("SELECT COUNT(*) FROM customer WHERE TRIM(first_name) = 'Thabo'").toInt64().value_or(-1), qint64(0));
}

QTEST_MAIN(SalesCustomersErpFlowTest)
#include "tst_sales_customers_erp_flow.moc"
