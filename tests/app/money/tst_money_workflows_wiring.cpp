// The money workflows as the application wires them: the start-up gate and the real wiring over a
// fresh operational database whose config row holds a provisioned device, against erp-sim with the
// demo catalogue over TLS. The wiring makes the money workflows' holder on the first ask and keeps
// it; the holder and the sale screen are given the very same card terminal, status port,
// credit-note service, printers and source of transaction keys; the transaction repository is the
// one the gate made; and the upload-first runner puts the terminal's pending work on the ERP's side
// (downloading nothing) before its action runs, answering what the action answers.

#include "support/await.h"
#include "support/wired_sign_in.h"

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "app/money_workflows.h"
#include "app/sales_services.h"
#include "app/shared_till_ports.h"
#include "core/database/sqlite.h"
#include "core/support/transaction_id_source.h"
#include "features/access/application/local_access_controller.h"
#include "features/dashboard/view/dashboard_services.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/shift/domain/local_shift_repository.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/till_sync.h"
#include "features/transactions/domain/debtor_payment_workflow.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"

#include <QtTest>

#include <map>
#include <memory>
#include <stdexcept>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// The demo's Rosebank branch and its cash-only terminal 3.
constexpr qint64 branchId = 1;
constexpr qint64 terminalNo = 3;

// The demo's debtor Andile Nkosi of Karoo Outfitters.
constexpr qint64 karooId = 2;

const QStringList scriptedKeys{QStringLiteral("6f1c2a7e-0b3d-4e5f-8a9b-1c2d3e4f5a01"),
                               QStringLiteral("6f1c2a7e-0b3d-4e5f-8a9b-1c2d3e4f5a02"),
                               QStringLiteral("6f1c2a7e-0b3d-4e5f-8a9b-1c2d3e4f5a03")};

// Answers the keys it was given, in order; a further ask fails the test's call.
class ScriptedTransactionIds final : public TransactionIdSource {
public:
    explicit ScriptedTransactionIds(QStringList keys) : keys_(std::move(keys)) {}
    QString next() override
    {
        if (keys_.isEmpty()) throw std::logic_error("no scripted transaction key left");
        return keys_.takeFirst();
    }

private:
    QStringList keys_;
};

// What the dashboard keeps for the signed-in session, for a page made outside a dashboard.
class KeptObjects final : public DashboardSession {
public:
    ~KeptObjects() override
    {
        while (!kept_.empty())
            kept_.erase(std::prev(kept_.end()));
    }
    QObject* keep(const QString& key, const std::function<QObject*()>& make) override
    {
        auto found = kept_.find(key);
        if (found == kept_.end()) found = kept_.emplace(key, std::unique_ptr<QObject>(make())).first;
        return found->second.get();
    }
    QObject* find(const QString& key) const override
    {
        const auto found = kept_.find(key);
        return found == kept_.end() ? nullptr : found->second.get();
    }

private:
    std::map<QString, std::unique_ptr<QObject>> kept_;
};

// The requests of a synchronisation run that bring the ERP's data down.
bool isDownload(const ErpSimJournalEntry& entry)
{
    for (const QLatin1StringView route : {routes::syncChanges, routes::syncBranchHistory, routes::syncInvoiceHistory,
                                          routes::syncCustomers, routes::syncTerminalBootstrap}) {
        if (entry.path == route) return true;
    }
    return false;
}

// What the runner's action saw when it ran.
struct ActionView {
    int journalSize = 0;
    std::string payoutStatus;
};

QCoro::Task<QString> noteAndAnswer(ErpSimulator* erp, std::shared_ptr<OperationalDatabase> database, QString payoutNo,
                                   ActionView* view)
{
    view->journalSize = erp->journal().size();
    const auto rows = database->connection().query("SELECT sync_status FROM pay_out WHERE pay_out_no = ?",
                                                   {sqlite::Value(payoutNo.toStdString())});
    view->payoutStatus = rows.empty() ? "<no row>" : rows.front().at(0).toText().value_or("");
    co_return QStringLiteral("the action's answer");
}

QCoro::Task<int> refuse(QString text)
{
    if (!text.isEmpty()) throw std::runtime_error(text.toStdString());
    co_return 0;
}

QCoro::Task<QString> answer(QString text)
{
    co_return text;
}

} // namespace

class MoneyWorkflowsWiringTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void holderIsMadeOnceAndKept();
    void saleScreenAndMoneyWorkflowsShareOneSetOfPorts();
    void runnerUploadsPendingWorkBeforeTheAction();
    void runnerPassesTheActionsFailureOn();
    void customerRefreshStoresTheErpsRow();

private:
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});

    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::shared_ptr<ScriptedTransactionIds> keys_;
    std::unique_ptr<OperationalDatabaseGate> gate_;
    AppWiring* wiring_ = nullptr;
};

void MoneyWorkflowsWiringTest::initTestCase()
{
    erp_ = std::make_unique<ErpSimulator>();
    QVERIFY(erp_->listen(0));
    seedDemoCatalogue(erp_->sync());

    fixture_ = std::make_unique<test::GateFixture>();
    const QString databasePath = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
    auto environment = test::provisionedTerminal(*fixture_, databasePath, *erp_);
    keys_ = std::make_shared<ScriptedTransactionIds>(scriptedKeys);
    environment.transactionIds = [keys = keys_] { return keys; };

    gate_ = std::make_unique<OperationalDatabaseGate>(environment);
    QVERIFY(test::openSignedIn(*gate_, wiring_, branchId, terminalNo, QStringLiteral("pieter"),
                               QStringLiteral("pieter2026")));
}

void MoneyWorkflowsWiringTest::cleanupTestCase()
{
    gate_.reset();
    fixture_.reset();
    erp_.reset();
}

sqlite::Value MoneyWorkflowsWiringTest::value(std::string_view sql, const sqlite::Params& params)
{
    return test::firstValue(*gate_, sql, params);
}

void MoneyWorkflowsWiringTest::holderIsMadeOnceAndKept()
{
    // The Returns section is kept from the start (a card refund left pending before a restart holds
    // the dashboard at once), so signing in already asked for the holder; every later ask gets it.
    QVERIFY(wiring_->hasMoneyWorkflows());
    MoneyWorkflowsHolder* first = &wiring_->moneyWorkflows();
    QCOMPARE(&wiring_->moneyWorkflows(), first);
    // The workflows' repository is the one the gate made at start-up and hands out.
    QVERIFY(gate_->resources()->transactionRepository);
    QCOMPARE(&first->transactionRepository(), gate_->resources()->transactionRepository.get());
    QCOMPARE(&first->erpApiClient(), gate_->resources()->erpApiClient.get());
    QCOMPARE(&first->tillSync(), &wiring_->tillSync());
    // The payment on account is made on the first ask and kept.
    DebtorPaymentWorkflow* payments = &first->debtorPaymentWorkflow();
    QCOMPARE(&first->debtorPaymentWorkflow(), payments);
}

void MoneyWorkflowsWiringTest::saleScreenAndMoneyWorkflowsShareOneSetOfPorts()
{
    const SharedTillPorts& till = wiring_->tillPorts();
    const SharedTillPorts& sale = wiring_->salesServices().ports();
    const SharedTillPorts& money = wiring_->moneyWorkflows().ports();
    QCOMPARE(&sale.syncStatus(), &till.syncStatus());
    QCOMPARE(&money.syncStatus(), &till.syncStatus());
    QCOMPARE(&sale.cardTerminal(), &till.cardTerminal());
    QCOMPARE(&money.cardTerminal(), &till.cardTerminal());
    QCOMPARE(&sale.creditNotes(), &till.creditNotes());
    QCOMPARE(&money.creditNotes(), &till.creditNotes());
    QCOMPARE(&sale.receiptPrinter(), &till.receiptPrinter());
    QCOMPARE(&money.receiptPrinter(), &till.receiptPrinter());
    QCOMPARE(&sale.creditNotePrinter(), &till.creditNotePrinter());
    QCOMPARE(&money.creditNotePrinter(), &till.creditNotePrinter());
    QCOMPARE(&money.transactionIds(), static_cast<TransactionIdSource*>(keys_.get()));

    // The sale screen's controller takes its transaction keys from the same source: the first
    // sale has the first key, and the money workflows go on with the next.
    KeptObjects session;
    const LocalAccessState access = wiring_->accessController().state();
    const DashboardPageContext context{access, {}, [] {}, session};
    std::unique_ptr<QWidget> page(wiring_->salesServices().pageFactory()(context));
    QVERIFY(page);
    LocalSalesController* controller = SalesServicesHolder::saleController(session);
    QVERIFY(controller);
    QCOMPARE(controller->state().transactionUuid, scriptedKeys.at(0));
    QCOMPARE(money.transactionIds().next(), scriptedKeys.at(1));
    // The controller goes with the session only once its start has finished with it.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->state().isLoading, 30000);
    page.reset();
}

void MoneyWorkflowsWiringTest::runnerUploadsPendingWorkBeforeTheAction()
{
    const LocalAccessState state = wiring_->accessController().state();
    const TerminalRegistration terminal = *state.terminal;

    // A payout only the terminal holds so far.
    const LocalPayout payout = test::await(gate_->resources()->shiftRepository->createPayout(
        terminal, *state.employee, *state.shift, PayoutType::expense, *Decimal::parse("7.25"), QStringLiteral("PC-7"),
        QStringLiteral("Stationery"), QStringLiteral("4826")));
    QCOMPARE(
        value("SELECT sync_status FROM pay_out WHERE pay_out_no = ?", {sqlite::Value(payout.payoutNo.toStdString())})
            .toText()
            .value_or(std::string()),
        std::string("PENDING"));
    const int mark = erp_->journal().size();

    ActionView view;
    ErpSimulator* erp = erp_.get();
    const std::shared_ptr<OperationalDatabase> database = gate_->resources()->operationalDatabase;
    const QString payoutNo = payout.payoutNo;
    const QString answer = test::await(afterUpload<QString>(
        wiring_->moneyWorkflows().tillSync(), SyncTerminal{terminal.branchId, terminal.id},
        [erp, database, payoutNo, view = &view] { return noteAndAnswer(erp, database, payoutNo, view); }));

    QCOMPARE(answer, QStringLiteral("the action's answer"));
    // By the time the action ran, the payout had gone up and the ERP had taken it.
    QCOMPARE(view.payoutStatus, std::string("SYNCED"));
    const QList<ErpSimJournalEntry> before = erp_->journal().entries().mid(mark, view.journalSize - mark);
    bool uploadedThePayout = false;
    for (const ErpSimJournalEntry& entry : before) {
        QVERIFY2(!isDownload(entry), qPrintable(QStringLiteral("the runner downloaded from %1").arg(entry.path)));
        if (entry.path == routes::syncUpload && entry.body.contains(payoutNo.toUtf8())) uploadedThePayout = true;
    }
    QVERIFY2(uploadedThePayout, "no upload carried the pending payout before the action ran");
}

void MoneyWorkflowsWiringTest::runnerPassesTheActionsFailureOn()
{
    const TerminalRegistration registration = *wiring_->accessController().state().terminal;
    const SyncTerminal terminal{registration.branchId, registration.id};
    TillSync& sync = wiring_->moneyWorkflows().tillSync();
    try {
        test::await(afterUpload<int>(sync, terminal, [] { return refuse(QStringLiteral("the ERP refused the action")); }));
        QFAIL("the action's failure was swallowed");
    } catch (const std::runtime_error& failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("the ERP refused the action"));
    }
    // The engine is free again afterwards: a second run goes through.
    QCOMPARE(test::await(afterUpload<QString>(sync, terminal, [] { return answer(QStringLiteral("again")); })),
             QStringLiteral("again"));
}

void MoneyWorkflowsWiringTest::customerRefreshStoresTheErpsRow()
{
    const TerminalRegistration terminal = *wiring_->accessController().state().terminal;
    // Customers never come down with a run: the terminal has no row of the debtor yet.
    QVERIFY(value("SELECT id FROM customer WHERE id = ?", {sqlite::Value(karooId)}).isNull());
    test::await(wiring_->moneyWorkflows().tillSync().refreshCustomer(SyncTerminal{terminal.branchId, terminal.id},
                                                                      karooId));
    QCOMPARE(value("SELECT sync_status FROM customer WHERE id = ?", {sqlite::Value(karooId)})
                 .toText()
                 .value_or(std::string()),
             std::string("SYNCED"));
}

QTEST_MAIN(MoneyWorkflowsWiringTest)
#include "tst_money_workflows_wiring.moc"
