#include "features/sync/application/sync_step_failure.h"

namespace valtora {

std::string currentSyncFailureText()
{
    try {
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
    return {currentSyncFailureText(), std::current_exception()};
}

void SyncStepFailure::raise() const
{
    std::rethrow_exception(error);
}

} // namespace valtora
