/*
 * Captures a region of the screen into an image file, first by asking the desktop portal over
 * D-Bus and, where that is unavailable, by letting the user drag a rectangle over a still picture
 * of the screen. Both ways are coroutines that wait for a signal, the portal's Response or the
 * overlay's finished, so the event loop keeps running meanwhile. Only the answer unavailable moves
 * SystemScreenCapture on to the second way. The overlay reports one rectangle in picture pixels,
 * and an empty one means cancel.
 */
#include "app/core/platform/screen_capture.h"

#include "core/utils/logger.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace {

const QString screenshotPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString screenshotPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The request object's path is known before the call (the sender's unique name and
// our token), so the answer is listened for before it can arrive.
QString screenshotRequestPath(const QDBusConnection &bus, const QString &token)
{
    // A unique name of :1.42 becomes 1_42, since an element of an object path may hold neither a
    // colon nor a dot.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return screenshotPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

QCoro::Task<ScreenCapture::Result> PortalScreenCapture::capture(QString path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing has been shown to the user at this point, so the X11 overlay can still be tried.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(screenshotPortalService).value())
        co_return Result::unavailable;

    // Random, so that requests on the same connection get different paths. The token becomes a
    // path element, hence just letters and digits.
    const QString token = QStringLiteral("velumark%1").arg(QRandomGenerator::global()->generate());
    const QString handle = screenshotRequestPath(bus, token);
    auto request = std::make_unique<ScreenshotPortalRequest>();
    QPointer<ScreenshotPortalRequest> listener = request.get();
    bus.connect(screenshotPortalService, handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                request.get(), SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(screenshotPortalService, screenshotPortalPath,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), true);
    options.insert(QStringLiteral("modal"), true);
    call << QString() << options;
    // The watcher is a child of the request and is freed with it when the coroutine ends. This
    // reply gives only the request's path; the picture comes later with Response.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request.get());
    co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        Logger::error(QStringLiteral("the screenshot portal refused: ") + reply.error().message());
        co_return Result::unavailable;
    }
    // An older portal may answer on another request path.
    const QString answeredPath = reply.value().path();
    if (answeredPath != handle) {
        bus.disconnect(screenshotPortalService, handle, QStringLiteral("org.freedesktop.portal.Request"),
                       QStringLiteral("Response"), request.get(), SLOT(onResponse(uint, QVariantMap)));
        bus.connect(screenshotPortalService, answeredPath, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), request.get(), SLOT(onResponse(uint, QVariantMap)));
    }
    // The response may have arrived while the reply was awaited. Waiting for answered then would
    // not end, as the signal has already gone out.
    if (!request->done)
        co_await qCoro(listener.data(), &ScreenshotPortalRequest::answered);
    // Any code but 0 counts as a cancel, so a user who turned the portal's dialog down is not met
    // by the overlay next.
    if (request->response != 0)
        co_return Result::cancelled;
    const QUrl uri(request->results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        co_return Result::cancelled;
    // Only a picture is taken: whatever else the answer names is not sent on as a capture.
    QImageReader reader(uri.toLocalFile());
    if (!reader.canRead()) {
        Logger::error(QStringLiteral("the screenshot portal gave no picture"));
        co_return Result::cancelled;
    }
    // QFile::copy does not overwrite, so a file already at the path has to go first.
    QFile::remove(path);
    if (!QFile::copy(uri.toLocalFile(), path)) {
        Logger::error(QStringLiteral("the screenshot could not be copied"));
        co_return Result::cancelled;
    }
    co_return Result::captured;
}

QCoro::Task<ScreenCapture::Result> X11RegionCapture::capture(QString path)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        co_return Result::unavailable;
    // The screen under the pointer is captured; a position on no screen falls back to the primary
    // one.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        co_return Result::unavailable;
    // Taken before the overlay is shown, or the overlay would be in its own picture.
    const QPixmap picture = screen->grabWindow(0);
    auto *overlay = new RegionSelectOverlay(picture);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->setGeometry(screen->geometry());
    // The overlay deletes itself on close, so it may be gone when the wait ends; the guard is null
    // then. The picture is a local of its own and stays usable.
    QPointer<RegionSelectOverlay> guard = overlay;
    overlay->showFullScreen();
    overlay->activateWindow();
    overlay->raise();
    const QRect region = co_await qCoro(overlay, &RegionSelectOverlay::finished);
    if (guard)
        guard->close();
    if (region.isEmpty())
        co_return Result::cancelled;
    // The region is already in picture pixels, and the suffix of the path chooses the file format.
    if (!picture.copy(region).save(path, nullptr, 95))
        co_return Result::cancelled;
    co_return Result::captured;
}

QCoro::Task<ScreenCapture::Result> SystemScreenCapture::capture(QString path)
{
    const Result portal = co_await portal_.capture(path);
    if (portal != Result::unavailable)
        co_return portal;
    co_return co_await region_.capture(path);
}

// --- overlay -------------------------------------------------------------------------

RegionSelectOverlay::RegionSelectOverlay(QPixmap screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), screen_(std::move(screen))
{
    setObjectName(QStringLiteral("regionSelectOverlay"));
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// A drag from x 30 back to x 10 gives left 10, right 30 and a width of 21. A click without a drag
// gives 1 by 1, not an empty rectangle.
QRect RegionSelectOverlay::selection() const
{
    // From the pressed pixel to the current one, both included, whichever way the drag
    // went (QRect::normalized() would drop a row and a column of a drag up or left).
    return QRect(QPoint(std::min(origin_.x(), current_.x()), std::min(origin_.y(), current_.y())),
                 QPoint(std::max(origin_.x(), current_.x()), std::max(origin_.y(), current_.y())));
}

void RegionSelectOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), screen_);
    // The picture itself is dimmed outside the chosen region (a capture, not a theme).
    const QColor shade(0, 0, 0, 110);
    const QRect chosen = dragging_ ? selection() : QRect();
    const QRegion outside = QRegion(rect()).subtracted(chosen);
    for (const QRect &part : outside)
        painter.fillRect(part, shade);
    if (!chosen.isEmpty()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        // A one-pixel pen covers one pixel more than the rectangle's width and height, so the
        // outline is shrunk to stay inside the chosen region.
        painter.drawRect(chosen.adjusted(0, 0, -1, -1));
    }
}

void RegionSelectOverlay::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        finish({});
        return;
    }
    origin_ = current_ = e->position().toPoint();
    dragging_ = true;
    update();
}

void RegionSelectOverlay::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_)
        return;
    current_ = e->position().toPoint();
    update();
}

void RegionSelectOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    current_ = e->position().toPoint();
    dragging_ = false;
    // Widget pixels to picture pixels (the picture has the screen's device pixels).
    const qreal scale = width() > 0 ? qreal(screen_.width()) / width() : 1.0;
    const QRect chosen = selection();
    // A picture 2560 wide in a widget 1280 wide gives scale 2, so a 100 by 50 selection at 10, 20
    // becomes 200 by 100 at 20, 40.
    const QRect region(QPoint(qRound(chosen.left() * scale), qRound(chosen.top() * scale)),
                       QSize(qRound(chosen.width() * scale), qRound(chosen.height() * scale)));
    // The limit of two is in widget pixels and makes a plain click a cancel. The intersection cuts
    // off what a drag past the edge put outside the picture.
    finish(chosen.width() < 2 || chosen.height() < 2 ? QRect() : region.intersected(screen_.rect()));
}

void RegionSelectOverlay::closeEvent(QCloseEvent *e)
{
    // Closed from outside (the window manager): the capture waiting for it ends too.
    finish({});
    QWidget::closeEvent(e);
}

void RegionSelectOverlay::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        finish({});
}

void RegionSelectOverlay::finish(QRect region)
{
    // The capture closes the overlay after finished, and closeEvent then calls this again with an
    // empty rectangle, which must not be reported.
    if (done_)
        return;
    done_ = true;
    Q_EMIT finished(region);
}

