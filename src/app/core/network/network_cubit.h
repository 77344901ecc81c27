#pragma once

#include "app/core/state/cubit.h"
#include "core/platform/connectivity.h"

struct NetworkState {
    ConnectivityResult result = ConnectivityResult::none;
    bool isConnected = false;
    bool operator==(const NetworkState &) const = default;
};

// Follows the machine's connectivity and keeps Global::isOnline. The platform's
// present result is read at construction and handled as the first change: the
// platform may never report one (no network backend), and the program must not
// think it is offline for good.
class NetworkCubit : public Cubit<NetworkState> {
public:
    // Without a connectivity, the platform's (PlatformServices).
    explicit NetworkCubit(Connectivity *connectivity = nullptr, QObject *parent = nullptr);

private:
    void onChanged(ConnectivityResult result);
};
