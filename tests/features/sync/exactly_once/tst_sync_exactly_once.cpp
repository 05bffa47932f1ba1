// Every posted document reaches the ERP exactly once, whatever the wire does to the exchanges:
// answers lost after the ERP committed, 500 answers after the commit, refused and reset
// connections, duplicated, dropped and renamed acknowledgements. Each seed posts a few sales into
// a fresh terminal database (the template's pages restored into the one open database) with a new
// store on it, and repeats upload runs (moving the clock past the back-off) until the queue is
// drained. A failing seed is printed; VALTORA_SYNC_SEED=<n> replays just that seed and
// VALTORA_SYNC_SEEDS=<count> changes how many run.
//
// The seed also scripts what the ERP decides on each document. A FAILED acknowledgement means the
// ERP wrote nothing and remembers nothing: the terminal retries the item under the same key and,
// once the ERP accepts it, the document is in the ledger exactly once and its rows are SYNCED. A
// CONFLICT is final: the ERP keeps its answer under the key but posted nothing, the queue item and
// the document's rows stay CONFLICT, and no later run sends it again.

#include "features/sync/application/sync_upload_run.h"

#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "upload_run_readers.h"
#include "erp-sim/erp_sim_routes.h"
#include "support/await.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::SyncApiWire;
using valtora::test::SyncStoreFixture;

namespace {

constexpr int maxRuns = 40;

enum class Fault {
    none,
    answerLostAfterCommit,
    serverErrorAfterCommit,
    serverErrorBeforeCommit,
    connectionReset,
    duplicateAcknowledgement,
    droppedAcknowledgement,
    renamedAcknowledgement,
    count
};

const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::none:
        return "none";
    case Fault::answerLostAfterCommit:
        return "answer lost after commit";
    case Fault::serverErrorAfterCommit:
        return "500 after commit";
    case Fault::serverErrorBeforeCommit:
        return "500 before commit";
    case Fault::connectionReset:
        return "connection reset";
    case Fault::duplicateAcknowledgement:
        return "duplicate acknowledgement";
    case Fault::droppedAcknowledgement:
        return "dropped acknowledgement";
    case Fault::renamedAcknowledgement:
        return "renamed acknowledgement";
    case Fault::count:
        break;
    }
    return "?";
}

void script(SyncApiWire& wire, Fault fault)
{
    auto& sync = wire.erp.sync();
    switch (fault) {
    case Fault::none:
        break;
    case Fault::answerLostAfterCommit:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
        break;
    case Fault::serverErrorAfterCommit:
        sync.faults().rewriteNextAcknowledgements([](const QJsonArray&) -> QJsonArray {
            throw ErpSimSyncRefusal(500, QStringLiteral("The ERP failed after posting."));
        });
        break;
    case Fault::serverErrorBeforeCommit:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(500));
        break;
    case Fault::connectionReset:
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::closeWithoutAnswer());
        break;
    case Fault::duplicateAcknowledgement:
        sync.faults().rewriteNextAcknowledgements([](const QJsonArray& acks) {
            QJsonArray out = acks;
            if (!acks.isEmpty()) out.append(acks.first());
            return out;
        });
        break;
    case Fault::droppedAcknowledgement:
        sync.faults().rewriteNextAcknowledgements([](const QJsonArray& acks) {
            QJsonArray out = acks;
            if (!out.isEmpty()) out.removeLast();
            return out;
        });
        break;
    case Fault::renamedAcknowledgement:
        sync.faults().rewriteNextAcknowledgements([](const QJsonArray& acks) {
            QJsonArray out = acks;
            if (!out.isEmpty()) {
                QJsonObject first = out.first().toObject();
                first.insert(QStringLiteral("idempotencyKey"), QStringLiteral("not-in-this-batch"));
                out.replace(0, first);
            }
            return out;
        });
        break;
    case Fault::count:
        break;
    }
}

QString status(const sqlite::Row& row, const char* column)
{
    return valtora::test::text(row[column]);
}

// What the ERP decides on one document's new commands, in order, before it takes one as it comes:
// refusals (FAILED), then at most one CONFLICT, which ends it.
struct ErpDecisions {
    int failures = 0;
    bool conflict = false;

    QString describe() const
    {
        QStringList parts;
        for (int i = 0; i < failures; ++i)
            parts << QStringLiteral("FAILED");
        parts << (conflict ? QStringLiteral("CONFLICT") : QStringLiteral("SYNCED"));
        return parts.join(QStringLiteral(" then "));
    }
};

// One sale of a seed.
struct SeedDocument {
    std::string invoiceNo;
    std::string headerGuid;
    ErpDecisions decisions;
};

} // namespace

class TstSyncExactlyOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyDocumentOnceDespiteFaults();
    void cleanupTestCase();

private:
    // Empty when the seed held; otherwise what went wrong.
    QString runSeed(std::uint32_t seed);

    std::unique_ptr<SyncApiWire> wire_;
    QTemporaryDir folder_;
    // The template (a new fixture's database) and the database every seed starts from a copy of.
    sqlite::Connection template_;
    std::unique_ptr<OperationalDatabase> database_;
};

namespace {

// Every page of the source into the target (which then reads as the source does, in its own
// journal mode); empty when that worked, otherwise why not.
QString restorePages(sqlite::Connection& target, sqlite::Connection& source)
{
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup) return QString::fromUtf8(sqlite3_errmsg(target.handle()));
    int rc = SQLITE_OK;
    // The WAL checkpointer's connection may hold the file for a moment.
    for (int attempt = 0; attempt < 5000; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(1);
    }
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

void TstSyncExactlyOnce::initTestCase()
{
    QVERIFY(folder_.isValid());
    const QString templateFile = folder_.filePath(QStringLiteral("template.sqlite3"));
    const QString seedFile = folder_.filePath(QStringLiteral("seed.sqlite3"));
    {
        SyncStoreFixture fresh;
        fresh.exec("VACUUM INTO '" + templateFile.toStdString() + "'");
    }
    QVERIFY(QFile::copy(templateFile, seedFile));
    // The schema and reference rows are made and checked once per test run: opened (and checked)
    // once, the database takes the template's pages again before each seed.
    template_ = sqlite::Connection::open(templateFile.toStdString(), sqlite::OpenFlag::readOnly);
    database_ = OperationalDatabaseFactory(seedFile).open();
    // Lost answers are expected here by the hundred.
    QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false"));
    HttpTimeouts timeouts;
    timeouts.connect = std::chrono::seconds(5);
    timeouts.send = std::chrono::seconds(5);
    timeouts.receive = std::chrono::seconds(5);
    wire_ = std::make_unique<SyncApiWire>(timeouts);
    test::registerFixtureDevice(*wire_);
}

void TstSyncExactlyOnce::cleanupTestCase()
{
    database_.reset();
    template_.close();
    // The client's network thread and its TLS state end here, well before the leak check at exit.
    wire_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString TstSyncExactlyOnce::runSeed(std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    // The template's pages, and a new store on them.
    if (const QString failure = restorePages(database_->connection(), template_); !failure.isEmpty())
        return QStringLiteral("the template could not be restored: ") + failure;
    SyncStoreFixture fixture(*database_);
    // Durability across power loss is not what this test is about (the crash test covers kills);
    // without the syncs a thousand seeds take seconds rather than minutes.
    fixture.exec("PRAGMA synchronous = OFF");
    const SyncDeviceIdentity identity = fixture.prepare();
    wire_->erp.faults().clear();

    // Numbers and GUIDs carry the seed: the ERP's ledger is shared by all seeds.
    const std::string tag = "s" + std::to_string(seed);
    std::vector<SeedDocument> documents;
    const int documentCount = pick(1, 5);
    for (int d = 0; d < documentCount; ++d) {
        const std::string invoiceNo = "INV-" + tag + "-" + std::to_string(d);
        const std::string prefix = tag + "-" + std::to_string(d);
        fixture.sale(invoiceNo, prefix);
        if (pick(0, 1) == 1) fixture.invoiceLine(invoiceNo, invoiceNo + "-2", prefix + "-l2");
        if (pick(0, 1) == 1) fixture.invoicePayment(invoiceNo, invoiceNo + "-P2", prefix + "-p2");
        // Most documents the ERP takes at once; some it refuses once or twice first; a few it
        // answers with a conflict, at once or after a refusal.
        ErpDecisions decisions;
        switch (pick(0, 9)) {
        case 6:
        case 7:
            decisions.failures = pick(1, 2);
            break;
        case 8:
            decisions.conflict = true;
            break;
        case 9:
            decisions.failures = 1;
            decisions.conflict = true;
            break;
        default:
            break;
        }
        const QString guid = QString::fromStdString(prefix + "-h");
        for (int f = 0; f < decisions.failures; ++f)
            wire_->erp.sync().faults().pushVerdict(
                guid, ErpSimSyncVerdict::failed(QStringLiteral("Stock is being counted.")));
        if (decisions.conflict)
            wire_->erp.sync().faults().pushVerdict(
                guid, ErpSimSyncVerdict::conflict(QStringLiteral("Held by the head office.")));
        documents.push_back({invoiceNo, prefix + "-h", decisions});
    }
    const auto decisionsFor = [&documents](const QString& guid) -> const SeedDocument* {
        for (const auto& document : documents) {
            if (QString::fromStdString(document.headerGuid) == guid) return &document;
        }
        return nullptr;
    };
    const int batchSize = pick(1, 3);

    QStringList history;
    int runs = 0;
    for (; runs < maxRuns; ++runs) {
        // Drained: every item decided for good, SYNCED or CONFLICT.
        const auto open = fixture.query("SELECT id FROM sync_queue WHERE status NOT IN ('SYNCED', 'CONFLICT')");
        const auto decided = fixture.query("SELECT id FROM sync_queue WHERE status IN ('SYNCED', 'CONFLICT')");
        if (open.empty() && !decided.empty()) break;
        const Fault fault =
            pick(0, 1) == 0 ? Fault::none : static_cast<Fault>(pick(1, static_cast<int>(Fault::count) - 1));
        script(*wire_, fault);
        QString outcome = QStringLiteral("ok");
        try {
            valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire_->api,
                                                identity, "run-" + std::to_string(runs), batchSize));
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        }
        history.append(QStringLiteral("%1 -> %2").arg(QString::fromLatin1(faultName(fault)), outcome));
        // Past any back-off instead of waiting for it.
        fixture.clock().advance(std::chrono::hours(24));
    }

    QStringList problems;
    if (runs == maxRuns) problems.append(QStringLiteral("queue not drained after %1 runs").arg(maxRuns));
    for (const auto& row : fixture.query("SELECT idempotency_key, status, record_guid FROM sync_queue")) {
        const QString key = status(row, "idempotency_key");
        const SeedDocument* seeded = decisionsFor(status(row, "record_guid"));
        const bool conflict = seeded && seeded->decisions.conflict;
        const QString expected = conflict ? QStringLiteral("CONFLICT") : QStringLiteral("SYNCED");
        if (status(row, "status") != expected)
            problems.append(QStringLiteral("queue item %1 is %2, the ERP's decisions (%3) make it %4")
                                .arg(key, status(row, "status"),
                                     seeded ? seeded->decisions.describe() : QStringLiteral("SYNCED"), expected));
        const auto document = wire_->erp.sync().uploads().document(key);
        if (!document) {
            problems.append(QStringLiteral("ERP never decided %1").arg(key));
        } else if (conflict) {
            // The ERP remembers its conflict answer under the key, with nothing posted.
            if (document->commits != 0)
                problems.append(
                    QStringLiteral("%1 met a conflict but was committed %2 times").arg(key).arg(document->commits));
            const QString answered = document->acknowledgement.value(QStringLiteral("status")).toString();
            if (answered != QLatin1String("CONFLICT"))
                problems.append(QStringLiteral("%1 met a conflict but the ledger answers %2").arg(key, answered));
        } else if (document->commits != 1) {
            problems.append(QStringLiteral("%1 committed %2 times").arg(key).arg(document->commits));
        }
    }
    for (const auto& document : documents) {
        const QString guid = QString::fromStdString(document.headerGuid);
        const auto committed = wire_->erp.sync().uploads().committedDocumentsFor(guid).size();
        const qsizetype expected = document.decisions.conflict ? 0 : 1;
        if (committed != expected)
            problems.append(QStringLiteral("invoice %1 (ERP decisions: %2) posted %3 times in the ledger")
                                .arg(guid, document.decisions.describe())
                                .arg(committed));
    }
    for (const char* table : {"invoice_header", "invoice_detail", "invoice_payment"}) {
        for (const auto& row : fixture.query(std::string("SELECT invoice_no, sync_status FROM ") + table)) {
            bool conflict = false;
            for (const auto& document : documents) {
                if (QString::fromStdString(document.invoiceNo) == status(row, "invoice_no"))
                    conflict = document.decisions.conflict;
            }
            const QString expected = conflict ? QStringLiteral("CONFLICT") : QStringLiteral("SYNCED");
            if (status(row, "sync_status") != expected)
                problems.append(QStringLiteral("a %1 row of %2 is %3, not %4")
                                    .arg(QString::fromLatin1(table), status(row, "invoice_no"),
                                         status(row, "sync_status"), expected));
        }
    }
    if (qEnvironmentVariableIsSet("VALTORA_SYNC_VERBOSE"))
        qInfo().noquote() << QStringLiteral("seed %1: %2").arg(seed).arg(history.join(QStringLiteral(" | ")));
    if (problems.isEmpty()) return {};
    QStringList decided;
    for (const auto& document : documents)
        decided << QString::fromStdString(document.invoiceNo) + QStringLiteral(": ") + document.decisions.describe();
    return problems.join(QStringLiteral("; ")) + QStringLiteral("\n  ERP decisions: ") +
           decided.join(QStringLiteral(", ")) + QStringLiteral("\n  runs: ") + history.join(QStringLiteral(" | "));
}

void TstSyncExactlyOnce::everyDocumentOnceDespiteFaults()
{
    // VALTORA_SYNC_SEED=<n>: that seed alone. Otherwise seeds 1 to VALTORA_SYNC_SEEDS (default
    // 1000), of which shard k of VALTORA_SYNC_SHARD=k/n takes every n-th (ctest runs the shards
    // side by side).
    std::vector<std::uint32_t> seeds;
    const QByteArray single = qgetenv("VALTORA_SYNC_SEED");
    if (!single.isEmpty()) {
        seeds.push_back(single.toUInt());
    } else {
        const QByteArray countText = qgetenv("VALTORA_SYNC_SEEDS");
        const int count = countText.isEmpty() ? 1000 : countText.toInt();
        int shard = 0;
        int shards = 1;
        const QList<QByteArray> shardText = qgetenv("VALTORA_SYNC_SHARD").split('/');
        if (shardText.size() == 2 && shardText.at(1).toInt() > 0) {
            shard = shardText.at(0).toInt();
            shards = shardText.at(1).toInt();
        }
        for (int i = 1; i <= count; ++i) {
            if (i % shards == shard % shards) seeds.push_back(static_cast<std::uint32_t>(i));
        }
    }
    qInfo("%zu seeds", seeds.size());
    int failures = 0;
    for (const std::uint32_t seed : seeds) {
        const QString problem = runSeed(seed);
        if (problem.isEmpty()) continue;
        ++failures;
        qWarning().noquote()
            << QStringLiteral("seed %1 failed (replay with VALTORA_SYNC_SEED=%1): %2").arg(seed).arg(problem);
        if (failures >= 5) break;
    }
    QCOMPARE(failures, 0);
}

QTEST_GUILESS_MAIN(TstSyncExactlyOnce)
#include "tst_sync_exactly_once.moc"
