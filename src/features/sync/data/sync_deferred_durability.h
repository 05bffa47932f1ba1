#pragma once

// A synchronisation commit that a power cut may take back at no cost but doing it again: it holds
// nothing the ERP has been told of and nothing a cashier did, only what the next run works out or
// asks for once more. Such a commit does not wait for the disk (synchronous = NORMAL while one of
// these lasts); the write-ahead log keeps the file whole either way, and the next commit that does
// wait (a sale's, the claim of an upload batch) makes it durable too, as the log is synced whole.
// Each wait would otherwise stall the screen, for tens of milliseconds on a busy disk.

#include "core/database/sqlite.h"

#include <cstdint>
#include <optional>

namespace valtora {

class SyncDeferredDurability {
public:
    // Does nothing inside a transaction (SQLite takes the setting only between transactions: the
    // commit is the outer transaction's) or on a connection that already waits less.
    explicit SyncDeferredDurability(sqlite::Connection& connection);
    ~SyncDeferredDurability();
    SyncDeferredDurability(const SyncDeferredDurability&) = delete;
    SyncDeferredDurability& operator=(const SyncDeferredDurability&) = delete;

private:
    sqlite::Connection& connection_;
    std::optional<std::int64_t> previous_;
};

} // namespace valtora
