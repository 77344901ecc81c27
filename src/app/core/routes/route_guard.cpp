#include "app/core/routes/route_guard.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/routes/route_table.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_toast.h"

bool SignInGuard::covers(const QString &path)
{
    return path == RoutePaths::writing || path == RoutePaths::firstSync || path == RoutePaths::cardFloat;
}

GuardDecision SignInGuard::check(const QString &target, const QString &current)
{
    if (!covers(target))
        return GuardDecision::pass();
    const bool signedIn = injector.isRegistered<AuthenticationBloc>() && injector.get<AuthenticationBloc>().isAuthenticated();
    if (signedIn)
        return GuardDecision::pass();
    if (target == RoutePaths::login || current == RoutePaths::login)
        return GuardDecision::stay();
    return GuardDecision::redirect(RoutePaths::login);
}

GuardDecision MarathonGuard::check(const QString &, const QString &)
{
    if (!UiFactories::writingMarathonInProgress.make())
        return GuardDecision::pass();
    StyledToast::fail(VeluLocalizations().marathonInProgress());
    return GuardDecision::stay();
}

std::vector<std::unique_ptr<RouteGuard>> defaultRouteGuards()
{
    std::vector<std::unique_ptr<RouteGuard>> guards;
    guards.push_back(std::make_unique<SignInGuard>());
    guards.push_back(std::make_unique<MarathonGuard>());
    return guards;
}
