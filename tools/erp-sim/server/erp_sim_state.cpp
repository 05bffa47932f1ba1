/*
 * Holds the registered devices and the access tokens issued to them, in two hashes under one
 * mutex, along with the clock and the token lifetime. issueAccessToken() looks up the refresh
 * token and stores a new token that refers back to it; checkAccessToken() follows that reference
 * to the tenant and compares the expiry with the clock. Expired tokens stay in the hash, which is
 * how they are told apart from unknown ones.
 */
#include "erp_sim_state.h"

#include <QMutexLocker>
#include <QRandomGenerator>

#include <array>

namespace valtora::erpsim {

namespace {

// Opaque, unguessable text, like a real ERP's tokens; tests never need to predict it.
QString randomToken()
{
    // Eight 32-bit words give 256 random bits; the 32 bytes become 43 Base64 characters without
    // padding.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

ErpSimState::ErpSimState() : clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

void ErpSimState::addDevice(const QString& refreshToken, const ErpSimTenant& tenant)
{
    QMutexLocker lock(&mutex_);
    // Adding a refresh token again replaces its device: a revocation is lifted, and tokens already
    // issued from it report the new tenant.
    devices_.insert(refreshToken, Device{tenant, false});
}

void ErpSimState::revokeRefreshToken(const QString& refreshToken)
{
    QMutexLocker lock(&mutex_);
    const auto device = devices_.find(refreshToken);
    if (device != devices_.end()) device->revoked = true;
}

void ErpSimState::expireAccessTokens()
{
    QMutexLocker lock(&mutex_);
    const QDateTime past = nowLocked().addMSecs(-1);
    for (Token& token : tokens_) {
        // Expiries only move back, so a token that ran out earlier keeps its time.
        if (token.expiresUtc > past) token.expiresUtc = past;
    }
}

void ErpSimState::setAccessTokenLifetime(std::chrono::seconds lifetime)
{
    QMutexLocker lock(&mutex_);
    lifetime_ = lifetime;
}

std::chrono::seconds ErpSimState::accessTokenLifetime() const
{
    QMutexLocker lock(&mutex_);
    return lifetime_;
}

void ErpSimState::setClock(Clock clock)
{
    QMutexLocker lock(&mutex_);
    clock_ = std::move(clock);
}

QDateTime ErpSimState::nowUtc() const
{
    QMutexLocker lock(&mutex_);
    return nowLocked();
}

// The caller must hold mutex_. The clock function runs under that lock, so one that calls back
// into this object would deadlock.
QDateTime ErpSimState::nowLocked() const
{
    return clock_().toUTC();
}

std::optional<IssuedAccessToken> ErpSimState::issueAccessToken(const QString& refreshToken)
{
    QMutexLocker lock(&mutex_);
    const auto device = devices_.constFind(refreshToken);
    if (device == devices_.cend() || device->revoked) return std::nullopt;
    // The lifetime is applied at issue, so setAccessTokenLifetime() changes later tokens only.
    IssuedAccessToken issued{++lastTokenId_, randomToken(),
                             nowLocked().addSecs(static_cast<qint64>(lifetime_.count()))};
    tokens_.insert(issued.token, Token{issued.id, refreshToken, issued.expiresUtc});
    return issued;
}

AccessTokenCheck ErpSimState::checkAccessToken(const QString& token) const
{
    QMutexLocker lock(&mutex_);
    const auto found = tokens_.constFind(token);
    if (found == tokens_.cend()) return {};
    const ErpSimTenant tenant = devices_.value(found->refreshToken).tenant;
    // The comparison is strict: at the exact instant of expiresUtc the token already counts as
    // expired.
    const auto result =
        found->expiresUtc > nowLocked() ? AccessTokenCheck::Result::valid : AccessTokenCheck::Result::expired;
    return {result, found->id, tenant};
}

int ErpSimState::issuedAccessTokenCount() const
{
    QMutexLocker lock(&mutex_);
    return lastTokenId_;
}

} // namespace valtora::erpsim
