/*
 * Two checks that the router runs before it commits a route, each asking the rest of the program
 * through a callback. They hold no state of their own, so every navigation gets a fresh answer.
 */
#include "app/core/routes/route_guard.h"

#include "app/core/routes/route_table.h"
#include "app/l10n/velu_localizations.h"

SignInGuard::SignInGuard(std::function<bool()> signedIn) : signedIn_(std::move(signedIn)) {}

bool SignInGuard::covers(const QString &path)
{
    // "/login" must stay out of this list: the redirect below is itself checked again and has to
    // pass.
    return path == RoutePaths::writing || path == RoutePaths::firstSync || path == RoutePaths::cardFloat;
}

GuardDecision SignInGuard::check(const QString &target, const QString &current)
{
    if (!covers(target))
        return GuardDecision::pass();
    if (signedIn_ && signedIn_())
        return GuardDecision::pass();
    if (target == RoutePaths::login || current == RoutePaths::login)
        return GuardDecision::stay();
    return GuardDecision::redirect(RoutePaths::login);
}

MarathonGuard::MarathonGuard(std::function<bool()> running, std::function<void(const QString &)> refuse)
    : running_(std::move(running)), refuse_(std::move(refuse))
{
}

GuardDecision MarathonGuard::check(const QString &, const QString &)
{
    if (!running_ || !running_())
        return GuardDecision::pass();
    // The refusal itself does not depend on the callback; without one the navigation stops
    // silently.
    if (refuse_)
        refuse_(VeluLocalizations().marathonInProgress());
    return GuardDecision::stay();
}

std::vector<std::unique_ptr<RouteGuard>> routeGuards(RouteGuardChecks checks)
{
    std::vector<std::unique_ptr<RouteGuard>> guards;
    // The router stops at the first guard that does not pass, so this order decides which one
    // answers.
    guards.push_back(std::make_unique<SignInGuard>(std::move(checks.signedIn)));
    guards.push_back(std::make_unique<MarathonGuard>(std::move(checks.marathonRunning), std::move(checks.refuse)));
    return guards;
}
