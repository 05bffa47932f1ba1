#include "core/api/native_app_session.h"

namespace valtora {

NativeAppSession::NativeAppSession(QObject* parent) : QObject(parent) {}

QCoro::Task<std::optional<QString>> NativeAppSession::accessToken() const
{
    // A copy made here: QCoro 0.8 moves from a non-const lvalue given to co_return.
    co_return std::optional<QString>(accessToken_);
}

void NativeAppSession::replace(QString accessToken, QDateTime expiresUtc)
{
    accessToken_ = std::move(accessToken);
    expiresUtc_ = expiresUtc.toUTC();
}

void NativeAppSession::invalidate()
{
    accessToken_.reset();
    expiresUtc_.reset();
    if (!closed_) emit invalidated();
}

void NativeAppSession::close()
{
    closed_ = true;
}

} // namespace valtora
