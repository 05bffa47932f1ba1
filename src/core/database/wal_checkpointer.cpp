#include "core/database/wal_checkpointer.h"

#include "core/support/logging.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace valtora {

// Lives on the committing thread and takes the worker's word there.
class WalRoundReceiver : public QObject {
    Q_OBJECT

public:
    explicit WalRoundReceiver(WalCheckpointer& checkpointer) : checkpointer_(checkpointer) {}

    Q_INVOKABLE void roundEnded() { checkpointer_.takeEndedRound(); }

private:
    WalCheckpointer& checkpointer_;
};

namespace {

// A failing checkpoint is retried at every commit that finds the log long; one warning per run of
// failures (and one per this many more) keeps a long download from flooding the log.
constexpr int failuresPerWarning = 1000;

bool isWalMode(sqlite::Connection& connection)
{
    const auto rows = connection.query("PRAGMA journal_mode");
    if (rows.empty() || rows.front().size() == 0) return false;
    const auto mode = rows.front().at(0).toText().value_or(std::string());
    return QString::fromStdString(mode).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

std::string mainFileOf(sqlite3* db)
{
    const char* name = sqlite3_db_filename(db, "main");
    return name ? std::string(name) : std::string();
}

// The checkpointers whose connections commit on this thread and that can ask its writers to pause.
std::vector<WalCheckpointer*>& checkpointersOfThisThread()
{
    thread_local std::vector<WalCheckpointer*> checkpointers;
    return checkpointers;
}

} // namespace

WalCheckpointer::WalCheckpointer(sqlite::Connection& connection, std::string path) : connection_(connection)
{
    sqlite3* db = connection_.handle();
    if (!db) {
        qCWarning(logging::database) << "WAL checkpoints stay on the committing thread: the connection is closed";
        return;
    }
    try {
        // Read-write so that the checkpoint can write the database file; never create: the file
        // must be the one the connection already has open.
        workerConnection_ = sqlite::Connection::open(path, sqlite::OpenFlag::readWrite);
        workerConnection_.exec("PRAGMA busy_timeout = 5000");
        const std::string file = mainFileOf(db);
        if (!isWalMode(workerConnection_) || file.empty() || file != mainFileOf(workerConnection_.handle())) {
            qCWarning(logging::database)
                << "WAL checkpoints stay on the committing thread: no second WAL connection to the same file";
            workerConnection_.close();
            return;
        }
    } catch (const std::exception& e) {
        qCWarning(logging::database) << "WAL checkpoints stay on the committing thread: the checkpoint connection"
                                     << "could not be opened:" << e.what();
        workerConnection_.close();
        return;
    }
    // Before the worker starts, which reads it.
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
        committingThread_ = std::make_unique<WalRoundReceiver>(*this);
    try {
        worker_ = std::thread(&WalCheckpointer::run, this);
    } catch (const std::system_error& e) {
        qCWarning(logging::database) << "WAL checkpoints stay on the committing thread: no worker thread:" << e.what();
        workerConnection_.close();
        committingThread_.reset();
        return;
    }
    if (committingThread_) {
        pausingCheckpointers_ = &checkpointersOfThisThread();
        pausingCheckpointers_->push_back(this);
    }
    // Replaces SQLite's own autocheckpoint, which is a WAL hook too.
    sqlite3_wal_hook(db, &WalCheckpointer::onWalCommit, this);
    hooked_ = db;
}

WalCheckpointer::~WalCheckpointer()
{
    stop();
}

void WalCheckpointer::stop() noexcept
{
    if (hooked_) {
        // Only while it is still the connection the hook was put on: a closed one has no hooks.
        if (connection_.handle() == hooked_) sqlite3_wal_autocheckpoint(hooked_, checkpointPages);
        hooked_ = nullptr;
    }
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // A checkpoint under way ends at its next page; the pages it copied stay valid, as the
        // log still holds them and it is not marked done.
        sqlite3_interrupt(workerConnection_.handle());
        worker_.join();
    }
    workerConnection_.close();
    // Writers waiting for the worker go on; what the worker said last goes with the receiver.
    if (pausingCheckpointers_) std::erase(*std::exchange(pausingCheckpointers_, nullptr), this);
    endPause();
    committingThread_.reset();
}

WalCheckpointer* WalCheckpointer::askingOnThisThread()
{
    const auto& checkpointers = checkpointersOfThisThread();
    const auto asking =
        std::find_if(checkpointers.begin(), checkpointers.end(),
                     [](const WalCheckpointer* checkpointer) { return checkpointer->pauseAsked_.load(); });
    return asking == checkpointers.end() ? nullptr : *asking;
}

bool WalCheckpointer::pauseAskedOnThisThread()
{
    return askingOnThisThread() != nullptr;
}

void WalCheckpointer::whenPauseEnds(QObject* context, std::function<void()> resume)
{
    // Called once, by whichever comes first: the end of the pause or the longest wait.
    auto once = std::make_shared<std::function<void()>>(std::move(resume));
    auto goOn = [once] {
        if (auto call = std::exchange(*once, nullptr)) call();
    };
    WalCheckpointer* asking = askingOnThisThread();
    if (!asking) {
        QMetaObject::invokeMethod(context, std::move(goOn), Qt::QueuedConnection);
        return;
    }
    asking->paused_.push_back({context, goOn});
    QTimer::singleShot(longestPause, context, std::move(goOn));
}

int WalCheckpointer::onWalCommit(void* self, sqlite3* db, const char* schema, int pages)
{
    if (schema && std::strcmp(schema, "main") != 0) {
        // The worker looks after the main file only; an attached file is checkpointed here, as
        // SQLite itself would have done.
        if (pages >= checkpointPages) sqlite3_wal_checkpoint(db, schema);
        return SQLITE_OK;
    }
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    if (pages < checkpointer->lastPages_) {
        // SQLite started the log over: what the worker reported is about the old one.
        checkpointer->generation_.fetch_add(1);
        checkpointer->nextSignalPages_ = checkpointPages;
        checkpointer->endPause();
    }
    checkpointer->lastPages_ = pages;
    if (pages < checkpointPages) return SQLITE_OK;

    // SQLite starts the log over only at a write that finds it wholly copied back, and a worker
    // that checkpoints while commits keep coming never gets there: the log would grow for as long
    // as the commits do. So the committing thread, between two of its own transactions, copies
    // back the few pages the worker's last round could not see: when the worker is idle and has
    // left at most tailPages of this log, or, should the worker fall far behind, at catchUpPages
    // (up to there the worker is woken as usual). PASSIVE, so this never waits for a lock: should
    // the worker start a round meanwhile, the attempt answers BUSY at once and a later commit
    // tries again. From catchUpPages, writers that can are asked to pause instead (see
    // backstopPages).
    const bool workerIdle = !checkpointer->checkpointing_.load();
    const std::uint64_t progress = checkpointer->progress_.load();
    const bool littleLeft = (progress >> 32) == checkpointer->generation_.load() &&
                            pages - static_cast<std::int64_t>(progress & 0xffffffffu) <= tailPages;
    if (workerIdle && littleLeft) {
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (pages >= catchUpPages) {
        if (pages < backstopPages && checkpointer->askForAPause()) return SQLITE_OK;
        if (workerIdle) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    // A round for every resignalPages of new log, not for every commit: each round copies the
    // pages written since the last one and syncs the database file, so rounds back to back would
    // write the same busy pages over and over.
    if (pages < checkpointer->nextSignalPages_) return SQLITE_OK;
    checkpointer->nextSignalPages_ = pages + resignalPages;
    checkpointer->wakeWorker();
    return SQLITE_OK;
}

void WalCheckpointer::wakeWorker()
{
    if (pending_.exchange(true)) return;
    // The worker holds this mutex only to test its wake condition, never during a checkpoint;
    // passing through it here closes the window in which the notification could be missed.
    {
        std::lock_guard lock(mutex_);
    }
    wake_.notify_one();
}

bool WalCheckpointer::askForAPause()
{
    if (!committingThread_ || QThread::currentThread() != committingThread_->thread()) return false;
    pauseAsked_.store(true);
    // Rounds back to back until one finds no commit in its way.
    wakeWorker();
    return true;
}

void WalCheckpointer::takeEndedRound()
{
    std::optional<EndedRound> round;
    {
        std::lock_guard lock(mutex_);
        round = std::exchange(endedRound_, std::nullopt);
    }
    // Rounds that ended before this thread came to their word are told once, by the last of them.
    if (round) roundEndedDuringPause(round->generation, round->checkpointed);
}

void WalCheckpointer::roundEndedDuringPause(std::uint32_t generation, int checkpointed)
{
    if (!pauseAsked_.load()) return;
    // Copied back up to the last commit: SQLite synced the database file, and the next commit
    // starts the log over. Otherwise a commit came during the round (a writer that does not
    // pause), and another round follows.
    if (generation == generation_.load() && checkpointed >= lastPages_) {
        endPause();
        return;
    }
    // A failed round is tried again at the next commit, as outside a pause.
    if (checkpointed >= 0) wakeWorker();
}

void WalCheckpointer::endPause()
{
    pauseAsked_.store(false);
    for (auto& writer : std::exchange(paused_, {})) {
        if (writer.context) QMetaObject::invokeMethod(writer.context, std::move(writer.resume), Qt::QueuedConnection);
    }
}

void WalCheckpointer::run() noexcept
{
    sqlite3* db = workerConnection_.handle();
    int failures = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.load(); });
            if (stopping_) return;
        }
        // Cleared before the checkpoint starts: a commit made meanwhile asks for the next one.
        pending_.store(false);
        int logPages = -1;
        int checkpointed = -1;
        checkpointing_.store(true);
        // Read before the checkpoint: should the log start over meanwhile, the result is filed
        // under the old log and the committing thread ignores it.
        const std::uint64_t generation = generation_.load();
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &checkpointed);
        if (rc == SQLITE_OK && checkpointed >= 0) {
            progress_.store(generation << 32 | static_cast<std::uint32_t>(checkpointed));
        }
        checkpointing_.store(false);
        if (pauseAsked_.load() && committingThread_) {
            // Told after checkpointing_ is cleared: the committing thread may copy at once.
            {
                std::lock_guard lock(mutex_);
                endedRound_ = EndedRound{static_cast<std::uint32_t>(generation), rc == SQLITE_OK ? checkpointed : -1};
            }
            // Called by name: the call crosses to the committing thread wholly inside Qt's event
            // queue, and the word itself under mutex_, so every hand-over between the two threads
            // is one that ThreadSanitizer sees.
            QMetaObject::invokeMethod(committingThread_.get(), "roundEnded", Qt::QueuedConnection);
        }
        if (rc == SQLITE_OK) {
            failures = 0;
            continue;
        }
        if (rc == SQLITE_INTERRUPT) continue; // stop() cut it short
        if (failures++ % failuresPerWarning == 0) {
            qCWarning(logging::database) << "WAL checkpoint failed:" << sqlite3_errstr(rc) << "code"
                                         << sqlite3_extended_errcode(db) << "failures in a row" << failures;
        }
    }
}

} // namespace valtora

#include "wal_checkpointer.moc"
