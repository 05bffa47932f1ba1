#pragma once

// The failures of synchronisation bookkeeping. Each carries a fixed English text (some name the
// table or column concerned) for the journal and the log; the controller turns the failure into a
// SyncFailure, which the screens word.

#include <stdexcept>
#include <string>
#include <utility>

namespace valtora {

// An operation met a state it cannot work in: no prepared identity, an unknown table, a queue
// row or aggregate that changed under it, an acknowledgement that does not match the terminal.
class SyncStateError : public std::logic_error {
public:
    explicit SyncStateError(const std::string& message) : std::logic_error(message) {}
};

// The ERP's readiness answer says this terminal may not synchronise now.
class SyncNotReadyError final : public SyncStateError {
public:
    explicit SyncNotReadyError(const std::string& message) : SyncStateError(message) {}
};

// A page of a download said more follow but did not move on from a cursor already asked with, so
// the download ends instead of asking for the same rows again: `history` for a history download.
class SyncCursorStalledError final : public SyncStateError {
public:
    SyncCursorStalledError(std::string table, bool history)
        : SyncStateError(std::string(history ? "The history API" : "The synchronization API") +
                         " did not advance the " + table + " cursor."),
          table_(std::move(table)), history_(history)
    {
    }

    const std::string& table() const noexcept { return table_; }
    bool history() const noexcept { return history_; }

private:
    std::string table_;
    bool history_;
};

// A caller passed something the store refuses before touching the database.
class SyncArgumentError : public std::invalid_argument {
public:
    explicit SyncArgumentError(const std::string& message) : std::invalid_argument(message) {}
};

// Stored or received text that does not read as what it must be (a queued payload, a wire text).
class SyncFormatError : public std::runtime_error {
public:
    explicit SyncFormatError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace valtora
