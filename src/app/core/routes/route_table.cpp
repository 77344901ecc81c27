/*
 * Holds the fixed list of routes and answers lookups by scanning it. The tables are built on first
 * use and live until the program ends, so the references handed out stay valid.
 */
#include "app/core/routes/route_table.h"

#include "app/core/di/ui_factories.h"

namespace {
// The screen from its factory (required: start-up refuses to run without it).
std::function<QWidget *(QWidget *)> screenOf(const UiFactory<QWidget *(QWidget *)> &factory)
{
    // Captures the factory by reference and calls it only when a screen is built, so the factory
    // must live as long as the table.
    return [&factory](QWidget *parent) { return factory.make(parent); };
}
} // namespace

const QList<Route> &RouteTable::routes()
{
    static const QList<Route> table{
        {RoutePaths::firstSync, QStringLiteral("first_sync"), screenOf(UiFactories::firstSyncScreen)},
        {RoutePaths::login, QStringLiteral("login"), screenOf(UiFactories::loginScreen)},
        {RoutePaths::writing, QStringLiteral("writing"), screenOf(UiFactories::writingScreen)},
        {RoutePaths::cardFloat, QStringLiteral("card_float"), screenOf(UiFactories::cardFloatScreen)},
    };
    return table;
}

bool RouteTable::isKnown(const QString &path)
{
    for (const Route &route : routes())
        if (route.path == path)
            return true;
    return false;
}

const Route &RouteTable::routeFor(const QString &path)
{
    for (const Route &route : routes())
        if (route.path == path)
            return route;
    // The recursion ends after one step because "/writing" is in the table; removing that entry
    // would make it endless.
    return routeFor(RoutePaths::writing);
}

const QList<QString> &RouteTable::compactRoutes()
{
    static const QList<QString> compact{RoutePaths::cardFloat, RoutePaths::login, RoutePaths::firstSync};
    return compact;
}
