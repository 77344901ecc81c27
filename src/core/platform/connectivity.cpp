#include "core/platform/connectivity.h"

#include <QNetworkInformation>

QtConnectivity::QtConnectivity(QObject *parent) : Connectivity(parent)
{
    hasBackend_ = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (hasBackend_) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this] { Q_EMIT changed(currentState()); });
    }
}

bool QtConnectivity::currentState() const
{
    if (!hasBackend_ || !QNetworkInformation::instance())
        return true;
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QCoro::Task<bool> QtConnectivity::isConnected()
{
    co_return currentState();
}
