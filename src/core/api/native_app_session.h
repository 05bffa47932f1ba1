#pragma once

// The device's API session, in memory only: the access token and its expiry. It starts empty at
// every start of the application. The token is a credential: it is never logged or shown.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace valtora {

class NativeAppSession final : public QObject {
    Q_OBJECT

public:
    explicit NativeAppSession(QObject* parent = nullptr);

    // Answers the held token or none.
    QCoro::Task<std::optional<QString>> accessToken() const;
    std::optional<QString> currentAccessToken() const { return accessToken_; }
    // UTC, or none.
    std::optional<QDateTime> accessTokenExpiry() const { return expiresUtc_; }

    // Holds a new token and its expiry.
    void replace(QString accessToken, QDateTime expiresUtc);
    // Clears token and expiry, then sends one invalidated() to every listener connected now.
    // After close() the session is still cleared but nothing is sent.
    void invalidate();
    // Closes the invalidation channel.
    void close();
    bool isClosed() const noexcept { return closed_; }

signals:
    // The invalidation channel: one event per invalidation; events are not kept for later listeners.
    void invalidated();

private:
    std::optional<QString> accessToken_;
    std::optional<QDateTime> expiresUtc_;
    bool closed_ = false;
};

} // namespace valtora
