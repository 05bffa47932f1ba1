#include "support/schema_fixture.h"

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/database/wal_checkpointer.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>

using namespace valtora;

namespace {

// Each row fills a page of its own, so every commit adds a new leaf and a changed root to the log.
constexpr int rowBytes = 3000;
// Enough single-row commits for some 9,000 log pages: several rounds of the 1,000-page threshold.
constexpr int manyCommits = 3000;

// A log that SQLite restarts at every 1,000 pages never holds many more frames than that; frames
// are a page plus a 24-byte header, after the 32-byte file header.
constexpr qint64 boundedWalBytes = 1500 * (4096 + 24) + 32;

QString walOf(const QString& file)
{
    return file + QStringLiteral("-wal");
}

qint64 walBytes(const QString& file)
{
    return QFileInfo(walOf(file)).size();
}

QString newWalFile(const QTemporaryDir& dir, const QString& name)
{
    const QString file = dir.filePath(name);
    auto db = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("CREATE TABLE entry (id INTEGER PRIMARY KEY, body BLOB NOT NULL)");
    return file;
}

// The UI connection as the operational database sets it up: WAL, busy timeout, synchronous left
// at SQLite's default.
sqlite::Connection uiConnection(const QString& file)
{
    auto db = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite);
    db.exec("PRAGMA busy_timeout = 5000");
    const auto mode = db.query("PRAGMA journal_mode = WAL");
    if (mode.empty() || mode.front().at(0).toText() != std::string("wal")) throw std::runtime_error("not in WAL");
    return db;
}

// One small transaction per row, as a download applies its changes.
void commitRows(sqlite::Connection& db, int first, int count)
{
    auto insert = db.prepare("INSERT INTO entry (id, body) VALUES (?, zeroblob(?))");
    for (int id = first; id < first + count; ++id) {
        db.immediateTransaction([&] { insert.execute({id, rowBytes}); });
    }
}

// Transactions of `perCommit` rows each, back to back, as long as a download's pages or longer: the
// worker never finishes a log that grows under it.
int commitInBatches(sqlite::Connection& db, int first, int perCommit, const std::function<bool()>& more)
{
    auto insert = db.prepare("INSERT INTO entry (id, body) VALUES (?, zeroblob(?))");
    int id = first;
    while (more()) {
        db.immediateTransaction([&] {
            for (const int end = id + perCommit; id < end; ++id)
                insert.execute({id, rowBytes});
        });
    }
    return id;
}

// Every row that was committed is in the file, and the file is sound, as a later start finds it.
QString checkFile(const QString& file, int rows)
{
    auto db = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite);
    const auto integrity = db.query("PRAGMA integrity_check").front().at(0).toText();
    if (integrity != std::string("ok")) return QStringLiteral("integrity check: %1").arg(integrity->c_str());
    const auto counted = db.query("SELECT count(*) AS n, min(id) AS low, max(id) AS high FROM entry").front();
    if (counted["n"].integer() != rows ||
        (rows > 0 && (counted["low"].integer() != 0 || counted["high"].integer() != rows - 1))) {
        return QStringLiteral("%1 rows committed, %2 found").arg(rows).arg(counted["n"].integer());
    }
    return {};
}

// The two counters of the shared WAL index (see SQLite's WAL file format): the frames in the log
// and how many of them have been copied back into the database.
struct WalIndex {
    quint32 frames = 0;
    quint32 backfilled = 0;
};

WalIndex walIndexOf(const QString& file)
{
    QFile shm(file + QStringLiteral("-shm"));
    if (!shm.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = shm.read(100);
    if (head.size() < 100) return {};
    WalIndex index;
    std::memcpy(&index.frames, head.constData() + 16, sizeof index.frames);
    std::memcpy(&index.backfilled, head.constData() + 96, sizeof index.backfilled);
    return index;
}

// A WAL file with the UI connection and its checkpointer, as the operational database has them.
struct CheckpointedFile {
    explicit CheckpointedFile(const QString& name)
        : file(newWalFile(dir, name)), db(uiConnection(file)), checkpointer(db, file.toStdString())
    {
    }

    QTemporaryDir dir;
    QString file;
    sqlite::Connection db;
    WalCheckpointer checkpointer;
};

// Commits one more row: a log copied back whole starts over at it.
QString nextCommitStartsOver(sqlite::Connection& db, const QString& file, int& rows)
{
    commitRows(db, rows++, 1);
    const quint32 frames = walIndexOf(file).frames;
    return frames < 10 ? QString() : QStringLiteral("the log went on at frame %1").arg(frames);
}

// Gives the checkpoints back, closes the connection and checks what the file holds.
QString stopAndCheck(WalCheckpointer& checkpointer, sqlite::Connection& db, const QString& file, int rows)
{
    checkpointer.stop();
    db.close();
    return checkFile(file, rows);
}

int threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestWalCheckpointer : public QObject {
    Q_OBJECT

private slots:
    void logStaysShortWhileManySmallTransactionsCommit()
    {
        QTemporaryDir dir;

        // What the same commits leave behind when nobody checkpoints.
        const QString unchecked = newWalFile(dir, QStringLiteral("unchecked.sqlite3"));
        qint64 uncheckedWal = 0;
        {
            auto db = uiConnection(unchecked);
            sqlite3_wal_autocheckpoint(db.handle(), 0);
            commitRows(db, 0, manyCommits);
            uncheckedWal = walBytes(unchecked);
        }
        QVERIFY2(uncheckedWal > 4 * boundedWalBytes,
                 qPrintable(QStringLiteral("the commits wrote only %1 bytes of log").arg(uncheckedWal)));

        const QString file = newWalFile(dir, QStringLiteral("checked.sqlite3"));
        {
            auto db = uiConnection(file);
            WalCheckpointer checkpointer(db, file.toStdString());
            QVERIFY(checkpointer.isRunning());
            commitRows(db, 0, manyCommits);
            // The log file never shrinks while open, so its size is the longest the log grew.
            const qint64 checkedWal = walBytes(file);
            QVERIFY2(checkedWal < uncheckedWal / 2,
                     qPrintable(QStringLiteral("log grew to %1 bytes, %2 bytes without any checkpoint")
                                    .arg(checkedWal)
                                    .arg(uncheckedWal)));
            checkpointer.stop();
            QVERIFY(!checkpointer.isRunning());
        }
        QVERIFY2(!QFileInfo::exists(walOf(file)), "the last close left the log behind");
        const QString problem = checkFile(file, manyCommits);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void workerCopiesTheLogBackWhileTheWriterPauses()
    {
        CheckpointedFile f(QStringLiteral("pause.sqlite3"));
        auto& [dir, file, db, checkpointer] = f;
        QVERIFY(checkpointer.isRunning());

        int rows = 0;
        while (walIndexOf(file).frames < WalCheckpointer::checkpointPages && rows < 2000)
            commitRows(db, rows++, 1);
        const WalIndex reached = walIndexOf(file);
        QVERIFY2(reached.frames >= WalCheckpointer::checkpointPages && reached.frames < WalCheckpointer::catchUpPages,
                 qPrintable(QStringLiteral("%1 frames after %2 commits").arg(reached.frames).arg(rows)));

        // Nothing commits now: only the worker can copy the log back.
        QTRY_VERIFY2_WITH_TIMEOUT(
            walIndexOf(file).backfilled == reached.frames,
            qPrintable(
                QStringLiteral("%1 of %2 frames copied back").arg(walIndexOf(file).backfilled).arg(reached.frames)),
            20'000);
        // Wholly copied back, the log starts over at the next commit.
        const QString restart = nextCommitStartsOver(db, file, rows);
        QVERIFY2(restart.isEmpty(), qPrintable(restart));

        const QString problem = stopAndCheck(checkpointer, db, file, rows);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Once the log is long, the commit asks writers to pause rather than copy it back itself; with
    // no commit in its way, the worker finishes the log, and the next commit starts it over.
    void aPauseLetsTheWorkerFinishALongLog()
    {
        CheckpointedFile f(QStringLiteral("pause-asked.sqlite3"));
        auto& [dir, file, db, checkpointer] = f;
        QVERIFY(checkpointer.isRunning());
        QVERIFY(!WalCheckpointer::pauseAskedOnThisThread());

        int rows = commitInBatches(db, 0, 400, [&] {
            return !WalCheckpointer::pauseAskedOnThisThread() &&
                   walIndexOf(file).frames < 3 * WalCheckpointer::catchUpPages;
        });
        const WalIndex asked = walIndexOf(file);
        QVERIFY2(WalCheckpointer::pauseAskedOnThisThread(),
                 qPrintable(QStringLiteral("no pause asked at %1 frames").arg(asked.frames)));
        QVERIFY2(asked.frames >= WalCheckpointer::catchUpPages && asked.backfilled < asked.frames,
                 qPrintable(QStringLiteral("pause asked at %1 frames, %2 copied back")
                                .arg(asked.frames)
                                .arg(asked.backfilled)));

        // A writer that pauses goes on once the pause has ended, or after the longest pause.
        QObject writer;
        QElapsedTimer waiting;
        waiting.start();
        std::optional<bool> askedWhenResumed;
        qint64 waited = 0;
        WalCheckpointer::whenPauseEnds(&writer, [&] {
            askedWhenResumed = WalCheckpointer::pauseAskedOnThisThread();
            waited = waiting.elapsed();
        });
        QTRY_VERIFY_WITH_TIMEOUT(askedWhenResumed.has_value(), 20'000);
        QVERIFY2(!*askedWhenResumed || waited >= WalCheckpointer::longestPause.count(),
                 qPrintable(QStringLiteral("resumed after %1 ms while the pause was still asked").arg(waited)));

        // The worker ends the pause, however long it takes, with the log copied back whole.
        QTRY_VERIFY_WITH_TIMEOUT(!WalCheckpointer::pauseAskedOnThisThread(), 20'000);
        const WalIndex done = walIndexOf(file);
        QCOMPARE(done.frames, asked.frames);
        QCOMPARE(done.backfilled, done.frames);
        const QString restart = nextCommitStartsOver(db, file, rows);
        QVERIFY2(restart.isEmpty(), qPrintable(restart));

        const QString problem = stopAndCheck(checkpointer, db, file, rows);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Where no writer pauses (this test never lets the event loop turn), the committing thread still
    // copies the log back once it is longer still, and the log starts over.
    void logStartsOverWhereNoWriterPauses()
    {
        CheckpointedFile f(QStringLiteral("no-pause.sqlite3"));
        auto& [dir, file, db, checkpointer] = f;
        QVERIFY(checkpointer.isRunning());

        quint32 longest = 0;
        quint32 last = 0;
        int restarts = 0;
        const int rows = commitInBatches(db, 0, 400, [&] {
            const quint32 frames = walIndexOf(file).frames;
            if (frames < last) ++restarts;
            longest = std::max(longest, frames);
            last = frames;
            return restarts == 0 && longest < 3 * WalCheckpointer::backstopPages;
        });
        QVERIFY2(restarts == 1 && longest < WalCheckpointer::backstopPages + WalCheckpointer::catchUpPages,
                 qPrintable(QStringLiteral("the log started over %1 times and reached %2 frames")
                                .arg(restarts)
                                .arg(longest)));

        const QString problem = stopAndCheck(checkpointer, db, file, rows);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void stoppingAmidCommitsAndCheckpointsLosesNothing()
    {
        std::mt19937 random(20261214u);
        for (int round = 0; round < 6; ++round) {
            QTemporaryDir dir;
            const QString file = newWalFile(dir, QStringLiteral("stop.sqlite3"));
            // Past the first threshold, so that a signal is pending or a checkpoint is running.
            const int before = std::uniform_int_distribution<int>(600, 1600)(random);
            const int after = 700;
            {
                auto db = uiConnection(file);
                auto checkpointer = std::make_unique<WalCheckpointer>(db, file.toStdString());
                QVERIFY(checkpointer->isRunning());
                commitRows(db, 0, before);
                if (round % 2 == 0) {
                    checkpointer->stop();
                    commitRows(db, before, after);
                    checkpointer.reset();
                } else {
                    checkpointer.reset();
                    commitRows(db, before, after);
                }
            }
            const QString problem = checkFile(file, before + after);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problem)));
        }
    }

    // With no worker (stopped, gone, or never started), the connection checkpoints by itself again,
    // as SQLite does for any connection.
    void connectionCheckpointsByItselfWithoutAWorker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopped") << QStringLiteral("stopped");
        QTest::newRow("destroyed") << QStringLiteral("destroyed");
        QTest::newRow("no such file") << QStringLiteral("missing");
        QTest::newRow("another file") << QStringLiteral("other");
    }

    void connectionCheckpointsByItselfWithoutAWorker()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString file = newWalFile(dir, QStringLiteral("own.sqlite3"));
        {
            auto db = uiConnection(file);
            std::string path = file.toStdString();
            if (how == QLatin1String("missing")) path = dir.filePath(QStringLiteral("absent.sqlite3")).toStdString();
            if (how == QLatin1String("other")) path = newWalFile(dir, QStringLiteral("other.sqlite3")).toStdString();
            auto checkpointer = std::make_unique<WalCheckpointer>(db, path);
            const bool expectRunning = how == QLatin1String("stopped") || how == QLatin1String("destroyed");
            QCOMPARE(checkpointer->isRunning(), expectRunning);
            if (how == QLatin1String("stopped")) checkpointer->stop();
            if (how == QLatin1String("destroyed")) checkpointer.reset();

            commitRows(db, 0, manyCommits);
            QVERIFY2(walBytes(file) <= boundedWalBytes,
                     qPrintable(QStringLiteral("log grew to %1 bytes").arg(walBytes(file))));
            checkpointer.reset();
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("absent.sqlite3"))));
        const QString problem = checkFile(file, manyCommits);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void operationalDatabaseEndsItsWorkerOnClose()
    {
        QTemporaryDir dir;
        const QString file = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3"));
        const int threadsBefore = threadsOfThisProcess();
        auto database = OperationalDatabaseFactory(file).open();
        QCOMPARE(threadsOfThisProcess(), threadsBefore + 1);
        database->close();
        // A joined thread may linger in the task list for a moment while the kernel finishes it.
        QTRY_COMPARE(threadsOfThisProcess(), threadsBefore);
        QVERIFY2(!QFileInfo::exists(walOf(file)), "the close left the log behind");

        // Dropping the handle unclosed ends the worker as well.
        database = OperationalDatabaseFactory(file).open();
        QCOMPARE(threadsOfThisProcess(), threadsBefore + 1);
        database.reset();
        QTRY_COMPARE(threadsOfThisProcess(), threadsBefore);
    }
};

QTEST_GUILESS_MAIN(TestWalCheckpointer)
#include "tst_wal_checkpointer.moc"
