// Crash safety of downloading: a child process applies change pages to a database file in a loop
// and is killed with SIGKILL at random points of its work, paced by the pages it reports applied.
// After every kill the file must be intact, at least at the last cursor the child reported, and
// hold exactly the pages up to its checkpoint: each product as the source had it at that cursor, one
// journal entry per applied change, the checkpoint's counters matching; a page applied without its
// checkpoint, or a checkpoint moved without its page, shows up as a product one version off. After
// the kills the download is run on to a later cursor and must converge to the source.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "download_crash_source.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include "../sync_store_fixture.h"

#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::test::download_crash;
using valtora::test::SyncStoreFixture;

namespace {

QString text(const sqlite::Value& value)
{
    return valtora::test::text(value);
}

QString expectValue(const QString& guid, const char* column, const sqlite::Value& actual, const sqlite::Value& expected)
{
    if (actual == expected) return {};
    return QStringLiteral("product %1: %2 is %3, the source says %4")
        .arg(guid, QString::fromLatin1(column), text(actual), text(expected));
}

// What must hold of the file at any moment; answers the first violation, or "". The cursor the
// file is at is stored in cursorOut.
QString verifyFile(sqlite::Connection& db, std::int64_t& cursorOut)
{
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok"))
        return QStringLiteral("integrity_check: %1").arg(text(integrity.front().at(0)));

    const auto checkpoint = db.query("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
    if (checkpoint.size() != 1) return QStringLiteral("the product checkpoint is gone");
    const auto& cp = checkpoint.front();
    const std::string cursorText = cp["server_cursor"].toText().value_or("<null>");
    const std::int64_t cursor = cursorText == "BOOTSTRAP" ? 0 : std::stoll(cursorText);
    cursorOut = cursor;
    if (cp["records_received"] != sqlite::Value(static_cast<long long>(cursor)))
        return QStringLiteral("cursor %1 but %2 records received").arg(cursor).arg(text(cp["records_received"]));
    if (cursor > 0 && cp["last_server_version"] != sqlite::Value(static_cast<long long>(cursor)))
        return QStringLiteral("cursor %1 but last server version %2").arg(cursor).arg(text(cp["last_server_version"]));

    const auto journal = db.query("SELECT count(*) AS n, sum(status = 'FAILED') AS failed FROM sync_log "
                                  "WHERE direction = 'INBOUND' AND table_name = 'product'");
    if (journal.front()["n"] != sqlite::Value(static_cast<long long>(cursor)))
        return QStringLiteral("cursor %1 but %2 journal entries").arg(cursor).arg(text(journal.front()["n"]));
    if (cursor > 0 && journal.front()["failed"] != sqlite::Value(0))
        return QStringLiteral("%1 changes failed").arg(text(journal.front()["failed"]));

    std::map<std::string, sqlite::Row> rows;
    for (auto& row : db.query("SELECT id, guid_product, description, price, weighted, jparams, deleted_at, "
                              "sync_status, server_version, last_modified_source FROM product"))
        rows.emplace(row["guid_product"].toText().value_or(std::string()), row);
    std::size_t expectedRows = 0;
    for (std::int64_t product = 0; product < productCount; ++product) {
        const std::string guid = guidOf(product);
        const QString name = QString::fromStdString(guid);
        const auto last = lastChangeOf(product, cursor);
        const auto found = rows.find(guid);
        if (product == localProduct) {
            ++expectedRows;
            if (found == rows.end()) return QStringLiteral("the locally edited product is gone");
            const auto& row = found->second;
            QString problem = expectValue(name, "description", row["description"], "local");
            if (problem.isEmpty())
                problem = expectValue(name, "sync_status", row["sync_status"], last ? "CONFLICT" : "PENDING");
            if (problem.isEmpty() && last)
                problem = expectValue(name, "server_version", row["server_version"], static_cast<long long>(*last));
            if (!problem.isEmpty()) return problem;
            continue;
        }
        if (!last) {
            if (found != rows.end()) return QStringLiteral("product %1 exists before its first change").arg(name);
            continue;
        }
        ++expectedRows;
        if (found == rows.end()) return QStringLiteral("product %1 is missing at cursor %2").arg(name).arg(cursor);
        const auto& row = found->second;
        const bool deleted = operationOf(*last) == SyncOperation::remove;
        const std::int64_t dataChange = deleted ? *last - productCount : *last;
        for (const QString& problem :
             {expectValue(name, "id", row["id"], static_cast<long long>(idOf(product))),
              expectValue(name, "description", row["description"], descriptionOf(dataChange)),
              expectValue(name, "price", row["price"], static_cast<double>(dataChange % 1000) + 0.5),
              expectValue(name, "weighted", row["weighted"], dataChange % 2 == 0 ? 1 : 0),
              expectValue(name, "jparams", row["jparams"], "{\"k\":" + std::to_string(dataChange) + "}"),
              expectValue(name, "sync_status", row["sync_status"], "SYNCED"),
              expectValue(name, "last_modified_source", row["last_modified_source"], "SYNC"),
              expectValue(name, "server_version", row["server_version"], static_cast<long long>(*last)),
              row["deleted_at"].isNull() == deleted ? QStringLiteral("product %1: deleted_at is %2 after change %3")
                                                          .arg(name, text(row["deleted_at"]))
                                                          .arg(*last)
                                                    : QString()}) {
            if (!problem.isEmpty()) return problem;
        }
    }
    if (rows.size() != expectedRows)
        return QStringLiteral("%1 product rows, the source has %2").arg(rows.size()).arg(expectedRows);
    return {};
}

QString verifyFile(const QString& file, std::int64_t& cursorOut)
{
    sqlite::Connection db = valtora::test::openAfterKill(file);
    return verifyFile(db, cursorOut);
}

} // namespace

class TstSyncDownloadCrash : public QObject {
    Q_OBJECT

private slots:
    void killedDownloadsApplyWholePagesAndConverge();
};

void TstSyncDownloadCrash::killedDownloadsApplyWholePagesAndConverge()
{
    // A page takes a few milliseconds; most kills land inside the page after the ones waited for.
    valtora::test::KillRun run({.minReports = 1, .maxReports = 4, .maxDelay = std::chrono::milliseconds(8)});
    QVERIFY(run.ready());
    const QString file = run.file();
    {
        SyncStoreFixture template_;
        template_.prepare();
        template_.product(idOf(localProduct), guidOf(localProduct),
                          {{"description", "local"},
                           {"sync_status", "PENDING"},
                           {"sync_version", 2},
                           {"server_version", sqlite::Value()},
                           {"last_modified_source", "TERMINAL"}});
        template_.exec("VACUUM INTO '" + file.toStdString() + "'");
    }

    std::int64_t cursor = 0;
    int advanced = 0;
    for (int kill = 1; kill <= run.kills; ++kill) {
        const valtora::test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_DOWNLOAD_CRASH_CHILD), {file});
        QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
        std::int64_t now = 0;
        const QString problem = valtora::test::checkAfterKill([&file, &now] { return verifyFile(file, now); });
        QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
        QVERIFY2(now >= cursor, qPrintable(run.after(
                                    kill, QStringLiteral("the cursor went back from %1 to %2").arg(cursor).arg(now))));
        // A page the child reported applied is in the file for good.
        QVERIFY2(!killed.lastMark || now >= *killed.lastMark,
                 qPrintable(run.after(kill, QStringLiteral("the child applied up to cursor %1, the file is at %2")
                                                .arg(killed.lastMark.value_or(0))
                                                .arg(now))));
        if (now > cursor) ++advanced;
        cursor = now;
    }
    qInfo("cursor %lld after %d kills; %d kills found it advanced", static_cast<long long>(cursor), run.kills,
          advanced);
    QVERIFY2(advanced >= run.kills / 4,
             qPrintable(run.says(QStringLiteral("only %1 children applied a page").arg(advanced))));

    // The next start of the terminal downloads on; five more rounds touch every product again,
    // deletes included.
    SyncStoreFixture fixture(file);
    const SyncDeviceIdentity identity = fixture.prepare();
    const std::int64_t target = cursor + 5 * productCount;
    while (cursor < target) {
        fixture.store().inbound().applyInboundPage("product", sourcePage(cursor), identity, false,
                                                   std::string("drain"));
        cursor = std::stoll(fixture.store().inbound().checkpointFor("product"));
    }
    std::int64_t final = 0;
    const QString problem = verifyFile(fixture.db(), final);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("seed %1, after the drain: %2").arg(run.seed).arg(problem)));
    QCOMPARE(final, cursor);
}

QTEST_GUILESS_MAIN(TstSyncDownloadCrash)
#include "tst_sync_download_crash.moc"
