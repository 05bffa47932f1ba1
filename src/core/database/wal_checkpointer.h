#pragma once

// Moves WAL checkpoints of one connection off the thread that commits on it.
//
// SQLite checkpoints a WAL database inside the commit that takes the log past 1000 pages, so the
// UI thread pays for copying the log back into the database at random commits. While a
// WalCheckpointer lives, the connection's commit hook tells a worker thread that the log is long;
// the worker checkpoints PASSIVE through a connection of its own, which never waits for and never
// holds up the UI connection's readers or writers. SQLite can start the log over only once it has
// been copied back whole, which a worker cannot achieve while commits keep coming; so the
// committing thread copies back the last few pages the worker left, between two transactions.
// Once the log is long, a writer that can wait between its transactions (a synchronisation run,
// between two steps) pauses instead, without holding its thread, while the worker finishes the
// log alone.

#include "core/database/sqlite.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace valtora {

class WalRoundReceiver;

class WalCheckpointer {
public:
    // The log length, in pages, at which a checkpoint is asked for (SQLite's own default).
    static constexpr int checkpointPages = 1000;
    // While the log grows further, another round for every this many new pages.
    static constexpr int resignalPages = 250;
    // What the committing thread copies back itself once the worker is done (see onWalCommit).
    static constexpr int tailPages = 150;
    // The log length at which the worker is taken to have fallen behind for good: it copies back
    // about as fast as a download writes, and never finishes a log that grows under it. Well above
    // the worker's rounds: copying back a worker's whole lag at once stalls the screen (20-60 ms
    // during a large download), which is what the pause below avoids.
    static constexpr int catchUpPages = 8 * checkpointPages;
    // From catchUpPages on, writers that can wait between two transactions are asked to pause
    // until the worker has copied the log back whole: a round with no commit in its way gets to
    // the end, and the next commit starts the log over. Only where no writer pauses does the log
    // reach backstopPages, where the committing thread copies back whatever is left (as it does
    // at catchUpPages on a thread with no event loop). The log stays under about 64 MB. A pause
    // lasts longestPause at most.
    static constexpr int backstopPages = 2 * catchUpPages;
    static constexpr std::chrono::milliseconds longestPause{500};

    // Whether a checkpointer of a connection that commits on this thread asks writers to pause.
    static bool pauseAskedOnThisThread();
    // Calls `resume` on this thread once the pause asked for has ended, or after longestPause (in a
    // later turn of the event loop, at once when no pause is asked). Nothing is called once
    // `context` is gone.
    static void whenPauseEnds(QObject* context, std::function<void()> resume);

    // Takes over the checkpoints of `connection`, a WAL connection to the file at `path`. When no
    // second connection in WAL mode can be opened on the path, the connection keeps SQLite's own
    // checkpoints and a warning is logged; this never throws for that reason.
    WalCheckpointer(sqlite::Connection& connection, std::string path);
    ~WalCheckpointer();

    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Gives the checkpoints back to the connection and ends the worker (waiting for a checkpoint
    // under way). Call it on the thread that uses the connection, before closing the connection.
    // Later calls do nothing.
    void stop() noexcept;

    // Whether the worker runs (false when it could not start, or after stop()).
    bool isRunning() const noexcept { return worker_.joinable(); }

private:
    friend class WalRoundReceiver;

    static int onWalCommit(void* self, struct sqlite3* db, const char* schema, int pages);
    // The first checkpointer of this thread that asks writers to pause, if any.
    static WalCheckpointer* askingOnThisThread();
    // On the committing thread: asks writers to pause and the worker for rounds until the log is
    // copied back whole. False when this thread has no event loop to wait in.
    bool askForAPause();
    void roundEndedDuringPause(std::uint32_t generation, int checkpointed);
    // On the committing thread: the worker's last word, if it has not been taken yet.
    void takeEndedRound();
    void endPause();
    void wakeWorker();
    void run() noexcept;

    sqlite::Connection& connection_;
    struct sqlite3* hooked_ = nullptr;
    sqlite::Connection workerConnection_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> pending_ = false;
    std::atomic<bool> checkpointing_ = false;
    // How often SQLite has started the log over (counted by the hook), and the worker's last
    // result: that count in the high half, the pages it had copied back in the low half.
    std::atomic<std::uint32_t> generation_ = 0;
    std::atomic<std::uint64_t> progress_ = 0;
    // Only the committing thread, in the hook.
    int lastPages_ = 0;
    int nextSignalPages_ = checkpointPages;
    // On the committing thread, for as long as the worker runs: receives the worker's word that a
    // round ended while a pause was asked for. Null when that thread has no event loop.
    std::unique_ptr<WalRoundReceiver> committingThread_;
    // That word, under mutex_: the round's log generation and the pages it copied back (-1: failed).
    struct EndedRound {
        std::uint32_t generation = 0;
        int checkpointed = -1;
    };
    std::optional<EndedRound> endedRound_;
    // Set on the committing thread, read by the worker too.
    std::atomic<bool> pauseAsked_ = false;
    // The committing thread's list of checkpointers that can ask for a pause, while this is on it.
    std::vector<WalCheckpointer*>* pausingCheckpointers_ = nullptr;
    // Only the committing thread: the writers waiting for the pause to end.
    struct PausedWriter {
        QPointer<QObject> context;
        std::function<void()> resume;
    };
    std::vector<PausedWriter> paused_;
    bool stopping_ = false; // guarded by mutex_
    std::thread worker_;
};

} // namespace valtora
