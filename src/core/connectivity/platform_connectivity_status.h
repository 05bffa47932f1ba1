#pragma once

// Whether the platform reports any network connection. A hint only: the ERP's reachability is
// decided by real requests, and the platform may call a network without a route to the ERP online.

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace valtora {

// The kinds the platform reports; `none` when there is no connection.
enum class NetworkConnectionKind { none, ethernet, wifi, mobile, bluetooth, vpn, other };

// The platform's connectivity service, kept behind this seam so that its answers can be scripted.
class NetworkConnectionSource {
public:
    virtual ~NetworkConnectionSource() = default;
    virtual QCoro::Task<std::vector<NetworkConnectionKind>> currentConnections() = 0;
};

// Over QNetworkInformation. Only the glib backend loads without a desktop session; when no backend
// loads, or the backend cannot tell, the answer is `other`, so that the terminal tries the ERP
// rather than declaring itself offline on a guess.
class QtNetworkConnectionSource final : public NetworkConnectionSource {
public:
    QCoro::Task<std::vector<NetworkConnectionKind>> currentConnections() override;
};

class ConnectivityStatus {
public:
    virtual ~ConnectivityStatus() = default;
    virtual QCoro::Task<bool> isOnline() = 0;
};

class PlatformConnectivityStatus final : public ConnectivityStatus {
public:
    PlatformConnectivityStatus();
    explicit PlatformConnectivityStatus(std::shared_ptr<NetworkConnectionSource> source);

    // True when the platform reports at least one connection of any kind (a virtual or an
    // unidentified network included), false when it reports none.
    QCoro::Task<bool> isOnline() override;

private:
    std::shared_ptr<NetworkConnectionSource> source_;
};

} // namespace valtora
