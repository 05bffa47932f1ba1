#pragma once

// The failures of synchronisation bookkeeping. Each carries a fixed English text (some name the
// table or column concerned); the controller and the dashboard show the text as received.

#include <stdexcept>
#include <string>

namespace valtora {

// An operation met a state it cannot work in: no prepared identity, an unknown table, a queue
// row or aggregate that changed under it, an acknowledgement that does not match the terminal.
class SyncStateError : public std::logic_error {
public:
    explicit SyncStateError(const std::string& message) : std::logic_error(message) {}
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
