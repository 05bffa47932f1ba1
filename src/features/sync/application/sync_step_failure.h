#pragma once

// How a step of the upload phase ends when it fails: a value the run branches on, made where the
// step's exception is caught, and raised again only where the run itself ends.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace valtora {

// The text a failure is journalled and shown with: a SyncApiException's text form ("Synchronization
// API returned HTTP <status>: <message>" when a status is known), any other exception's message.
std::string syncFailureText(const std::exception_ptr& failure);

struct SyncUploadFailure {
    // What the journal and the screens show.
    std::string text;
    // The failure itself, for the caller of the run.
    std::exception_ptr error;

    // The exception being handled; only inside a catch block.
    static SyncUploadFailure current();
};

// What a step answers: its value, or how it failed.
template <typename T>
using SyncStepOutcome = std::variant<T, SyncUploadFailure>;

template <typename T>
const SyncUploadFailure* failureOf(const SyncStepOutcome<T>& outcome)
{
    return std::get_if<SyncUploadFailure>(&outcome);
}

// Runs a step that answers nothing; what it throws becomes its failure.
template <typename Step>
std::optional<SyncUploadFailure> attemptStep(Step&& step)
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
        return SyncUploadFailure::current();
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
        return SyncUploadFailure::current();
    }
}

} // namespace valtora
