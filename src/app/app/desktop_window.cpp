#include "app/app/desktop_window.h"

#include "app/core/global/application_info.h"
#include "app/core/global/global.h"
#include "app/core/routes/route_host.h"
#include "app/core/theme/theme_application.h"
#include "app/shell/window/resize_frame.h"
#include "app/shell/window/window_actions.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>

DesktopWindow::DesktopWindow(RouterDelegates *router, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      routeHost_(new RouteHost(router, this)),
      resizeFrame_(new ResizeFrame(this))
{
    setObjectName(QStringLiteral("desktopWindow"));
    setWindowTitle(ApplicationInfo::productName());
    // Read as the PNG it is: QIcon's file-name constructor first loads every image
    // plugin to ask whether it reads the file, at each start.
    QImageReader logo(QStringLiteral(":/assets/imgs/logo.png"), "png");
    logo.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(logo.read())));
    setMinimumSize(Global::fullWindowMinimumSize);
    resize(Global::fullWindowSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(routeHost_);
}

void DesktopWindow::closeEvent(QCloseEvent *event)
{
    // The window goes at once; the process ends when the saves are written.
    event->accept();
    WindowActions::exitApp();
}

void DesktopWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The window itself takes no keys: they go to where the author types on the current
    // screen (its focus proxy), once that is on screen.
    QWidget *screen = routeHost_->currentScreen();
    if (QWidget *typing = screen ? screen->focusProxy() : nullptr; typing && typing->isVisible())
        screen->setFocus(event->reason());
}

void DesktopWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Global::mediaSize = QSizeF(size());
    Q_EMIT sizeChanged(size());
}

void DesktopWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().scaffoldBackground);
}
