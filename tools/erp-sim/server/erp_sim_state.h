#pragma once

#include "erp_sim_http.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace valtora::erpsim {

// An access token the session endpoint handed out. Ids count from 1 in issue order, so tests can
// say "the resend carried the second token" without holding the token text.
struct IssuedAccessToken {
    int id = 0;
    QString token;
    QDateTime expiresUtc;
};

struct AccessTokenCheck {
    enum class Result { valid, unknown, expired };
    Result result = Result::unknown;
    int tokenId = 0;     // 0 when unknown
    ErpSimTenant tenant; // the tenant of the device the token was issued to
};

// The ERP's view of its devices: which refresh tokens it accepts, for which tenant, and the access
// tokens it issued. Safe to use from any thread (a test may drive it while the simulator serves
// from its own thread).
class ErpSimState {
public:
    using Clock = std::function<QDateTime()>;

    ErpSimState();

    // Accepts `refreshToken` from now on; its access tokens are valid for `tenant` only.
    void addDevice(const QString& refreshToken, const ErpSimTenant& tenant);
    // Refuses later refreshes with this token (401). Access tokens already issued stay valid until
    // they expire; call expireAccessTokens() to end them too.
    void revokeRefreshToken(const QString& refreshToken);
    // Every access token issued so far counts as expired from now on.
    void expireAccessTokens();

    void setAccessTokenLifetime(std::chrono::seconds lifetime);
    std::chrono::seconds accessTokenLifetime() const;
    // The simulator's clock (UTC); the system clock unless a test fixes it.
    void setClock(Clock clock);
    QDateTime nowUtc() const;

    // None when the refresh token is unknown or revoked.
    std::optional<IssuedAccessToken> issueAccessToken(const QString& refreshToken);
    AccessTokenCheck checkAccessToken(const QString& token) const;
    int issuedAccessTokenCount() const;

private:
    struct Device {
        ErpSimTenant tenant;
        bool revoked = false;
    };
    struct Token {
        int id = 0;
        QString refreshToken;
        QDateTime expiresUtc;
    };

    QDateTime nowLocked() const;

    mutable QMutex mutex_;
    Clock clock_;
    std::chrono::seconds lifetime_{std::chrono::minutes(15)};
    QHash<QString, Device> devices_;
    QHash<QString, Token> tokens_;
    int lastTokenId_ = 0;
};

} // namespace valtora::erpsim
