/*
 * Puts a sync engine on a prepared test database and a simulated ERP, and gives tests the means to
 * stall it and to read what it did. EngineFixture hands the database's stores and one API object
 * to the engine. A HeldSlot starts an action through that engine and keeps it suspended on a gate
 * until release(). Journal, queue and request history come back as string lists that a test can
 * compare whole.
 */
#include "engine_fixture.h"
#include "erp-sim/erp_sim_routes.h"

#include <QTest>

namespace valtora::test {

QCoro::Task<int> gatedAction(Gate* gate, QStringList* log, QString name, int value)
{
    log->append(name + QStringLiteral(" started"));
    // Waits for the signal itself, so the opening has to come after this point. The "started" note
    // is written just before, with no return to the event loop between, so whoever has seen it can
    // open the gate.
    co_await qCoro(gate, &Gate::opened);
    log->append(name + QStringLiteral(" ended"));
    co_return value;
}

QCoro::Task<int> notingAction(SyncEngine* engine, QStringList* log, QString name, int value)
{
    log->append(name + (engine->isRunning() ? QStringLiteral(" ran holding the slot")
                                            : QStringLiteral(" ran without the slot")));
    co_return value;
}

// Members are initialised in declaration order with task_ last, so gate, log, name_ and value_
// already exist if the action starts during this call.
HeldSlot::HeldSlot(EngineFixture& fixture, QString name, int value)
    : name_(std::move(name)), value_(value), task_(fixture.sync().afterSynchronized(fixture.identity, [this] {
          return gatedAction(&gate, &log, name_, value_);
      }))
{
}

bool HeldSlot::started()
{
    return QTest::qWaitFor([this] { return log.contains(name_ + QStringLiteral(" started")); }, 30000);
}

int HeldSlot::release()
{
    gate.open();
    // Moves the task out, so release() works once per slot.
    return valtora::test::await(std::move(task_));
}

EngineFixture::EngineFixture(int batchSize)
{
    identity = db.prepare();
    auto& sync = db.store();
    engine = std::make_unique<SyncEngine>(SyncEngineStores{sync.device(), sync.journal(), sync.uploadQueue(),
                                                           sync.inbound(), sync.customers(), sync.terminalSetup(),
                                                            sync.history()},
                                          *wire.api, *wire.api, batchSize);
    port = std::make_unique<SyncEngineTillSync>(*engine, sync.device());
}

QStringList EngineFixture::runJournal()
{
    QStringList entries;
    for (const auto& row : db.query("SELECT direction, status, table_name, message FROM sync_log "
                                    "WHERE record_guid IS NULL ORDER BY id")) {
        QString entry = text(row["direction"]) + QLatin1Char(' ') + text(row["status"]) + QLatin1Char(' ');
        // A null table_name drops the bracket part, leaving "<DIRECTION> <STATUS> <message>".
        if (!row["table_name"].isNull()) entry += QLatin1Char('[') + text(row["table_name"]) + QStringLiteral("] ");
        entries.append(entry + text(row["message"]));
    }
    return entries;
}

QStringList EngineFixture::changeRequests()
{
    QStringList tables;
    for (const auto& entry : wire.erp.journal().entries(erpsim::Method::Get, erpsim::routes::syncChanges))
        tables.append(SyncApiWire::query(entry).queryItemValue(QStringLiteral("table")));
    return tables;
}

QStringList EngineFixture::queueStatuses()
{
    QStringList statuses;
    for (const auto& row : db.query("SELECT status FROM sync_queue ORDER BY id"))
        statuses.append(text(row["status"]));
    return statuses;
}

void EngineFixture::answerNextChanges(const nlohmann::ordered_json& page)
{
    wire.answerNext(erpsim::Method::Get, erpsim::routes::syncChanges, page);
}

void EngineFixture::answerNextSummary(const nlohmann::ordered_json& cursors)
{
    wire.answerNext(erpsim::Method::Get, erpsim::routes::syncSummary, nlohmann::ordered_json{{"cursors", cursors}});
}

} // namespace valtora::test
