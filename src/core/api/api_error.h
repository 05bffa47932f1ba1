#pragma once

// The one form in which every failed ERP call reaches its caller: an ApiError (a normalised code,
// a message to show and what the caller may do next) carried by a NormalizedApiException.

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>

namespace valtora {

// What a caller may do after a failed ERP call.
enum class Recoverability {
    retry,                  // the call may be tried again
    backendSupportRequired, // the ERP's back office must act first
    permanent,              // the ERP refused the operation for good
    success,                // the ERP already holds the result; the call counts as done
};

// "retry", "backend_support_required", "permanent", "success".
QString toText(Recoverability recoverability);

class ApiError {
public:
    ApiError(QString code, QString message, std::optional<int> httpStatus, Recoverability recoverability,
             std::optional<QString> title = std::nullopt, std::optional<QString> rawCode = std::nullopt);

    // Upper case, always one of the codes the parser knows.
    const QString& code() const noexcept { return code_; }
    // Never empty.
    const QString& message() const noexcept { return message_; }
    std::optional<int> httpStatus() const noexcept { return httpStatus_; }
    Recoverability recoverability() const noexcept { return recoverability_; }
    const std::optional<QString>& title() const noexcept { return title_; }
    // The code as the ERP sent it (trimmed), only when it is not one the parser knows.
    const std::optional<QString>& rawCode() const noexcept { return rawCode_; }

    // "ApiError(code: AUTH_INVALID, httpStatus: 401, recoverability: retry)"
    QString toString() const;

    friend bool operator==(const ApiError&, const ApiError&) = default;

private:
    QString code_;
    QString message_;
    std::optional<int> httpStatus_;
    Recoverability recoverability_;
    std::optional<QString> title_;
    std::optional<QString> rawCode_;
};

std::size_t qHash(const ApiError& error, std::size_t seed = 0) noexcept;

// The error object of a failed call of the shared ERP client.
class NormalizedApiException : public std::runtime_error {
public:
    explicit NormalizedApiException(ApiError error);

    const ApiError& error() const noexcept { return error_; }
    // "NormalizedApiException(ApiError(...))"
    QString toString() const;

private:
    ApiError error_;
};

} // namespace valtora

template <> struct std::hash<valtora::ApiError> {
    std::size_t operator()(const valtora::ApiError& error) const noexcept { return valtora::qHash(error); }
};
