#pragma once

// Turns a failure of the HTTP client or an ERP error body into an ApiError: the table of known
// codes, the codes given to failures without one, and the message to show. Holds no state.

#include "core/api/api_error.h"
#include "core/api/http_types.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace valtora {

struct ApiErrorClassification {
    QString code;
    Recoverability recoverability = Recoverability::retry;
    std::optional<QString> rawCode;

    friend bool operator==(const ApiErrorClassification&, const ApiErrorClassification&) = default;
};

class ApiErrorParser {
public:
    // Classifies by the failure's kind; an answer with a failure status is read by parse().
    ApiError parseHttpException(const HttpFailure& failure) const;

    // Reads an error body (a JSON object, a text, or anything else) and its status.
    ApiError parse(const nlohmann::ordered_json& body, std::optional<int> httpStatus) const;

    // A code (trimmed and compared in upper case) decides when it is present; the status otherwise.
    ApiErrorClassification classify(const std::optional<QString>& code, std::optional<int> httpStatus) const;

    static QString timeoutMessage();
    static QString cancelledMessage();
    static QString unreachableMessage();
    // "The request failed with status 404." or, without a status, "The request could not be completed."
    static QString fallbackMessage(std::optional<int> httpStatus);
};

} // namespace valtora
