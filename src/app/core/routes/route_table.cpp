#include "app/core/routes/route_table.h"

#include "app/core/di/ui_factories.h"
#include "app/core/routes/simple_screen.h"

namespace {
// The screen from its factory, or the simple screen while none is set.
std::function<QWidget *(QWidget *)> screenOf(const UiFactory<QWidget *(QWidget *)> &factory, QString path)
{
    return [&factory, path](QWidget *parent) -> QWidget * {
        if (factory.isSet())
            if (QWidget *screen = factory.make(parent))
                return screen;
        return new SimpleScreen(path, parent);
    };
}
} // namespace

const QList<Route> &RouteTable::routes()
{
    static const QList<Route> table{
        {RoutePaths::firstSync, QStringLiteral("first_sync"), screenOf(UiFactories::firstSyncScreen, RoutePaths::firstSync)},
        {RoutePaths::login, QStringLiteral("login"), screenOf(UiFactories::loginScreen, RoutePaths::login)},
        {RoutePaths::writing, QStringLiteral("writing"), screenOf(UiFactories::writingScreen, RoutePaths::writing)},
        {RoutePaths::cardFloat, QStringLiteral("card_float"), screenOf(UiFactories::cardFloatScreen, RoutePaths::cardFloat)},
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
    return routeFor(RoutePaths::writing);
}

const QList<QString> &RouteTable::compactRoutes()
{
    static const QList<QString> compact{RoutePaths::cardFloat, RoutePaths::login, RoutePaths::firstSync};
    return compact;
}
