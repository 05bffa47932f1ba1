/*
 * Reduces Qt's network information to a list of connection kinds, and that list to one yes or no.
 * The source answers `none` only for a reported disconnect; an unknown state becomes `other` and
 * so counts as online. PlatformConnectivityStatus holds the source it was built with and asks it
 * afresh on each call.
 */
#include "core/connectivity/platform_connectivity_status.h"

#include "core/support/logging.h"

#include <QNetworkInformation>

#include <algorithm>

namespace valtora {

namespace {

// Reuses the process-wide instance once a backend is loaded. Otherwise the loads are tried from
// left to right until one succeeds; when all fail the result is null and the next call tries
// again.
QNetworkInformation* networkInformation()
{
    if (auto* instance = QNetworkInformation::instance()) return instance;
    if (QNetworkInformation::loadBackendByName(u"glib") || QNetworkInformation::loadDefaultBackend() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return QNetworkInformation::instance();
    }
    return nullptr;
}

NetworkConnectionKind kindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return NetworkConnectionKind::ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return NetworkConnectionKind::wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return NetworkConnectionKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return NetworkConnectionKind::bluetooth;
    // An unknown medium does not mean no connection, so it ends as `other`, not `none`.
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return NetworkConnectionKind::other;
}

} // namespace

QCoro::Task<std::vector<NetworkConnectionKind>> QtNetworkConnectionSource::currentConnections()
{
    auto* information = networkInformation();
    if (!information) {
        qCInfo(logging::api) << "no network information backend; connectivity is left to the requests";
        co_return std::vector{NetworkConnectionKind::other};
    }
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        co_return std::vector{NetworkConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
        co_return std::vector{NetworkConnectionKind::other};
    // Local and Site reach less than the internet but are still connections, so their medium is
    // reported too.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    co_return std::vector{kindOf(information->transportMedium())};
}

PlatformConnectivityStatus::PlatformConnectivityStatus()
    : PlatformConnectivityStatus(std::make_shared<QtNetworkConnectionSource>())
{
}

PlatformConnectivityStatus::PlatformConnectivityStatus(std::shared_ptr<NetworkConnectionSource> source)
    : source_(std::move(source))
{
}

QCoro::Task<bool> PlatformConnectivityStatus::isOnline()
{
    // The copy lives in the coroutine frame and keeps the source alive across the co_await, even
    // if this object is destroyed meanwhile.
    const auto source = source_;
    const auto connections = co_await source->currentConnections();
    // An empty list has no match and reads as offline.
    co_return std::any_of(connections.begin(), connections.end(),
                          [](NetworkConnectionKind kind) { return kind != NetworkConnectionKind::none; });
}

} // namespace valtora
