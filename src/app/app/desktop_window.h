#pragma once

#include <QWidget>

class ResizeFrame;
class RouteHost;
class RouterDelegates;

// The one top-level window: frameless (the title bar is drawn by the screens), with
// drag-to-resize edges, showing the router's current screen. Closing it ends the program
// once the open page and the queued profile saves are written.
class DesktopWindow : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWindow(RouterDelegates *router, QWidget *parent = nullptr);

    RouteHost *routeHost() const { return routeHost_; }
    ResizeFrame *resizeFrame() const { return resizeFrame_; }

Q_SIGNALS:
    void sizeChanged(QSize size);

protected:
    void closeEvent(QCloseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    RouteHost *routeHost_;
    ResizeFrame *resizeFrame_;
};
