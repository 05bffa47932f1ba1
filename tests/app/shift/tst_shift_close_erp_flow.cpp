// The shift close as the application wires it: the start-up gate and the real wiring over a fresh
// operational database whose config row holds a provisioned device, against erp-sim with the demo
// catalogue over TLS. The wiring makes the close workflow on the first ask and keeps it; its
// online runner uploads the terminal's pending work before the ERP is asked to close the shift, so
// the ERP closes the shift with the payout already on its side; the terminal then records the close
// and prints the ERP's slip on the terminal's slip printer.

#include "support/await.h"
#include "support/wired_sign_in.h"

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "app/shift_management_services.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/domain/local_shift_repository.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/sync/application/sync_engine.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/shift/shift_state.h"
#include "erp-sim/sync/sync_state.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// The demo's Rosebank branch and its cash-only terminal 3 (no card terminal to settle).
constexpr qint64 branchId = 1;
constexpr qint64 terminalNo = 3;

// A printer name no machine offers: the slip fails to print, whatever printers this one has, and
// no print dialog opens.
const QString absentPrinter = QStringLiteral("Valtora test printer that is not installed");

} // namespace

class ShiftCloseErpFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void workflowIsMadeOnFirstAskAndKept();
    void closeUploadsPendingWorkBeforeTheErpCloses();

private:
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});

    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::unique_ptr<OperationalDatabaseGate> gate_;
    AppWiring* wiring_ = nullptr;
};

void ShiftCloseErpFlowTest::initTestCase()
{
    erp_ = std::make_unique<ErpSimulator>();
    QVERIFY(erp_->listen(0));
    seedDemoCatalogue(erp_->sync());
    // The close slip goes where the ERP's slip data says.
    erp_->shifts().setSlipPrinter(absentPrinter);

    fixture_ = std::make_unique<test::GateFixture>();
    const QString databasePath = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
    auto environment = test::provisionedTerminal(*fixture_, databasePath, *erp_);

    gate_ = std::make_unique<OperationalDatabaseGate>(environment);
    // The first run brings down the rest of the catalogue, the supervisors' codes among it.
    QVERIFY(test::openSignedIn(*gate_, wiring_, branchId, terminalNo, QStringLiteral("pieter"),
                               QStringLiteral("pieter2026")));
}

void ShiftCloseErpFlowTest::cleanupTestCase()
{
    gate_.reset();
    fixture_.reset();
    erp_.reset();
}

sqlite::Value ShiftCloseErpFlowTest::value(std::string_view sql, const sqlite::Params& params)
{
    return test::firstValue(*gate_, sql, params);
}

void ShiftCloseErpFlowTest::workflowIsMadeOnFirstAskAndKept()
{
    ShiftManagementServicesHolder& shift = wiring_->shiftManagement();
    QVERIFY(!shift.isMade());
    ShiftCloseWorkflow* first = &shift.closeWorkflow();
    QVERIFY(shift.isMade());
    QCOMPARE(&shift.closeWorkflow(), first);
}

void ShiftCloseErpFlowTest::closeUploadsPendingWorkBeforeTheErpCloses()
{
    const LocalAccessState state = wiring_->accessController().state();
    const TerminalRegistration terminal = *state.terminal;
    const LocalEmployee employee = *state.employee;
    const LocalShift shift = *state.shift;

    // A payout only the terminal holds so far.
    LocalShiftRepository& repository = *gate_->resources()->shiftRepository;
    const LocalPayout payout =
        test::await(repository.createPayout(terminal, employee, shift, PayoutType::expense, *Decimal::parse("12.50"),
                                            QStringLiteral("PC-1"), QStringLiteral("Milk"), QStringLiteral("4826")));
    QCOMPARE(value("SELECT sync_status FROM pay_out WHERE pay_out_no = ?", {sqlite::Value(payout.payoutNo.toStdString())})
                 .toText()
                 .value_or(std::string()),
             std::string("PENDING"));
    const int uploadsBefore = erp_->journal().count(Method::Post, routes::syncUpload);

    ShiftActuals actuals;
    actuals.payout = *Decimal::parse("12.50");
    const ShiftCloseOutcome outcome = test::await(
        wiring_->shiftManagement().closeWorkflow().closeShift(actuals, employee, shiftSlipLabels(), shift, terminal));

    // The upload came first, in the same exclusive run as the close.
    const auto uploads = erp_->journal().entries(Method::Post, routes::syncUpload);
    const auto closes = erp_->journal().entries(Method::Post, routes::shiftClose);
    QVERIFY(uploads.size() > uploadsBefore);
    QCOMPARE(closes.size(), 1);
    QVERIFY(uploads.last().sequence < closes.first().sequence);

    // The ERP closed the shift with the payout on its side, and the terminal recorded the close.
    const std::optional<QJsonObject> closed = erp_->shifts().closed(shift.shiftNo);
    QVERIFY(closed);
    QCOMPARE(closed->value(QStringLiteral("summary")).toObject().value(QStringLiteral("payOut")).toDouble(), 12.5);
    QCOMPARE(outcome.result.shift.shiftNo, shift.shiftNo);
    QVERIFY(outcome.result.shift.endTime);
    QVERIFY(!value("SELECT en_date FROM shift WHERE id = ?", {sqlite::Value(shift.id)}).isNull());
    QCOMPARE(value("SELECT sync_status FROM pay_out WHERE pay_out_no = ?",
                   {sqlite::Value(payout.payoutNo.toStdString())})
                 .toText()
                 .value_or(std::string()),
             std::string("SYNCED"));

    // The printer the ERP's slip names is not installed here: the slip fails, the close stands.
    QCOMPARE(outcome.slipStatus, ShiftCloseSlipStatus::failed);
    QCOMPARE(outcome.bankBatchStatus, ShiftCloseBankBatchStatus::notConfigured);
    QCOMPARE(erp_->journal().count(Method::Post, routes::shiftCloseSlip), 1);
}

QTEST_MAIN(ShiftCloseErpFlowTest)
#include "tst_shift_close_erp_flow.moc"
