#pragma once

#include "app/core/routes/route_guard.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Maps paths to screens and guards every navigation. Nothing is shown before build():
// the first build runs the guards on the initial path too, so a signed-out start on
// "/writing" shows "/login" from the first frame. After every navigation the guards let
// through (a guard's redirect included) `navigated` is sent, then the route listener
// is called with the new location.
class RouterDelegates : public QObject {
    Q_OBJECT
public:
    using RouteListener = std::function<void(const std::optional<QString> &location)>;

    // An empty initial path is "/writing". `guards` check every navigation, in order.
    RouterDelegates(QString initialPath, RouteListener listener, std::vector<std::unique_ptr<RouteGuard>> guards = {},
                    QObject *parent = nullptr);
    ~RouterDelegates() override;

    QString initialPath() const { return initialPath_; }
    // "" until the first build.
    QString currentPath() const { return currentPath_; }
    QString currentPageKey() const;
    bool isBuilt() const { return built_; }

    // The first build: navigates to the initial path (once).
    void build();
    // Replaces the current route. A path that matches no route goes to "/writing".
    // Before the first build only the initial path changes.
    void replace(const QString &path);

Q_SIGNALS:
    // The committed route: the route host shows its screen.
    void navigated(const QString &path, const QString &pageKey, const QString &previousPageKey);

private:
    void navigate(QString path, int depth);

    QString initialPath_;
    RouteListener listener_;
    std::vector<std::unique_ptr<RouteGuard>> guards_;
    QString currentPath_;
    bool built_ = false;
};
