/*
 * Turns the exception being handled into a plain value and later builds a new exception from that
 * value. Both directions go through the kind, so a new failure class needs a catch clause in
 * current and a case in raise. The exception object itself is not kept.
 */
#include "features/sync/domain/sync_step_failure.h"

#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_errors.h"

#include <exception>
#include <stdexcept>

namespace valtora {

std::string currentSyncFailureText()
{
    try {
        // A bare throw raises the handled exception again; with none being handled it ends the
        // program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        // SyncApiException::what() is already its text form, with the HTTP status when known.
        return e.what();
    } catch (...) {
        return "Unknown synchronization failure.";
    }
}

SyncStepFailure SyncStepFailure::current()
{
    SyncStepFailure failure;
    // The text is taken by a first rethrow; the caller's handler is still active afterwards, so
    // the second rethrow below finds the same exception.
    failure.text = currentSyncFailureText();
    // The most derived class first: each synchronisation failure is also one of the standard ones.
    try {
        throw;
    } catch (const SyncApiException& e) {
        failure.kind = SyncFailureKind::api;
        failure.apiMessage = e.message();
        failure.statusCode = e.statusCode();
    } catch (const SyncNotReadyError&) {
        failure.kind = SyncFailureKind::notReady;
    } catch (const SyncCursorStalledError& e) {
        failure.kind = SyncFailureKind::cursorStalled;
        // raise rebuilds this exception from the table and the history flag, not from the text.
        failure.table = e.table();
        failure.history = e.history();
    } catch (const SyncStateError&) {
        failure.kind = SyncFailureKind::state;
    } catch (const SyncArgumentError&) {
        failure.kind = SyncFailureKind::argument;
    } catch (const SyncFormatError&) {
        failure.kind = SyncFailureKind::format;
    } catch (const std::invalid_argument&) {
        failure.kind = SyncFailureKind::invalidArgument;
    } catch (const std::logic_error&) {
        failure.kind = SyncFailureKind::logic;
    } catch (...) {
        failure.kind = SyncFailureKind::runtime;
    }
    return failure;
}

void SyncStepFailure::raise() const
{
    // The runtime case leaves the switch for the throw at the end, so no path returns, which
    // [[noreturn]] demands.
    switch (kind) {
    case SyncFailureKind::api:
        throw SyncApiException(apiMessage, statusCode);
    case SyncFailureKind::notReady:
        throw SyncNotReadyError(text);
    case SyncFailureKind::cursorStalled:
        throw SyncCursorStalledError(table, history);
    case SyncFailureKind::state:
        throw SyncStateError(text);
    case SyncFailureKind::argument:
        throw SyncArgumentError(text);
    case SyncFailureKind::format:
        throw SyncFormatError(text);
    case SyncFailureKind::invalidArgument:
        throw std::invalid_argument(text);
    case SyncFailureKind::logic:
        throw std::logic_error(text);
    case SyncFailureKind::runtime:
        break;
    }
    throw std::runtime_error(text);
}

} // namespace valtora
