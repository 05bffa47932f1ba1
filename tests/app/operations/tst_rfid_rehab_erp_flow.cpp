// RFID tag control as the application wires it: the start-up gate and the real wiring over a fresh
// operational database whose config row holds a provisioned device, against erp-sim with the demo
// catalogue over TLS. A tag only the ERP knows is rehabilitated online and arrives SYNCED on the
// terminal's branch through the rfid_tag download; the in-transit tag is refused locally.

#include "support/await.h"

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/domain/operations_exceptions.h"
#include "features/sync/application/sync_engine.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/operations/erp_sim_rfid_rehab.h"
#include "erp-sim/sync/sync_state.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// The demo's Rosebank branch and its first terminal, and Pieter's supervisor code.
constexpr qint64 branchId = 1;
constexpr qint64 terminalNo = 1;
const QString supervisorCode = QStringLiteral("4826");
// Both ids are in upper case, the form the terminal stores. The first has no row on the terminal
// until it is rehabilitated.
const QString erpOnlyTag = QStringLiteral("E28011700000000000009002");
const QString transitTag = QStringLiteral("E28011700000000000009001");

} // namespace

// Both tests share one terminal, registered and synchronised once in initTestCase. Qt Test runs
// the slots in the order declared here, so the transit test finds the journal as the first test
// left it.
class RfidRehabErpFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unknownTagArrivesSynced();
    void transitTagIsRefusedLocally();

private:
    // Reads the terminal's own database through the gate, so it can be called only while gate_ is
    // open.
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});

    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::unique_ptr<OperationalDatabaseGate> gate_;
    // Not owned: openGateUpToRegistration fills it in, and it must not be used once gate_ is
    // reset.
    AppWiring* wiring_ = nullptr;
    TerminalRegistration terminal_;
    // Nobody signs in here, so the acting employee is built by hand and passed to each mutation.
    const LocalEmployee employee_{2, QStringLiteral("pieter"), QStringLiteral("Pieter van Wyk")};
};

void RfidRehabErpFlowTest::initTestCase()
{
    erp_ = std::make_unique<ErpSimulator>();
    QVERIFY(erp_->listen(0));
    seedDemoCatalogue(erp_->sync());
    seedDemoRfidRehab(erp_->rfidRehab(), erp_->sync());

    fixture_ = std::make_unique<test::GateFixture>();
    const QString databasePath = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
    auto environment = test::provisionedTerminal(*fixture_, databasePath, *erp_);

    gate_ = std::make_unique<OperationalDatabaseGate>(environment);
    QVERIFY(test::openGateUpToRegistration(*gate_, wiring_));
    test::await(wiring_->accessController().registerTerminal(branchId, terminalNo));
    // The registration is read back from the database, so the tests act with the branch and
    // terminal ids that were stored.
    const auto registration = test::await(gate_->resources()->accessRepository->loadTerminalRegistration());
    QVERIFY(registration);
    terminal_ = *registration;
    const SyncDeviceIdentity identity =
        gate_->resources()->syncStore->device().prepareIdentity(terminal_.branchId, terminal_.id);
    // This run brings the ERP's data down before any test starts; the local refusal of the
    // in-transit tag depends on it.
    test::await(wiring_->syncEngine().synchronize(identity));
}

void RfidRehabErpFlowTest::cleanupTestCase()
{
    // The gate goes first, while the database folder and the simulator it was set up with still
    // exist.
    gate_.reset();
    fixture_.reset();
    erp_.reset();
}

sqlite::Value RfidRehabErpFlowTest::value(std::string_view sql, const sqlite::Params& params)
{
    return test::firstValue(*gate_, sql, params);
}

void RfidRehabErpFlowTest::unknownTagArrivesSynced()
{
    // Without this check a row left by the first synchronisation could pass for the result of the
    // rehabilitation.
    QCOMPARE(value("SELECT COUNT(*) FROM rfid_tag WHERE tag_id = ?", {erpOnlyTag.toStdString()}).toInt64(),
             std::optional<qint64>(0));
    // The tag is given in lower case; the result and the stored row must still bear the upper-case
    // id.
    const RfidMutationResult result = test::await(wiring_->operationsStore().mutateRfidTag(
        RfidTagAction::rehab, supervisorCode, {}, employee_, erpOnlyTag.toLower(), terminal_));
    QCOMPARE(result.outcome, RfidMutationOutcome::rehabbed);
    QCOMPARE(result.authoriser.displayName, QStringLiteral("Pieter van Wyk"));
    QCOMPARE(result.snapshot.tagId, erpOnlyTag);
    QCOMPARE(result.snapshot.branchId, std::optional<qint64>(branchId)); // the local row's snapshot
    // The columns are joined into one text: status SYNCED, branch 1, then enabled 1 and disabled 0
    // run together as "10". A NULL in one of them would make the whole value NULL and fail the
    // comparison.
    QCOMPARE(value("SELECT sync_status || ' ' || branch_id || ' ' || enabled || disabled FROM rfid_tag"
                   " WHERE tag_id = ? AND deleted_at IS NULL",
                   {erpOnlyTag.toStdString()})
                 .toText(),
             std::optional<std::string>("SYNCED 1 10"));
}

void RfidRehabErpFlowTest::transitTagIsRefusedLocally()
{
    // The journal is shared with the test before, so the count is compared with this starting
    // value and not with zero.
    const int requests = erp_->journal().count(Method::Post, QString(routes::rfidRehab));
    QVERIFY_THROWS_EXCEPTION(RfidTransitBranchException,
                             test::await(wiring_->operationsStore().mutateRfidTag(
                                 RfidTagAction::rehab, supervisorCode, {}, employee_, transitTag, terminal_)));
    // An unchanged count shows that the exception came from the terminal's own check, with no
    // rehabilitation request sent.
    QCOMPARE(erp_->journal().count(Method::Post, QString(routes::rfidRehab)), requests);
}

QTEST_MAIN(RfidRehabErpFlowTest)
#include "tst_rfid_rehab_erp_flow.moc"
