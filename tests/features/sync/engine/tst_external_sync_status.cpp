// The reachability port: online only when the ERP declares the terminal ready and recently
// synchronised, offline for every network or ERP problem, and never held up by a run.

#include "engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/data/api_external_sync_status.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// Returns heap copies made with qstrdup because QTest frees the text of a toString() with
// delete[]; a plain literal here would be freed as well.
char* stateName(ExternalSyncState state)
{
    switch (state) {
    case ExternalSyncState::online:
        return qstrdup("online");
    case ExternalSyncState::offline:
        return qstrdup("offline");
    case ExternalSyncState::notConfigured:
        return qstrdup("notConfigured");
    }
    return qstrdup("?");
}

} // namespace

namespace valtora {
// Stands in the enum's own namespace so that QCOMPARE finds it by argument-dependent lookup and
// prints "offline" instead of a bare value when a comparison fails.
char* toString(ExternalSyncState state)
{
    return stateName(state);
}
} // namespace valtora

// Makes the enum known to the meta-type system, through which addColumn and QFETCH carry the
// expected state. The macro has to stand at global scope.
Q_DECLARE_METATYPE(valtora::ExternalSyncState)

class TstExternalSyncStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false")); }
    void answersFromReadiness_data();
    void answersFromReadiness();
    void aLostAnswerIsOffline();
    void asksAnewEveryTime();
    void doesNotWaitForARunInProgress();
};

void TstExternalSyncStatus::answersFromReadiness_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<ExternalSyncState>("expected");
    // The null lastSuccessfulSyncAt does not matter: the two flags decide, and both must be true.
    QTest::newRow("ready and recently synchronised")
        << QByteArray(R"({"ready":true,"recentSuccessfulSync":true,"lastSuccessfulSyncAt":null})") << 200
        << ExternalSyncState::online;
    QTest::newRow("ready but not recently synchronised")
        << QByteArray(R"({"ready":true,"recentSuccessfulSync":false})") << 200 << ExternalSyncState::offline;
    QTest::newRow("not ready") << QByteArray(R"({"ready":false,"recentSuccessfulSync":true})") << 200
                               << ExternalSyncState::offline;
    // Only a JSON boolean counts as ready; the text "true" is not converted.
    QTest::newRow("ready as the text true")
        << QByteArray(R"({"ready":"true","recentSuccessfulSync":true})") << 200 << ExternalSyncState::offline;
    QTest::newRow("HTTP 503") << QByteArray(R"({"message":"Maintenance."})") << 503 << ExternalSyncState::offline;
    // Valid JSON with a 200 status, but an array, so there is no "ready" member to read.
    QTest::newRow("an answer that is no object") << QByteArray("[true]") << 200 << ExternalSyncState::offline;
    QTest::newRow("an answer that is no JSON") << QByteArray("<html>") << 200 << ExternalSyncState::offline;
}

void TstExternalSyncStatus::answersFromReadiness()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(ExternalSyncState, expected);
    SyncApiWire wire;
    wire.answerNext(Method::Get, routes::syncReadiness, body, status);
    ApiExternalSyncStatus port(*wire.api);
    // The port has to turn bad answers into a state: an exception from currentState() would come
    // out of await() and fail the row.
    QCOMPARE(valtora::test::await(port.currentState()), expected);
}

void TstExternalSyncStatus::aLostAnswerIsOffline()
{
    SyncApiWire wire;
    // The connection closes with no HTTP answer at all, so this covers the transport failure that
    // the data rows, which all carry a status, cannot.
    wire.erp.faults().push(Method::Get, routes::syncReadiness, ErpSimFault::closeWithoutAnswer());
    ApiExternalSyncStatus port(*wire.api);
    QCOMPARE(valtora::test::await(port.currentState()), ExternalSyncState::offline);
}

void TstExternalSyncStatus::asksAnewEveryTime()
{
    SyncApiWire wire;
    ApiExternalSyncStatus port(*wire.api);
    wire.answerNext(Method::Get, routes::syncReadiness, QByteArray(R"({"ready":true,"recentSuccessfulSync":true})"));
    QCOMPARE(valtora::test::await(port.currentState()), ExternalSyncState::online);
    // Queued only after the first answer was used. The flag changes from true to false on the same
    // port object, so a remembered state would show up as online here.
    wire.answerNext(Method::Get, routes::syncReadiness, QByteArray(R"({"ready":true,"recentSuccessfulSync":false})"));
    QCOMPARE(valtora::test::await(port.currentState()), ExternalSyncState::offline);
    QCOMPARE(wire.count(Method::Get, routes::syncReadiness), 2);
}

void TstExternalSyncStatus::doesNotWaitForARunInProgress()
{
    EngineFixture f;
    HeldSlot held(f);
    // The slot has to be taken before the port is asked, otherwise the test would prove nothing
    // about a run in progress.
    QVERIFY(held.started());

    f.wire.answerNext(Method::Get, routes::syncReadiness, QByteArray(R"({"ready":true,"recentSuccessfulSync":true})"));
    ApiExternalSyncStatus port(*f.wire.api);
    QCOMPARE(valtora::test::await(port.currentState()), ExternalSyncState::online);
    // Nobody has opened the gate yet, so a run still in progress shows that the answer did not
    // wait for it.
    QVERIFY2(f.sync().isRunning(), "the answer came only after the run had ended");

    // Lets the suspended action finish while the fixture's engine still exists.
    held.release();
}

QTEST_GUILESS_MAIN(TstExternalSyncStatus)
#include "tst_external_sync_status.moc"
