// The synchronisation state holder: what it emits before and after configuration, for runs that
// succeed, fail or are dropped because the engine is busy, for the history downloads, and that
// nothing is emitted once it is closed.

#include "engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/view/sync_failure_text.h"
#include "l10n/app_localizations.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QtTest>

#include <chrono>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace std::chrono_literals;

namespace {

// The English wording of a run stopped because the ERP reports itself not ready, as words() gives
// it.
const QString notReady = QStringLiteral("The synchronization API is not ready for this tenant and terminal.");

// A failure as the synchronisation page words it in English.
QString words(const SyncFailure& failure)
{
    return syncFailureText(*lookupAppLocalizations(QLocale(QLocale::English)), failure);
}

// The controller on the fixture's engine, with every emitted state kept.
struct ControllerFixture {
    // With the default period of an hour the timer does not tick within a test, so the runs seen
    // are those the test asked for. Only theTimerStartsRuns passes a short period.
    explicit ControllerFixture(std::chrono::milliseconds period = 1h)
        : controller(f.sync(), period, f.db.store().device(), f.db.store().dashboard())
    {
        // Keeps the states in the order of emission, so tests can index them: states[0] is the
        // first one after construction or after the last clear().
        QObject::connect(&controller, &SyncController::stateChanged,
                         [this](const SyncState& state) { states.append(state); });
    }

    // Waits until no run is in flight.
    bool settled() const
    {
        // Both halves are needed. A free engine does not show that the controller has published
        // the outcome, and a status other than syncing is also what the controller has before a
        // run begins.
        return !f.engine->isRunning() && controller.state().status != SyncConnectionStatus::syncing;
    }

    // Declared before the controller, which works on this fixture's engine and stores, so that it
    // is built first and destroyed last.
    EngineFixture f;
    SyncController controller;
    QList<SyncState> states;
};

} // namespace

// Each test builds its own ControllerFixture, so database, simulated ERP and controller state
// start fresh. Most tests configure first and wait for settled(), because configure() starts a run
// of its own that would otherwise mix with the one under test.
class TstSyncController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void nothingHappensBeforeConfiguration();
    void configurationRefreshesAndStartsARun();
    void theSameTerminalAgainChangesNothing();
    void aFailedConfigurationHoldsNoIdentity();
    void aFailedFirstRefreshKeepsTheIdentity();
    void runsAreDroppedWhileTheEngineIsBusy();
    void theModeFollowsSuccessfulRunsOnly();
    void historyDownloadsKeepTheirOwnOutcomes();
    void theSnapshotSurvivesWhenItCannotBeRead();
    void aTechnicalFailureIsWordedForTheScreen();
    void anErpRefusalKeepsTheErpsOwnWords();
    void nothingIsEmittedAfterClosing();
    void theTimerStartsRuns();
};

void TstSyncController::nothingHappensBeforeConfiguration()
{
    ControllerFixture c;
    valtora::test::await(c.controller.synchronize());
    valtora::test::await(c.controller.appResumed());
    valtora::test::await(c.controller.refresh());
    QVERIFY(c.states.isEmpty());
    QCOMPARE(c.controller.state(), SyncState{});
    // A run registers the device with the ERP, so a count of zero shows that none of the three
    // calls got as far as a request.
    QCOMPARE(c.f.wire.count(Method::Post, routes::registerDevice), 0);
}

void TstSyncController::configurationRefreshesAndStartsARun()
{
    ControllerFixture c;
    // Added before configure() so that its first refresh has something to count. The sale makes
    // three pending rows but is uploaded as one unit: the snapshot below says 3, while the run's
    // result says 1.
    c.f.db.sale("INV-1", "s1");

    // Returns without waiting for the end of the run it starts. That is why the number of states
    // has only a lower bound and the final state is checked after settled().
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));

    QVERIFY(c.controller.timerActive());
    QCOMPARE(c.controller.identity(), std::optional<SyncDeviceIdentity>(c.f.identity));
    // The refresh read the queue before the run started.
    QVERIFY(c.states.size() >= 3);
    QCOMPARE(c.states[1].snapshot.pendingRows, std::int64_t{3});
    QCOMPARE(c.states[2].status, SyncConnectionStatus::syncing);
    // The outer parentheses keep the commas inside the braces from being taken as further
    // arguments of the QCOMPARE macro.
    QCOMPARE(c.states[2].progress,
             (std::optional<SyncRunProgress>{{SyncRunPhase::preparing, SyncRunMode::normal, std::nullopt, 0, 0}}));

    VALTORA_WAIT_FOR(c.settled());
    const SyncState& state = c.controller.state();
    QCOMPARE(state.status, SyncConnectionStatus::online);
    QCOMPARE(state.lastResult, (std::optional<SyncRunResult>{{1, 0, 0}}));
    QCOMPARE(state.progress, std::nullopt);
    QCOMPARE(state.failure, std::nullopt);
    // The count went from 3 to 0, so the snapshot was read again after the run and is not the one
    // of the first refresh.
    QCOMPARE(state.snapshot.pendingRows, std::int64_t{0});
    // Every download table has its checkpoint after the first run. Comparing the two counts, not a
    // fixed number, keeps this valid when the set of tables changes.
    QCOMPARE(state.snapshot.checkpointCount, state.snapshot.downloadTableCount);
}

void TstSyncController::theSameTerminalAgainChangesNothing()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    // Taken after settled(), so the states and the registration of the first configuration's run
    // are already included and any later increase comes from the second call.
    const auto emitted = c.states.size();
    const int registrations = c.f.wire.count(Method::Post, routes::registerDevice);

    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    // Gives a run or signal that the second call might have queued the chance to show itself
    // before the counts are compared.
    QCoreApplication::processEvents();

    QCOMPARE(c.states.size(), emitted);
    QVERIFY(!c.f.sync().isRunning());
    QCOMPARE(c.f.wire.count(Method::Post, routes::registerDevice), registrations);
}

void TstSyncController::aFailedConfigurationHoldsNoIdentity()
{
    ControllerFixture c;
    // No identity can be prepared for terminal 999 in this database, so configuration fails before
    // there is anything to hold or to time.
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, 999));

    QCOMPARE(c.controller.state().status, SyncConnectionStatus::failed);
    QVERIFY(c.controller.state().failure && !words(*c.controller.state().failure).isEmpty());
    QCOMPARE(c.controller.identity(), std::nullopt);
    QVERIFY(!c.controller.timerActive());

    const auto emitted = c.states.size();
    // Without an identity the call is dropped silently, just as before any configuration: the
    // failed state stays and no new one is emitted.
    valtora::test::await(c.controller.synchronize());
    QCOMPARE(c.states.size(), emitted);
}

void TstSyncController::aFailedFirstRefreshKeepsTheIdentity()
{
    ControllerFixture c;
    // The identity can be prepared, but the dashboard counts cannot be read.
    c.f.db.exec("ALTER TABLE sync_queue RENAME TO sync_queue_lost");

    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));

    QCOMPARE(c.controller.state().status, SyncConnectionStatus::failed);
    QVERIFY(c.controller.state().failure.has_value());
    QCOMPARE(c.controller.state().progress, std::nullopt);
    // In contrast to a configuration without an identity, the terminal is known here and only the
    // counts failed. Identity and timer therefore stay, and a later tick can start a run.
    QCOMPARE(c.controller.identity(), std::optional<SyncDeviceIdentity>(c.f.identity));
    QVERIFY(c.controller.timerActive());
}

void TstSyncController::runsAreDroppedWhileTheEngineIsBusy()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    // An upload-first action of another subsystem holds the engine.
    HeldSlot payment(c.f, QStringLiteral("payment"));
    QVERIFY(payment.started());
    // Drops the states of configuration, so that whatever is in the list afterwards comes from the
    // three calls below.
    c.states.clear();

    valtora::test::await(c.controller.synchronize());
    valtora::test::await(c.controller.appResumed());
    valtora::test::await(c.controller.backfillDownloads());

    // A dropped call leaves no trace at all: no syncing state, no failure, and no wait for the
    // slot, since the awaits returned while the gate was still closed.
    QVERIFY(c.states.isEmpty());
    payment.release();
}

void TstSyncController::theModeFollowsSuccessfulRunsOnly()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    const auto lastResult = c.controller.state().lastResult;
    // Makes the readiness check refuse the next run, so it fails after the controller has already
    // announced it as syncing.
    c.f.wire.sync().faults().setReady(false);
    c.states.clear();

    valtora::test::await(c.controller.backfillDownloads());

    // While it runs the state shows the previous run's mode and the progress the new one.
    QCOMPARE(c.states.first().status, SyncConnectionStatus::syncing);
    QCOMPARE(c.states.first().mode, SyncRunMode::normal);
    QCOMPARE(c.states.first().progress->mode, SyncRunMode::downloadBackfill);
    QCOMPARE(c.states.first().failure, std::nullopt);
    // A failure keeps the previous mode and result.
    const SyncState& failed = c.controller.state();
    QCOMPARE(failed.status, SyncConnectionStatus::offline);
    QCOMPARE(failed.mode, SyncRunMode::normal);
    QCOMPARE(words(*failed.failure), notReady);
    QCOMPARE(failed.lastResult, lastResult);
    QCOMPARE(failed.progress, std::nullopt);

    c.f.wire.sync().faults().setReady(true);
    // The same call as before, now successful: only at this point does the mode change from normal
    // to downloadBackfill, and the earlier failure is cleared.
    valtora::test::await(c.controller.backfillDownloads());
    QCOMPARE(c.controller.state().status, SyncConnectionStatus::online);
    QCOMPARE(c.controller.state().mode, SyncRunMode::downloadBackfill);
    QCOMPARE(c.controller.state().failure, std::nullopt);
}

void TstSyncController::historyDownloadsKeepTheirOwnOutcomes()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());

    valtora::test::await(c.controller.downloadIbtHistory());
    // An empty result means a download that ran and brought nothing; nullopt, as for the payouts
    // below, means that none has run yet.
    QCOMPARE(c.controller.state().ibtHistoryResult, std::optional<SyncRunResult>(SyncRunResult{}));
    QCOMPARE(c.controller.state().payoutHistoryResult, std::nullopt);

    valtora::test::await(c.controller.downloadPayoutHistory());
    QCOMPARE(c.controller.state().payoutHistoryResult, std::optional<SyncRunResult>(SyncRunResult{}));
    // The payout download must leave the earlier IBT outcome in place, while the mode follows the
    // latest successful run.
    QCOMPARE(c.controller.state().ibtHistoryResult, std::optional<SyncRunResult>(SyncRunResult{}));
    QCOMPARE(c.controller.state().mode, SyncRunMode::payoutHistory);
}

void TstSyncController::theSnapshotSurvivesWhenItCannotBeRead()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    const SyncDashboardSnapshot before = c.controller.state().snapshot;
    // Guards the final comparison: with a count above zero, a snapshot reset to its defaults would
    // differ from this one.
    QVERIFY(before.checkpointCount > 0);
    // Neither the run (its reconcile) nor the snapshot can read the queue any more.
    c.f.db.exec("ALTER TABLE sync_queue RENAME TO sync_queue_lost");

    valtora::test::await(c.controller.synchronize());

    // A failed run reports offline, whereas a failed configuration or first refresh reports
    // failed.
    QCOMPARE(c.controller.state().status, SyncConnectionStatus::offline);
    QVERIFY(c.controller.state().failure.has_value());
    QCOMPARE(c.controller.state().snapshot, before);
}

void TstSyncController::aTechnicalFailureIsWordedForTheScreen()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    // The run's reconcile meets an SQLite failure that names the missing table.
    c.f.db.exec("ALTER TABLE sync_queue RENAME TO sync_queue_lost");

    valtora::test::await(c.controller.synchronize());

    const std::optional<SyncFailure> failure = c.controller.state().failure;
    QVERIFY(failure);
    QCOMPARE(failure->kind, SyncFailure::Kind::other);
    // Checks the wording in two languages, since a translation could let the technical text
    // through even if the English one does not.
    for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::Spanish)}) {
        const QString shown = syncFailureText(*lookupAppLocalizations(language), *failure);
        QVERIFY2(!shown.isEmpty(), qPrintable(language.name()));
        // Compared without regard to case. The failure underneath names the renamed table, so text
        // passed on from SQLite would contain at least one of these.
        for (const char* technical : {"sync_queue", "SQLite", "no such table", "SQL"})
            QVERIFY2(!shown.contains(QLatin1String(technical), Qt::CaseInsensitive),
                     qPrintable(QStringLiteral("the screen would show \"%1\": %2").arg(technical, shown)));
    }
}

void TstSyncController::anErpRefusalKeepsTheErpsOwnWords()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    // Replaces the simulator's own readiness answer for the next request only; the status 409 and
    // the message both have to reach the failure.
    c.f.wire.answerNext(Method::Get, routes::syncReadiness,
                        {{"success", false}, {"message", "Closed for the stock count until 14:00."}}, 409);

    valtora::test::await(c.controller.synchronize());

    QCOMPARE(c.controller.state().status, SyncConnectionStatus::offline);
    QCOMPARE(c.controller.state().failure, SyncFailure::erpRefused(409, "Closed for the stock count until 14:00."));
    // The sentence around it is ours, the ERP's message follows the status unchanged. A technical
    // failure of kind other, by contrast, is not shown with its details.
    QCOMPARE(words(*c.controller.state().failure),
             QStringLiteral("Synchronization API returned HTTP 409: Closed for the stock count until 14:00."));
}

void TstSyncController::nothingIsEmittedAfterClosing()
{
    ControllerFixture c;
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    VALTORA_WAIT_FOR(c.settled());
    // Gives the run an upload to make, which later serves as evidence in the ERP that closing did
    // not stop it.
    c.f.db.sale("INV-1", "s1");
    c.states.clear();

    // Not awaited yet: a QCoro task starts at once and runs to its first suspension, so the first
    // states are already emitted when the call returns and close() falls in the middle of the run.
    auto run = c.controller.synchronize();
    // Syncing, and the preparing progress, before the run's first await.
    const auto beforeClosing = c.states.size();
    QVERIFY(beforeClosing >= 1);
    c.controller.close();
    // Lets the run come to its end after closing; without this wait the unchanged number of states
    // would prove nothing.
    valtora::test::await(std::move(run));

    // The run went on (its upload is in the ERP's ledger), but neither its later progress nor its
    // outcome was emitted.
    QCOMPARE(c.states.size(), beforeClosing);
    QCOMPARE(c.states.last().status, SyncConnectionStatus::syncing);
    QCOMPARE(c.f.wire.sync().uploads().committedDocumentsFor(QStringLiteral("s1-h")).size(), 1);
    QVERIFY(!c.controller.timerActive());
}

void TstSyncController::theTimerStartsRuns()
{
    ControllerFixture c(20ms);
    valtora::test::await(c.controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
    // The run of configure, then runs of later ticks.
    VALTORA_WAIT_FOR(c.f.wire.count(Method::Post, routes::registerDevice) >= 3);
    // Stops further ticks but does not cancel a run under way, so the wait below is needed before
    // the fixture is destroyed beneath it.
    c.controller.close();
    VALTORA_WAIT_FOR(!c.f.sync().isRunning());
}

QTEST_GUILESS_MAIN(TstSyncController)
#include "tst_sync_controller.moc"
