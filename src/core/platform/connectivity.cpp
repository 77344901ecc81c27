/*
 * Answers whether the machine is online, and over which medium, from Qt's network information. The
 * first follow() or isConnected() loads the backend and connects its signals; reads before that
 * answer connected and other.
 */
#include "core/platform/connectivity.h"

#include <QNetworkInformation>

#include <utility>

QtConnectivity::QtConnectivity(QObject *parent) : Connectivity(parent) {}

void QtConnectivity::follow()
{
    // The flag is set before the load, so a second call neither connects the signals twice nor
    // tries a failed load again.
    if (std::exchange(loaded_, true))
        return;
    hasBackend_ = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (hasBackend_) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] {
            Q_EMIT changed(currentState());
            Q_EMIT resultChanged(currentResult());
        });
        connect(QNetworkInformation::instance(), &QNetworkInformation::transportMediumChanged, this,
                [this] { Q_EMIT resultChanged(currentResult()); });
    }
    // Until now the answer was unknown, counted as connected.
    if (!currentState()) {
        // Listeners may have started from the assumed answer, so an offline start is told to them
        // as a change.
        Q_EMIT changed(false);
        Q_EMIT resultChanged(ConnectivityResult::none);
    }
}

ConnectivityResult QtConnectivity::currentResult() const
{
    if (!currentState())
        return ConnectivityResult::none;
    if (!hasBackend_ || !QNetworkInformation::instance())
        return ConnectivityResult::other;
    switch (QNetworkInformation::instance()->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectivityResult::wifi;
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectivityResult::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectivityResult::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectivityResult::bluetooth;
    default:
        return ConnectivityResult::other;
    }
}

bool QtConnectivity::currentState() const
{
    if (!hasBackend_ || !QNetworkInformation::instance())
        return true;
    // Disconnected alone counts as offline; an unknown state, or one that reaches just the local
    // network, counts as connected.
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QCoro::Task<bool> QtConnectivity::isConnected()
{
    follow();
    co_return currentState();
}
