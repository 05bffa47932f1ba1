/*
 * Composes the operator's text for what() while keeping the bare message and status readable on
 * their own.
 */
#include "features/sync/domain/sync_api_exception.h"

namespace valtora {

namespace {

std::string exceptionText(const std::string& message, std::optional<int> statusCode)
{
    if (!statusCode) return message;
    return "Synchronization API returned HTTP " + std::to_string(*statusCode) + ": " + message;
}

} // namespace

// The base is initialised before the members, so exceptionText reads message before it is moved
// from. Status 503 with "busy" gives "Synchronization API returned HTTP 503: busy".
SyncApiException::SyncApiException(std::string message, std::optional<int> statusCode)
    : std::runtime_error(exceptionText(message, statusCode)), message_(std::move(message)), statusCode_(statusCode)
{
}

} // namespace valtora
