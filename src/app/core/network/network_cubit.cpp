/*
 * Turns every connectivity result, the one present at construction included, into a NetworkState
 * and the global online flag.
 */
#include "app/core/network/network_cubit.h"

#include "app/core/global/global.h"
#include "core/platform/platform_services.h"

NetworkCubit::NetworkCubit(Connectivity *connectivity, QObject *parent) : Cubit(NetworkState(), parent)
{
    Connectivity *source = connectivity ? connectivity : &PlatformServices::connectivity();
    connect(source, &Connectivity::resultChanged, this, [this](ConnectivityResult r) { onChanged(r); });
    onChanged(source->currentResult());
}

void NetworkCubit::onChanged(ConnectivityResult result)
{
    const bool connected = result != ConnectivityResult::none;
    // Set before the emit, so code run by emitState() already reads the new flag.
    Global::isOnline = connected;
    emitState(NetworkState{.result = result, .isConnected = connected});
}
