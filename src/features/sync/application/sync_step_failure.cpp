#include "features/sync/application/sync_upload_failure.h"

namespace valtora {

std::string syncFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // SyncApiException::what() is already its text form, with the HTTP status when known.
        return e.what();
    } catch (...) {
        return "Unknown synchronization failure.";
    }
}

SyncUploadFailure SyncUploadFailure::current()
{
    auto error = std::current_exception();
    return {syncFailureText(error), error};
}

} // namespace valtora
