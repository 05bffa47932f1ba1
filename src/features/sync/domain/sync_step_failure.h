#pragma once

// How a step of synchronisation ends when it fails: a plain value the code after it branches on,
// made where the step's exception is caught, and raised again only where the run itself ends
// (after what must still be awaited: a batch on its way, a page asked for ahead) or where the
// failed step is reached in order (a command built ahead on another thread).
//
// Raised again, the failure has the type and the text its caller sees had it passed straight on:
// the synchronisation failures (SyncApiException with its message and HTTP status,
// SyncNotReadyError, SyncCursorStalledError with its table, SyncStateError, SyncArgumentError,
// SyncFormatError) as themselves; any other failure as the
// standard class it belongs to (std::invalid_argument, std::logic_error, else
// std::runtime_error) with its text.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace valtora {

// The text of the exception being handled, as it is journalled and shown: a SyncApiException's
// text form ("Synchronization API returned HTTP <status>: <message>" when a status is known), any
// other exception's message. Only inside a catch block.
std::string currentSyncFailureText();

// Which failure it was, by the class it is raised again as.
enum class SyncFailureKind {
    api,           // SyncApiException
    notReady,      // SyncNotReadyError
    cursorStalled, // SyncCursorStalledError
    state,         // SyncStateError
    argument,      // SyncArgumentError
    format,        // SyncFormatError
    // Any other std::invalid_argument, std::logic_error, or failure of any other kind.
    invalidArgument,
    logic,
    runtime,
};

struct SyncStepFailure {
    // What the journal and the screens show.
    std::string text;
    SyncFailureKind kind = SyncFailureKind::runtime;
    // A SyncApiException's message (without the status) and HTTP status.
    std::string apiMessage;
    std::optional<int> statusCode;
    // A stalled cursor's table and whether it was a history download's.
    std::string table;
    bool history = false;

    // The exception being handled; only inside a catch block.
    static SyncStepFailure current();

    // Raises the failure for the caller of the run, as described above.
    [[noreturn]] void raise() const;
};

// What a step answers: its value, or how it failed.
template <typename T> using SyncStepOutcome = std::variant<T, SyncStepFailure>;

template <typename T> const SyncStepFailure* failureOf(const SyncStepOutcome<T>& outcome)
{
    return std::get_if<SyncStepFailure>(&outcome);
}

// Runs a step that answers nothing; what it throws becomes its failure.
template <typename Step> std::optional<SyncStepFailure> attemptStep(Step&& step)
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
        return SyncStepFailure::current();
    }
    return std::nullopt;
}

// Runs a step that answers a value; what it throws becomes its failure.
template <typename Step> auto attemptValue(Step&& step) -> SyncStepOutcome<decltype(std::forward<Step>(step)())>
{
    try {
        return std::forward<Step>(step)();
    } catch (...) {
        return SyncStepFailure::current();
    }
}

} // namespace valtora
