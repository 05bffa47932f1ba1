// The upload phase when one of its own steps fails while a batch is on its way: the real queue
// with the chosen call made to fail, against erp-sim. Whatever fails, the batch on its way is seen
// through to its answer and recorded (acknowledged, or FAILED), nothing goes out after the
// failure, a batch claimed ahead that never went out is put back (or, when even that fails, left
// claimed for the reconcile), the journal shows only batches that went out, and the run fails
// with the first failure's text. A later run then sends every sale, none of them twice.

#include "features/sync/application/sync_upload_run.h"

#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "faulty_upload_queue.h"
#include "upload_run_readers.h"
#include "erp-sim/erp_sim_routes.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::FaultyUploadQueue;
using valtora::test::SyncApiWire;
using valtora::test::SyncStoreFixture;
using Step = valtora::test::FaultyUploadQueue::Step;

namespace {

const QStringList sales{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};

QString failureText(Step step)
{
    return QString::fromStdString(FaultyUploadQueue::failureText(step));
}

// How many requests carried each sale.
std::map<QString, int> salesSent(SyncApiWire& wire)
{
    std::map<QString, int> sent;
    for (const auto& entry : wire.erp.journal().entries(Method::Post, routes::syncUpload)) {
        const auto body = nlohmann::ordered_json::parse(entry.body.toStdString());
        for (const auto& operation : body.at("operations"))
            ++sent[QString::fromStdString(operation.at("recordGuid").get<std::string>())];
    }
    return sent;
}

// The times the ERP committed the sale, over every key it was sent under.
int commitsOf(SyncApiWire& wire, const QString& sale)
{
    int commits = 0;
    for (const auto& document : wire.sync().uploads().documents()) {
        if (document.recordGuid == sale + QStringLiteral("-h")) commits += document.commits;
    }
    return commits;
}

} // namespace

class TstSyncUploadFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(
            QStringLiteral("valtora_pos.api.warning=false\nvaltora_pos.sync.upload.warning=false"));
    }
    void aFailingStepStopsTheRunAndLosesNothing_data();
    void aFailingStepStopsTheRunAndLosesNothing();
};

void TstSyncUploadFailures::aFailingStepStopsTheRunAndLosesNothing_data()
{
    // Three sales go one per batch: s1 first, s2 chosen and claimed ahead while s1 travels, s3
    // while s2 travels.
    QTest::addColumn<Step>("failing");
    QTest::addColumn<int>("occurrence");
    // What the ERP answers s1 (SYNCED, CONFLICT, or HTTP 503 for the whole request), and whether
    // the answer to s2 is a 503.
    QTest::addColumn<QString>("firstAnswer");
    QTest::addColumn<bool>("secondRefused");
    // The till edits s3 while s1 travels: the claim made ahead of s2 no longer stands as it was.
    QTest::addColumn<bool>("editWhileTravelling");
    QTest::addColumn<QString>("failure");
    // The queue items of s1, s2 and s3 after the run.
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("journal");

    const QString uploading = QStringLiteral("STARTED Uploading 1 queued operations.");
    const QString acknowledged = QStringLiteral("SUCCESS 1 operations acknowledged.");
    const QString refused = QStringLiteral("Synchronization API returned HTTP 503: Scripted failure with status 503.");
    const auto statuses = [](const char* s1, const char* s2, const char* s3) {
        return QStringList{QString::fromLatin1(s1), QString::fromLatin1(s2), QString::fromLatin1(s3)};
    };

    QTest::newRow("applying the first answer, while the second batch travels")
        << Step::acknowledge << 1 << QStringLiteral("synced") << false << false << failureText(Step::acknowledge)
        << statuses("FAILED", "SYNCED", "PENDING")
        << QStringList{uploading, QStringLiteral("FAILED ") + failureText(Step::acknowledge), uploading,
                       acknowledged};
    QTest::newRow("applying the first answer, the second batch then refused")
        << Step::acknowledge << 1 << QStringLiteral("synced") << true << false << failureText(Step::acknowledge)
        << statuses("FAILED", "FAILED", "PENDING")
        << QStringList{uploading, QStringLiteral("FAILED ") + failureText(Step::acknowledge), uploading,
                       QStringLiteral("FAILED ") + refused};
    QTest::newRow("claiming the second batch ahead")
        << Step::claimAhead << 1 << QStringLiteral("synced") << false << false << failureText(Step::claimAhead)
        << statuses("SYNCED", "PENDING", "PENDING") << QStringList{uploading, acknowledged};
    QTest::newRow("claiming the second batch ahead, the first then refused")
        << Step::claimAhead << 1 << QStringLiteral("refused") << false << false << failureText(Step::claimAhead)
        << statuses("FAILED", "PENDING", "PENDING") << QStringList{uploading, QStringLiteral("FAILED ") + refused};
    QTest::newRow("checking the claim made ahead")
        << Step::checkClaimAhead << 1 << QStringLiteral("synced") << false << false
        << failureText(Step::checkClaimAhead) << statuses("SYNCED", "PENDING", "PENDING")
        << QStringList{uploading, acknowledged};
    QTest::newRow("putting the second batch back after a conflict")
        << Step::releaseClaimAhead << 1 << QStringLiteral("conflict") << false << false
        << failureText(Step::releaseClaimAhead) << statuses("CONFLICT", "SYNCING", "PENDING")
        << QStringList{uploading, acknowledged};
    QTest::newRow("putting the second batch back after a refusal")
        << Step::releaseClaimAhead << 1 << QStringLiteral("refused") << false << false << refused
        << statuses("FAILED", "SYNCING", "PENDING") << QStringList{uploading, QStringLiteral("FAILED ") + refused};
    QTest::newRow("putting back the second batch the till touched")
        << Step::releaseClaimAhead << 1 << QStringLiteral("synced") << false << true
        << failureText(Step::releaseClaimAhead) << statuses("SYNCED", "SYNCING", "PENDING")
        << QStringList{uploading, acknowledged};
    QTest::newRow("choosing the second batch while the first travels")
        << Step::select << 2 << QStringLiteral("synced") << false << false << failureText(Step::select)
        << statuses("SYNCED", "PENDING", "PENDING") << QStringList{uploading, acknowledged};
    QTest::newRow("choosing the second batch, the first then refused")
        << Step::select << 2 << QStringLiteral("refused") << false << false << failureText(Step::select)
        << statuses("FAILED", "PENDING", "PENDING") << QStringList{uploading, QStringLiteral("FAILED ") + refused};
    QTest::newRow("choosing the third batch while the second travels")
        << Step::select << 3 << QStringLiteral("synced") << false << false << failureText(Step::select)
        << statuses("SYNCED", "SYNCED", "PENDING") << QStringList{uploading, acknowledged, uploading, acknowledged};
}

void TstSyncUploadFailures::aFailingStepStopsTheRunAndLosesNothing()
{
    QFETCH(Step, failing);
    QFETCH(int, occurrence);
    QFETCH(QString, firstAnswer);
    QFETCH(bool, secondRefused);
    QFETCH(bool, editWhileTravelling);
    QFETCH(QString, failure);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, journal);

    SyncApiWire wire;
    valtora::test::registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.queueSales({{"INV-1", "s1"}, {"INV-2", "s2"}, {"INV-3", "s3"}});
    std::map<QString, QStringList> before;
    for (const auto& sale : sales)
        before[sale] = valtora::test::claimState(fixture, sale.toStdString());

    if (firstAnswer == QLatin1String("refused")) {
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(503));
    } else if (firstAnswer == QLatin1String("conflict")) {
        wire.sync().faults().pushVerdict(QStringLiteral("s1-h"), ErpSimSyncVerdict::conflict(QStringLiteral("Held.")));
    } else if (editWhileTravelling || secondRefused) {
        // Held back, so that the edit lands while s1 is on its way and s2 is claimed ahead.
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::delayBy(std::chrono::milliseconds(300)));
    }
    if (secondRefused) wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(503));

    FaultyUploadQueue faulty(fixture.store().uploadQueue(), failing, occurrence);
    bool edited = false;
    QString failed = QStringLiteral("<no failure>");
    try {
        valtora::test::await(uploadDueBatches(faulty, fixture.store().journal(), *wire.api, identity, "run-1", 1,
                                              [&](int, int) {
                                                  if (!editWhileTravelling || edited) return;
                                                  QTimer::singleShot(0, [&] {
                                                      fixture.edit("invoice_detail", "s3-l1", {{"quantity", 3}});
                                                  });
                                                  edited = true;
                                              }));
    } catch (const std::exception& e) {
        failed = QString::fromUtf8(e.what());
    }

    QCOMPARE(failed, failure);
    QVERIFY(faulty.calls(failing) >= occurrence);
    QCOMPARE(valtora::test::queueStatuses(fixture), queue);
    QCOMPARE(valtora::test::runJournal(fixture, "run-1"), journal);
    // A request per "Uploading" row, each sale in one of them at most.
    const auto sent = salesSent(wire);
    QCOMPARE(wire.count(Method::Post, routes::syncUpload), static_cast<int>(journal.filter(QStringLiteral("STARTED")).size()));
    for (const auto& [sale, requests] : sent)
        QVERIFY2(requests == 1, qPrintable(sale + QStringLiteral(" went out more than once")));
    // A sale that did not go out shows no attempt: its claim, if it was claimed ahead, went back.
    for (int i = 0; i < sales.size(); ++i) {
        if (queue[i] != QLatin1String("PENDING") || (editWhileTravelling && sales[i] == QLatin1String("s3")))
            continue;
        QVERIFY2(!sent.contains(sales[i]), qPrintable(sales[i]));
        QCOMPARE(valtora::test::claimState(fixture, sales[i].toStdString()), before[sales[i]]);
    }

    // Once the back-off and the claims left behind have expired, the next run sends what is left;
    // the ERP commits every sale once (a sale it answered CONFLICT, never).
    fixture.clock().advance(std::chrono::hours(24));
    valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-2", 1));
    for (int i = 0; i < sales.size(); ++i) {
        const bool conflicted = i == 0 && firstAnswer == QLatin1String("conflict");
        QCOMPARE(QString::fromStdString(fixture.status("invoice_header", sales[i].toStdString() + "-h")),
                 conflicted ? QStringLiteral("CONFLICT") : QStringLiteral("SYNCED"));
        QVERIFY2(commitsOf(wire, sales[i]) == (conflicted ? 0 : 1),
                 qPrintable(sales[i] + QStringLiteral(" committed ") + QString::number(commitsOf(wire, sales[i])) +
                            QStringLiteral(" times")));
    }
}

QTEST_GUILESS_MAIN(TstSyncUploadFailures)
#include "tst_sync_upload_failures.moc"
