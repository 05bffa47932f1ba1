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

#include "core/database/sqlite.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace valtora {

class WalCheckpointer {
public:
    // The log length, in pages, at which a checkpoint is asked for (SQLite's own default).
    static constexpr int checkpointPages = 1000;
    // While the log grows further, another round for every this many new pages.
    static constexpr int resignalPages = 250;
    // What the committing thread copies back itself once the worker is done (see onWalCommit).
    static constexpr int tailPages = 150;
    // The log length at which the committing thread finishes a checkpoint whatever is left. Well
    // above the worker's rounds: copying back a worker's whole lag at once stalls the screen
    // (65-90 ms at twice the round length, during a large download), so this is only a backstop
    // for a worker that cannot keep up at all; the log stays under about 32 MB.
    static constexpr int catchUpPages = 8 * checkpointPages;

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
    static int onWalCommit(void* self, struct sqlite3* db, const char* schema, int pages);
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
    bool stopping_ = false; // guarded by mutex_
    std::thread worker_;
};

} // namespace valtora
