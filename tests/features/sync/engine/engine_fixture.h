#pragma once

// The real engine on a registered terminal's operational database, talking to erp-sim over
// loopback TLS, with the helpers the engine, controller and status tests share: a gate that holds
// an action (and with it the engine's run slot) open until the test opens it, the run journal as
// text, canned ERP answers and the failure text of a task.

#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_engine_till_sync.h"
#include "support/await.h"
#include "support/held_answer_gate.h"

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace valtora::test {

using Gate = test::HeldAnswerGate;

// An action for afterSynchronized: notes "<name> started", waits for the gate, notes "<name>
// ended" and answers the value.
QCoro::Task<int> gatedAction(Gate* gate, QStringList* log, QString name, int value);
// An action that only notes "<name> ran" and whether the engine held its slot meanwhile.
QCoro::Task<int> notingAction(SyncEngine* engine, QStringList* log, QString name, int value);

class EngineFixture {
public:
    explicit EngineFixture(int batchSize = syncUploadBatchSize);

    SyncApiWire wire;
    SyncStoreFixture db;
    SyncDeviceIdentity identity;
    std::unique_ptr<SyncEngine> engine;
    // The engine as the rest of the till reaches it, over the store's device registry.
    std::unique_ptr<SyncEngineTillSync> port;

    SyncEngine& sync() { return *engine; }
    TillSync& tillSync() { return *port; }

    // Run entries of the journal (no per-row entries), oldest first:
    // "<DIRECTION> <STATUS> [<table>] <message>".
    QStringList runJournal();
    // The requests to GET /api/v1/sync/changes, as their table names in order.
    QStringList changeRequests();
    QStringList queueStatuses();
    void answerNextChanges(const nlohmann::ordered_json& page);
    void answerNextSummary(const nlohmann::ordered_json& cursors);
};

// The engine's run slot held by a gated upload-first action: started() waits until the action runs
// (the slot is taken), release() opens the gate and answers the action's value. Its log holds the
// action's "<name> started" and "<name> ended". Not movable: the action points at its gate and log.
class HeldSlot {
public:
    explicit HeldSlot(EngineFixture& fixture, QString name = QStringLiteral("held"), int value = 1);
    HeldSlot(const HeldSlot&) = delete;
    HeldSlot& operator=(const HeldSlot&) = delete;

    [[nodiscard]] bool started();
    int release();

    Gate gate;
    QStringList log;

private:
    QString name_;
    int value_;
    QCoro::Task<int> task_;
};

// Spins the event loop until the condition holds; fails the test after a generous limit.
#define VALTORA_WAIT_FOR(condition) QTRY_VERIFY_WITH_TIMEOUT(condition, 30000)

inline QString qs(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The failure text of a finished task, or "<no failure>".
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        valtora::test::await(std::move(task));
    } catch (const std::exception& e) {
        return qs(e);
    }
    return QStringLiteral("<no failure>");
}

} // namespace valtora::test
