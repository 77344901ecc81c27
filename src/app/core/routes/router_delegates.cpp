/*
 * Takes a requested path through the known-route check and the guards, and only then commits and
 * announces it. A redirect starts this over with the new path, so its target faces all the guards
 * too.
 */
#include "app/core/routes/router_delegates.h"

#include "app/core/routes/route_table.h"
#include "core/utils/logger.h"

RouterDelegates::RouterDelegates(QString initialPath, RouteListener listener,
                                 std::vector<std::unique_ptr<RouteGuard>> guards, QObject *parent)
    : QObject(parent),
      initialPath_(initialPath.isEmpty() ? RoutePaths::writing : std::move(initialPath)),
      listener_(std::move(listener)),
      guards_(std::move(guards))
{
}

RouterDelegates::~RouterDelegates() = default;

QString RouterDelegates::currentPageKey() const
{
    return currentPath_.isEmpty() ? QString() : RouteTable::routeFor(currentPath_).pageKey;
}

void RouterDelegates::build()
{
    if (built_)
        return;
    // Set before navigating, so a replace() made by a listener during the first build navigates
    // instead of only changing the initial path.
    built_ = true;
    navigate(initialPath_, 0);
}

void RouterDelegates::replace(const QString &path)
{
    if (!built_) {
        initialPath_ = path.isEmpty() ? RoutePaths::writing : path;
        return;
    }
    navigate(path, 0);
}

void RouterDelegates::navigate(QString path, int depth)
{
    if (!RouteTable::isKnown(path))
        path = RoutePaths::writing;
    // A guard that redirects to a guarded route again would loop.
    if (depth > 4) {
        // Depths 0 to 4 run the guards: four redirects are followed, and a fifth ends here with
        // the current route unchanged.
        Logger::info(QStringLiteral("navigation to %1 stopped: the guards redirect in a loop").arg(path));
        return;
    }
    for (const auto &guard : guards_) {
        const GuardDecision decision = guard->check(path, currentPath_);
        if (decision.kind == GuardDecision::Kind::stay)
            return;
        if (decision.kind == GuardDecision::Kind::redirect) {
            navigate(decision.path, depth + 1);
            return;
        }
    }
    // Read before currentPath_ changes, since the key is derived from it; receivers of the signal
    // already see the new path.
    const QString previousKey = currentPageKey();
    currentPath_ = path;
    Q_EMIT navigated(path, currentPageKey(), previousKey);
    if (listener_)
        listener_(path);
}
