// Crash safety of uploading: a child process posts sales and uploads them to this process's
// erp-sim in a loop (reconcile, claim, exchange, acknowledgements) and is killed with SIGKILL at
// random points of its work, paced by the sales it reports posted, with faults scripted on the
// wire. After every kill the file must be intact, hold every sale the child reported and every
// sale whole; after a final drain every sale is in the ERP's ledger exactly once and every
// local row is SYNCED.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "features/sync/application/sync_upload_run.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "erp-sim/erp_sim_routes.h"
#include "support/await.h"
#include "upload_run_readers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

#include <random>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::SyncApiWire;
using valtora::test::SyncStoreFixture;

namespace {

QString text(const sqlite::Value& value)
{
    return valtora::test::text(value);
}

// What must hold of the file after any kill; answers the first violation, or "". `sales`
// receives the number of sales stored.
QString verifyAfterKill(const QString& file, qint64& sales)
{
    sqlite::Connection db = test::openAfterKill(file);
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check: %1").arg(text(integrity.front().at(0)));
    const auto partial = db.query(
        "SELECT invoice_no FROM invoice_header h WHERE (SELECT count(*) FROM invoice_detail d WHERE d.invoice_no = "
        "h.invoice_no) <> 2 OR (SELECT count(*) FROM invoice_payment p WHERE p.invoice_no = h.invoice_no) <> 1");
    if (!partial.empty()) return QStringLiteral("sale %1 is not whole").arg(text(partial.front().at(0)));
    const auto stray = db.query("SELECT count(*) FROM sync_queue WHERE status NOT IN ('PENDING', 'SYNCING', 'SYNCED', "
                                "'FAILED', 'CONFLICT')");
    if (stray.front().at(0).integer() != 0) return QStringLiteral("queue rows in an unknown state");
    sales = db.query("SELECT count(*) FROM invoice_header").front().at(0).integer();
    return {};
}

void scriptFault(SyncApiWire& wire, int kind)
{
    switch (kind) {
    case 0:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
        break;
    case 1:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::closeWithoutAnswer());
        break;
    case 2:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(500));
        break;
    case 3:
        wire.erp.sync().faults().rewriteNextAcknowledgements([](const QJsonArray& acks) {
            QJsonArray out = acks;
            if (!acks.isEmpty()) out.append(acks.first());
            return out;
        });
        break;
    default:
        break;
    }
}

} // namespace

class TstSyncUploadCrash : public QObject {
    Q_OBJECT

private slots:
    void killedUploadsStayExactlyOnce();
};

void TstSyncUploadCrash::killedUploadsStayExactlyOnce()
{
    QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false"));
    // A round (a sale, then its upload) takes some tens of milliseconds; most kills land in the
    // upload after the sales waited for.
    test::KillRun run({.minReports = 1, .maxReports = 3, .maxDelay = std::chrono::milliseconds(40)});
    const quint64 seed = run.seed;

    HttpTimeouts timeouts;
    timeouts.connect = std::chrono::seconds(5);
    timeouts.send = std::chrono::seconds(5);
    timeouts.receive = std::chrono::seconds(5);
    SyncApiWire wire(timeouts);
    test::registerFixtureDevice(wire);

    QVERIFY(run.ready());
    const QString file = run.file();
    const QString caFile = run.writeCa(wire.erp.caCertificate().toPem());
    QVERIFY(!caFile.isEmpty());
    {
        SyncStoreFixture template_;
        template_.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    const qint64 clockStart = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    const int kills = run.kills;
    std::uniform_int_distribution<int> faultKind(0, 7);
    for (int kill = 1; kill <= kills; ++kill) {
        for (int f = 0; f < 2; ++f)
            scriptFault(wire, faultKind(run.random));
        // Each child's clock starts 30 days after the last one's: back-off set by an earlier child
        // is always over, and a child runs far fewer than 720 hourly rounds. The parent serves
        // erp-sim meanwhile: the helper's waits run the event loop.
        const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_SYNC_CRASH_CHILD),
                                                     {file, wire.erp.baseUrl().toString(), caFile, wire.accessToken(),
                                                      QString::number(clockStart + qint64(kill) * 30 * 24 * 3600)});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        qint64 sales = 0;
        const QString problem = test::checkAfterKill([&file, &sales] { return verifyAfterKill(file, sales); });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        // A sale the child reported posted is in the file for good.
        QVERIFY2(!killed.lastMark || sales > *killed.lastMark,
                 qPrintable(run.after(kill, QStringLiteral("the child posted sale %1, the file holds %2")
                                                .arg(killed.lastMark.value_or(0))
                                                .arg(sales))));
    }

    // The final drain, as the next start of the terminal would run it, against an ERP that
    // behaves: scripted faults and acknowledgement rewrites that no killed child took are dropped
    // (each would fail one more drain run).
    wire.erp.faults().clear();
    wire.erp.sync().faults().clearAcknowledgementRewrites();
    SyncStoreFixture fixture(file);
    fixture.clock().set(QDateTime::fromSecsSinceEpoch(clockStart + qint64(kills + 1) * 30 * 24 * 3600, Qt::UTC));
    const SyncDeviceIdentity identity = fixture.prepare();
    int runs = 0;
    for (; runs < 50; ++runs) {
        try {
            valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api,
                                                identity, "drain", 100));
        } catch (const std::exception&) {
            // A failed run leaves its batch FAILED for the next one; the drain must still end
            // within the runs allowed.
        }
        fixture.clock().advance(std::chrono::hours(24));
        if (fixture.query("SELECT id FROM sync_queue WHERE status <> 'SYNCED'").empty()) break;
    }
    QVERIFY2(runs < 50, qPrintable(QStringLiteral("seed %1: the queue did not drain").arg(seed)));

    const auto headers = fixture.query("SELECT guid_invoice_header FROM invoice_header");
    qInfo("%zu sales posted across %d kills", headers.size(), kills);
    QVERIFY2(static_cast<int>(headers.size()) >= kills / 2,
             qPrintable(QStringLiteral("seed %1: only %2 sales posted").arg(seed).arg(headers.size())));
    for (const auto& row : headers) {
        const QString guid = text(row.at(0));
        const auto committed = wire.erp.sync().uploads().committedDocumentsFor(guid).size();
        QVERIFY2(committed == 1,
                 qPrintable(QStringLiteral("seed %1: sale %2 committed %3 times").arg(seed).arg(guid).arg(committed)));
    }
    for (const auto& row : fixture.query("SELECT idempotency_key FROM sync_queue")) {
        const auto document = wire.erp.sync().uploads().document(text(row.at(0)));
        QVERIFY2(document && document->commits == 1,
                 qPrintable(QStringLiteral("seed %1: %2 not committed exactly once").arg(seed).arg(text(row.at(0)))));
    }
    for (const char* table : {"invoice_header", "invoice_detail", "invoice_payment"}) {
        const auto open =
            fixture.query(std::string("SELECT count(*) FROM ") + table + " WHERE sync_status <> 'SYNCED'");
        QVERIFY2(open.front().at(0).integer() == 0, qPrintable(QStringLiteral("seed %1: %2 rows of %3 not SYNCED")
                                                                   .arg(seed)
                                                                   .arg(open.front().at(0).integer())
                                                                   .arg(QString::fromLatin1(table))));
    }
    // Documents of this terminal in the ledger: exactly the local sales.
    int ledgerSales = 0;
    for (const auto& document : wire.erp.sync().uploads().documents()) {
        if (document.command == QLatin1String("POST_INVOICE") && document.commits > 0) ++ledgerSales;
    }
    QCOMPARE(ledgerSales, static_cast<int>(headers.size()));
}

QTEST_GUILESS_MAIN(TstSyncUploadCrash)
#include "tst_sync_upload_crash.moc"
