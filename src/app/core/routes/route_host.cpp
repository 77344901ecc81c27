#include "app/core/routes/route_host.h"

#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/widgets/overlay/motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

RouteHost::RouteHost(RouterDelegates *router, QWidget *parent) : QStackedWidget(parent), router_(router)
{
    setObjectName(QStringLiteral("routeHost"));
    connect(router, &RouterDelegates::navigated, this,
            [this](const QString &path, const QString &pageKey) { show(path, pageKey); });
    if (!router->currentPath().isEmpty())
        show(router->currentPath(), router->currentPageKey());
}

void RouteHost::show(const QString &path, const QString &pageKey)
{
    if (current_ && path == path_)
        return;
    QPointer<QWidget> old = current_;
    // Keys the old screen had go to the new one, not nowhere as the old one is taken off:
    // to the screen itself, whose focus proxy, once it has built where it types, passes
    // them on (a screen that types at once, the card window, has its proxy already).
    QWidget *focused = QApplication::focusWidget();
    const bool hadKeys = old && focused && (focused == old || old->isAncestorOf(focused));
    path_ = path;
    QWidget *screen = RouteTable::routeFor(path).build(this);
    screen->setObjectName(pageKey);
    addWidget(screen);
    setCurrentWidget(screen);
    current_ = screen;
    if (old) {
        removeWidget(old);
        old->hide();
    }
    if (hadKeys)
        screen->setFocus(Qt::OtherFocusReason);

    // A screen shown before the window is (the first one) has nothing to fade from: it
    // comes with the window's first frame, which the fade would hold back.
    const int duration = isVisible() ? Motion::duration(fadeMs) : 0;
    if (duration > 0) {
        auto *effect = new QGraphicsOpacityEffect(screen);
        effect->setOpacity(0.0);
        screen->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", screen);
        fade->setDuration(duration);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QPointer<QWidget> shown = screen;
        connect(fade, &QPropertyAnimation::finished, this, [shown, old] {
            if (shown)
                shown->setGraphicsEffect(nullptr);
            if (old)
                old->deleteLater();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (old) {
        old->deleteLater();
    }
    Q_EMIT screenChanged(screen);
}
