/*
 * Gives the error value its text and hash forms and wraps it in an exception that can be thrown.
 * The exception's what() text is built once from ApiError::toString(), which in turn names the
 * recoverability through toText(). Message, title and raw code stay out of that text and are read
 * through the accessors.
 */
#include "core/api/api_error.h"

namespace valtora {

QString toText(Recoverability recoverability)
{
    switch (recoverability) {
    case Recoverability::retry:
        return QStringLiteral("retry");
    case Recoverability::backendSupportRequired:
        return QStringLiteral("backend_support_required");
    case Recoverability::permanent:
        return QStringLiteral("permanent");
    case Recoverability::success:
        return QStringLiteral("success");
    }
    // Reached only by a value outside the enumerators; with no default above, compilers can warn
    // when a new one is not handled.
    return QStringLiteral("retry");
}

ApiError::ApiError(QString code, QString message, std::optional<int> httpStatus, Recoverability recoverability,
                   std::optional<QString> title, std::optional<QString> rawCode)
    : code_(std::move(code)), message_(std::move(message)), httpStatus_(httpStatus), recoverability_(recoverability),
      title_(std::move(title)), rawCode_(std::move(rawCode))
{
}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError(code: ") + code_ + QStringLiteral(", httpStatus: ") +
           (httpStatus_ ? QString::number(*httpStatus_) : QStringLiteral("null")) +
           QStringLiteral(", recoverability: ") + toText(recoverability_) + QStringLiteral(")");
}

std::size_t qHash(const ApiError& error, std::size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, error.code());
    seed = combine(seed, error.message());
    // Presence is hashed apart from the value, so that no status and a status of 0 feed different
    // input.
    seed = combine(seed, error.httpStatus().has_value());
    seed = combine(seed, error.httpStatus().value_or(0));
    seed = combine(seed, static_cast<int>(error.recoverability()));
    seed = combine(seed, error.title().has_value());
    seed = combine(seed, error.title().value_or(QString()));
    seed = combine(seed, error.rawCode().has_value());
    seed = combine(seed, error.rawCode().value_or(QString()));
    return seed;
}

// The base class is initialised before error_, so the text is made while the argument is still
// whole; only then is it moved.
NormalizedApiException::NormalizedApiException(ApiError error)
    : std::runtime_error(
          (QStringLiteral("NormalizedApiException(") + error.toString() + QStringLiteral(")")).toStdString()),
      error_(std::move(error))
{
}

QString NormalizedApiException::toString() const
{
    return QString::fromUtf8(what());
}

} // namespace valtora
