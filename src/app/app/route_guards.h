#pragma once

#include "app/core/routes/route_guard.h"

// The router's guards over this program's holders: signed in is the registered
// AuthenticationBloc's answer, a running marathon the slot's, a refusal a failure toast.
std::vector<std::unique_ptr<RouteGuard>> applicationRouteGuards();
