#pragma once

// How a step of a synchronisation run ends when it fails: a value the run branches on, made where
// the step's exception is caught, and raised again only where the run itself ends (after what
// must still be awaited: a batch on its way, a page asked for ahead).

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace valtora {

// The text of the exception being handled, as it is journalled and shown: a SyncApiException's
// text form ("Synchronization API returned HTTP <status>: <message>" when a status is known), any
// other exception's message. Only inside a catch block.
std::string currentSyncFailureText();

struct SyncStepFailure {
    // What the journal and the screens show.
    std::string text;
    // The failure itself, for the caller of the run.
    std::exception_ptr error;

    // The exception being handled; only inside a catch block.
    static SyncStepFailure current();

    // Raises the failure for the caller of the run, as it was thrown.
    [[noreturn]] void raise() const;
};

// What a step answers: its value, or how it failed.
template <typename T>
using SyncStepOutcome = std::variant<T, SyncStepFailure>;

template <typename T>
const SyncStepFailure* failureOf(const SyncStepOutcome<T>& outcome)
{
    return std::get_if<SyncStepFailure>(&outcome);
}

// Runs a step that answers nothing; what it throws becomes its failure.
template <typename Step>
std::optional<SyncStepFailure> attemptStep(Step&& step)
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
        return SyncStepFailure::current();
    }
    return std::nullopt;
}

// Runs a step that answers a value; what it throws becomes its failure.
template <typename Step>
auto attemptValue(Step&& step) -> SyncStepOutcome<decltype(std::forward<Step>(step)())>
{
    try {
        return std::forward<Step>(step)();
    } catch (...) {
        return SyncStepFailure::current();
    }
}

} // namespace valtora
