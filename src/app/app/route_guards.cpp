/*
 * Builds the route guards from callbacks that look up the sign-in and marathon state when called,
 * not when built.
 */
#include "app/app/route_guards.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/widgets/overlay/styled_toast.h"

std::vector<std::unique_ptr<RouteGuard>> applicationRouteGuards()
{
    return routeGuards(RouteGuardChecks{
        .signedIn = [] {
            // The registration test comes first, so an unregistered bloc counts as signed out.
            return injector.isRegistered<AuthenticationBloc>() && injector.get<AuthenticationBloc>().isAuthenticated();
        },
        .marathonRunning = [] { return UiFactories::writingMarathonInProgress.make(); },
        .refuse = [](const QString &message) { StyledToast::fail(message); },
    });
}
