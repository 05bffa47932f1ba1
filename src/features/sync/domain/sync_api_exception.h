#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace valtora {

// A failure of the synchronisation API: an error answer, an answer whose shape is wrong, or a
// request that never got an answer. what() is the text shown to the operator: "Synchronization
// API returned HTTP <status>: <message>" when a status is known, else the message alone.
class SyncApiException : public std::runtime_error {
public:
    explicit SyncApiException(std::string message, std::optional<int> statusCode = std::nullopt);

    const std::string& message() const noexcept { return message_; }
    std::optional<int> statusCode() const noexcept { return statusCode_; }

private:
    std::string message_;
    std::optional<int> statusCode_;
};

} // namespace valtora
