#pragma once

#include <QPointer>
#include <QStackedWidget>

class RouterDelegates;

// Shows the screen of the router's current route. The same path keeps its screen; a
// new path builds the new screen (its objectName is the page key), fades it in (unless
// the window is not shown yet), and takes the old one off at once (so it hears no more
// window events) and deletes it after the fade.
class RouteHost : public QStackedWidget {
    Q_OBJECT
public:
    explicit RouteHost(RouterDelegates *router, QWidget *parent = nullptr);

    QWidget *currentScreen() const { return current_; }
    QString currentPath() const { return path_; }

    static constexpr int fadeMs = 200;

Q_SIGNALS:
    void screenChanged(QWidget *screen);

private:
    void show(const QString &path, const QString &pageKey);

    QPointer<RouterDelegates> router_;
    QPointer<QWidget> current_;
    QString path_;
};
