#include "core/platform/connectivity.h"

#include <QCoroTask>
#include <QNetworkInformation>
#include <gtest/gtest.h>

namespace {

// The backend (its plugins and the system's network libraries) loads on follow() or
// the first isConnected(), not when the service is made or its state is read.
TEST(QtConnectivityTest, TheBackendLoadsWhenFollowedOrAskedNotWhenMade)
{
    if (QNetworkInformation::instance())
        GTEST_SKIP() << "a backend is loaded already in this process";
    QtConnectivity made;
    EXPECT_EQ(made.currentResult(), ConnectivityResult::other);
    EXPECT_EQ(QNetworkInformation::instance(), nullptr);

    QtConnectivity asked;
    QCoro::waitFor(asked.isConnected());
    const bool hasBackend = QNetworkInformation::instance() != nullptr;
    if (!hasBackend)
        GTEST_SKIP() << "no network information backend here";

    // Loaded once: following again changes nothing, and the state is the backend's.
    asked.follow();
    const bool reachable =
        QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
    EXPECT_EQ(QCoro::waitFor(asked.isConnected()), reachable);
}

} // namespace
