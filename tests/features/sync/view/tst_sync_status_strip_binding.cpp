// The strip on a real controller, engine and database against erp-sim: it shows every state the
// controller emits, and its run button starts a normal run (dropped while unconfigured).

#include "../engine/engine_fixture.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_screen_status.h"
#include "features/sync/view/sync_status_strip.h"
#include "features/sync/view/sync_status_strip_binding.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;

class TestSyncStatusStripBinding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    void stripShowsTheControllersStatesAndStartsRuns()
    {
        EngineFixture f;
        // A period no test reaches: runs start only from configure and the button.
        SyncController controller(f.sync(), 1h, f.db.store().device(), f.db.store().dashboard());
        SyncStatusStrip strip;
        strip.show();
        bindSyncStatusStrip(strip, controller);
        QCOMPARE(strip.state(), controller.state());

        // Connected after the binding, so the strip has had each state by the time this sees it.
        QList<SyncConnectionStatus> statuses;
        int differing = 0;
        connect(&controller, &SyncController::stateChanged, &strip, [&](const SyncState& state) {
            statuses.append(state.status);
            if (!(strip.state() == state)) ++differing;
        });
        auto* runNow = strip.findChild<QToolButton*>(QStringLiteral("sync_status_run_now"));

        // Unconfigured, the controller drops the request: nothing is emitted.
        QTest::mouseClick(runNow, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(statuses.isEmpty());

        await(controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
        VALTORA_WAIT_FOR(!f.sync().isRunning() && statuses.contains(SyncConnectionStatus::online));
        QCOMPARE(strip.state().status, SyncConnectionStatus::online);
        QVERIFY(runNow->isEnabled());

        statuses.clear();
        QTest::mouseClick(runNow, Qt::LeftButton);
        VALTORA_WAIT_FOR(!f.sync().isRunning() && statuses.contains(SyncConnectionStatus::online));
        QCOMPARE(statuses.first(), SyncConnectionStatus::syncing);
        QCOMPARE(strip.state(), controller.state());
        QCOMPARE(differing, 0);
    }

    // What a money screen shows for each status of the strip: online exactly when the strip says
    // online; a run under way shows what the run before it left.
    void theScreenStateOfEachStripStatus_data()
    {
        QTest::addColumn<SyncConnectionStatus>("status");
        QTest::addColumn<SyncConnectionStatus>("lastEnded");
        QTest::addColumn<ExternalSyncState>("screen");
        using S = SyncConnectionStatus;
        const auto on = ExternalSyncState::online;
        const auto off = ExternalSyncState::offline;
        QTest::newRow("online") << S::online << S::online << on;
        QTest::newRow("offline") << S::offline << S::online << off;
        QTest::newRow("failed") << S::failed << S::online << off;
        QTest::newRow("not configured") << S::disabled << S::disabled << off;
        QTest::newRow("ready, before the first run") << S::idle << S::idle << off;
        QTest::newRow("syncing after an online run") << S::syncing << S::online << on;
        QTest::newRow("syncing after an offline run") << S::syncing << S::offline << off;
    }

    void theScreenStateOfEachStripStatus()
    {
        QFETCH(SyncConnectionStatus, status);
        QFETCH(SyncConnectionStatus, lastEnded);
        QFETCH(ExternalSyncState, screen);
        QCOMPARE(screenSyncState(status, lastEnded), screen);
    }

    // The screens' status read from the controller the strip is bound to agrees with the strip at
    // every state it shows: before the first run, online, during a run and offline.
    void theScreensAndTheStripNeverDisagree()
    {
        EngineFixture f;
        SyncController controller(f.sync(), 1h, f.db.store().device(), f.db.store().dashboard());
        SyncStatusStrip strip;
        bindSyncStatusStrip(strip, controller);
        SyncControllerScreenStatus screen(controller);
        const auto agrees = [&](ExternalSyncState shown) {
            const SyncConnectionStatus status = strip.state().status;
            return status == SyncConnectionStatus::syncing || (shown == ExternalSyncState::online) ==
                                                                  (status == SyncConnectionStatus::online);
        };
        QCOMPARE(await(screen.currentState()), ExternalSyncState::offline);
        QList<ExternalSyncState> duringRuns;
        int disagreements = 0;
        connect(&controller, &SyncController::stateChanged, &strip, [&](const SyncState&) {
            const ExternalSyncState shown = await(screen.currentState());
            if (strip.state().status == SyncConnectionStatus::syncing) duringRuns.append(shown);
            if (!agrees(shown)) ++disagreements;
        });

        await(controller.configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
        VALTORA_WAIT_FOR(!f.sync().isRunning() && controller.state().status == SyncConnectionStatus::online);
        QCOMPARE(await(screen.currentState()), ExternalSyncState::online);

        duringRuns.clear();
        f.wire.sync().faults().setReady(false);
        await(controller.synchronize(SyncRunMode::normal));
        QCOMPARE(controller.state().status, SyncConnectionStatus::offline);
        QCOMPARE(await(screen.currentState()), ExternalSyncState::offline);
        QVERIFY(!duringRuns.isEmpty());
        QVERIFY2(!duringRuns.contains(ExternalSyncState::offline), "a run under way showed offline after an online one");
        QCOMPARE(disagreements, 0);
    }

    // Either side may go first; nothing reaches a destroyed strip or controller.
    void eitherSideMayGoFirst()
    {
        EngineFixture f;
        auto controller =
            std::make_unique<SyncController>(f.sync(), 1h, f.db.store().device(), f.db.store().dashboard());
        auto strip = std::make_unique<SyncStatusStrip>();
        bindSyncStatusStrip(*strip, *controller);
        controller.reset();
        emit strip->runNowRequested();

        auto second = std::make_unique<SyncController>(f.sync(), 1h, f.db.store().device(), f.db.store().dashboard());
        bindSyncStatusStrip(*strip, *second);
        strip.reset();
        await(second->configure(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));
        VALTORA_WAIT_FOR(!f.sync().isRunning() && second->state().status != SyncConnectionStatus::syncing);
    }
};

QTEST_MAIN(TestSyncStatusStripBinding)
#include "tst_sync_status_strip_binding.moc"
