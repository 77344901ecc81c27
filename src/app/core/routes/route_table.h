#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// The paths of the application.
namespace RoutePaths {
inline const QString firstSync = QStringLiteral("/first-sync");
inline const QString login = QStringLiteral("/login");
inline const QString writing = QStringLiteral("/writing");
inline const QString cardFloat = QStringLiteral("/slip-box/card-float");
} // namespace RoutePaths

// The fixed window sizes of the screens (logical pixels).
namespace RouteWindowSizes {
inline constexpr QSize cardFloat{360, 360};
inline constexpr QSize login{400, 520};
inline constexpr QSize firstSync{400, 520};
} // namespace RouteWindowSizes

// One route: its path, the page key its screen is known by (the screen's objectName),
// and what builds the screen.
struct Route {
    QString path;
    QString pageKey;
    std::function<QWidget *(QWidget *parent)> build;
};

class RouteTable {
public:
    RouteTable() = delete;

    // In the order the router holds them.
    static const QList<Route> &routes();
    // The route of a path; a path that matches none is the writing route.
    static const Route &routeFor(const QString &path);
    static bool isKnown(const QString &path);
    // The compact routes (small windows): the quick-capture card, sign-in, first sync.
    static const QList<QString> &compactRoutes();
};
