/*
 * Downloads one web picture and shows it with zoom and pan, above a round close button in a dialog
 * that fades in. Where the picture is drawn follows from two values, zoom_ and pan_, which the
 * mouse, wheel, pinch, glide and spring code all change. After such a change clampPan() has to run
 * before the repaint, since its limits depend on the current zoom. status_ decides what is painted
 * and whether input has any effect.
 */
#include "app/features/markdown_render/dialogs/image_preview_dialog.h"

#include "app/core/global/plain_text.h"
#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// A small round floating button with a close glyph.
class ImagePreviewCloseButton : public QAbstractButton {
public:
    explicit ImagePreviewCloseButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; without it the
        // underMouse() colour in paintEvent would lag behind.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeTokens &t = currentTokens();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? t.fabBackground.darker(108) : t.fabBackground);
        // Drawn 1 px inside the button, so the smoothed edge of the 38 px circle is not cut off.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const int glyph = 18;
        p.drawPixmap((width() - glyph) / 2, (height() - glyph) / 2,
                     glyphPixmap(Glyphs::close, t.fabForeground, glyph, devicePixelRatioF()));
    }
};

}  // namespace

ImageZoomView::ImageZoomView(QUrl url, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imageZoomView"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    // A refused address fails without statusChanged, as nothing can be connected during
    // construction; the creator has to read status() once. No request is made and network_ stays
    // null.
    if (!markdown_html::isWebAddress(url)) {
        status_ = Status::failed;
        return;
    }
    network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Follows redirects between http addresses, between https addresses and from http up to https,
    // but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network_->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the server gives no size, so the received count is checked too.
        // abort() makes the reply emit finished with an error, which leads to fail() below.
        if (received > maxBytes || total > maxBytes) {
            reply->abort();
            return;
        }
        // 25 of 100 bytes give 0.25; a total of -1 or 0 gives -1, the mark for an unknown size.
        progress_ = total > 0 ? qreal(received) / qreal(total) : -1;
        update();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deleted later because the reply is still emitting this signal, and its error and data
        // are read below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return fail();
        const QImage image = QImage::fromData(reply->readAll());
        if (image.isNull())
            return fail();
        setImage(image);
    });
}

// Shows a picture from the start position, whatever the zoom and pan were before. A null picture
// ends in the failed state. The signal comes last, so a listener already sees the new status, zoom
// and pan.
void ImageZoomView::setImage(const QImage &image)
{
    // The old picture's glide and spring must not move or size the new one.
    if (fling_)
        fling_->stop();
    if (spring_)
        spring_->stop();
    image_ = image;
    zoom_ = 1.0;
    pan_ = {};
    status_ = image_.isNull() ? Status::failed : Status::shown;
    update();
    Q_EMIT statusChanged(status_);
}

void ImageZoomView::fail()
{
    status_ = Status::failed;
    update();
    Q_EMIT statusChanged(status_);
}

// The picture's place at zoom 1 with no pan; empty without a picture or a view size. In an 800x600
// view, a 1600x800 picture becomes 800x400 at (0, 100), while a 200x100 one keeps its size at
// (300, 250). Comparing widths is enough, because scaling keeps the proportions.
QRectF ImageZoomView::fittedRect() const
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return {};
    QSizeF size = image_.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    // A small picture is not blown up to fill the view.
    if (size.width() > image_.width())
        size = image_.size();
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// Scales the fitted size by zoom_ and moves its centre by pan_, so pan_ is in view pixels and not
// in picture pixels. In an 800x600 view, a fitted 800x400 at zoom 2 and pan (50, 0) is 1600x800
// with its corner at (-350, -100).
QRectF ImageZoomView::imageRect() const
{
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return {};
    const QSizeF size = fitted.size() * zoom_;
    const QPointF centre = QRectF(rect()).center() + pan_;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void ImageZoomView::clampPan()
{
    // The picture may be moved until its edge reaches the middle of the view, no further.
    const QSizeF size = fittedRect().size() * zoom_;
    // In a view 800 wide, a picture 1600 wide may move 400 + 400 = 800 px, half its own width. One
    // 400 wide may move 0 + 400 px, which puts its centre on the view's border.
    const qreal limitX = qMax<qreal>(0, (size.width() - width()) / 2) + width() / 2.0;
    const qreal limitY = qMax<qreal>(0, (size.height() - height()) / 2) + height() / 2.0;
    pan_.setX(std::clamp(pan_.x(), -limitX, limitX));
    pan_.setY(std::clamp(pan_.y(), -limitY, limitY));
}

void ImageZoomView::zoomBy(qreal factor, QPointF anchor, bool gestureRunning)
{
    // A pinch value of -1 or less arrives as a factor of 0 or below, which would leave no usable
    // size.
    if (status_ != Status::shown || factor <= 0)
        return;
    // A glide's pans and a spring's zooms were worked out before this zoom; their next
    // frames would undo it.
    if (fling_)
        fling_->stop();
    if (spring_)
        spring_->stop();
    const qreal low = gestureRunning ? minOvershoot : minZoom;
    const qreal high = gestureRunning ? maxOvershoot : maxZoom;
    const qreal next = std::clamp(zoom_ * factor, low, high);
    // Keep the point under the anchor where it is.
    const QPointF centre = QRectF(rect()).center();
    // With the view's centre at 400, an anchor at 500 and no pan, going from zoom 1 to 2 sets the
    // pan to -100: the point 100 px right of the centre is now 200 px right of 300, again at 500.
    // The ratio uses the clamped zoom, so the picture does not drift once a bound is reached, and
    // it needs the old zoom_, so that is replaced afterwards.
    const QPointF fromCentre = anchor - centre - pan_;
    pan_ -= fromCentre * (next / zoom_ - 1.0);
    zoom_ = next;
    clampPan();
    update();
}

// Brings a zoom outside the resting bounds back to the nearer one, as 3.4 to 3.0; a zoom within
// them, such as 2.0, stays. The OutBack curve runs slightly past the target before it comes to
// rest.
void ImageZoomView::settle()
{
    const qreal target = std::clamp(zoom_, minZoom, maxZoom);
    if (qFuzzyCompare(target, zoom_))
        return;
    // Made on first use and then kept, so the handler is connected only once.
    if (!spring_) {
        spring_ = new QVariantAnimation(this);
        spring_->setEasingCurve(QEasingCurve::OutBack);
        connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            zoom_ = value.toReal();
            // The pan limits shrink with the picture, so they are applied again on each frame.
            clampPan();
            update();
        });
    }
    spring_->stop();
    const int ms = Motion::duration(250);
    // Without a positive duration the end state is set at once and no animation runs.
    if (ms <= 0) {
        zoom_ = target;
        clampPan();
        update();
        return;
    }
    spring_->setDuration(ms);
    spring_->setStartValue(zoom_);
    spring_->setEndValue(target);
    spring_->start();
}

void ImageZoomView::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 for one step of a common wheel. One notch zooms by 1.15 and one back by
    // 1/1.15, so they cancel out within the bounds; a fine wheel's 30 is a quarter notch, about
    // 1.036.
    const qreal notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoomBy(std::pow(1.15, notches), event->position(), false);
    // Accepted even when nothing zooms, so the wheel does not also scroll something behind the
    // view.
    event->accept();
}

void ImageZoomView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && status_ == Status::shown) {
        if (fling_)
            fling_->stop();  // a press catches a gliding picture
        // A set dragFrom_ is what marks a drag in progress. The trail starts anew, so an earlier
        // drag cannot affect this one's speed.
        dragFrom_ = event->position();
        trail_ = {{event->position(), event->timestamp()}};
        setCursor(Qt::ClosedHandCursor);
    }
}

void ImageZoomView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragFrom_)
        return;
    // Adds only the step since the last event. As dragFrom_ follows the pointer even while
    // clampPan() holds the picture, dragging back moves it at once.
    pan_ += event->position() - *dragFrom_;
    dragFrom_ = event->position();
    // A move at 250 ms drops the points from before 150 ms, but two points always stay, as the
    // release needs two to measure a speed.
    trail_.append({event->position(), event->timestamp()});
    // Only the last moments count for the speed.
    while (trail_.size() > 2 && event->timestamp() - trail_.first().second > quint64(stillMs))
        trail_.removeFirst();
    clampPan();
    update();
}

void ImageZoomView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool dragging = dragFrom_.has_value();
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
    // A click without movement has a single point and starts no glide.
    if (!dragging || trail_.size() < 2)
        return;
    const auto [lastPoint, lastTime] = trail_.last();
    const auto [firstPoint, firstTime] = trail_.first();
    // The points and times above are copies, so they remain valid after the trail is cleared.
    trail_.clear();
    // A pointer held still before the release means the picture was put down. Equal times would
    // divide by zero in the speed.
    if (event->timestamp() - lastTime > quint64(stillMs) || lastTime <= firstTime)
        return;
    // 50 px in 100 ms are 500 px a second, which the line for the end point turns into a glide of
    // 500 * 0.25 = 125 px.
    const QPointF velocity = (lastPoint - firstPoint) * (1000.0 / qreal(lastTime - firstTime));
    if (std::hypot(velocity.x(), velocity.y()) < minFlingSpeed)
        return;
    const QPointF from = pan_;
    // The end may lie beyond the pan limits; clampPan() holds the picture at the limit on each
    // frame.
    const QPointF to = pan_ + velocity * (flingReachMs / 1000.0);
    if (!fling_) {
        fling_ = new QVariantAnimation(this);
        fling_->setEasingCurve(QEasingCurve::OutCubic);
        connect(fling_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            pan_ = value.toPointF();
            clampPan();
            update();
        });
    }
    fling_->stop();
    const int ms = Motion::duration(flingMs);
    if (ms <= 0) {
        pan_ = to;
        clampPan();
        update();
        return;
    }
    fling_->setDuration(ms);
    fling_->setStartValue(from);
    fling_->setEndValue(to);
    fling_->start();
}

// Native gestures have no handler of their own in QWidget, so they are picked out here. A zoom
// gesture carries the change since its last event: 0.05 becomes the factor 1.05.
bool ImageZoomView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture)
            zoomBy(1.0 + gesture->value(), gesture->position(), true);
        else if (gesture->gestureType() == Qt::EndNativeGesture)
            settle();
        // Other native gestures are consumed as well, without effect.
        return true;
    }
    return QWidget::event(event);
}

void ImageZoomView::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (status_) {
    case Status::shown: {
        const QRectF target = imageRect();
        QPainterPath clip;
        // The clip is in view coordinates, so the corners keep their radius at any zoom.
        clip.addRoundedRect(target, cornerRadius, cornerRadius);
        p.setClipPath(clip);
        p.drawImage(target, image_);
        break;
    }
    case Status::loading: {
        // A ring of the received share (a turning arc while the size is unknown).
        const QRectF ring(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        p.setPen(QPen(t.divider, 4));
        p.drawEllipse(ring);
        p.setPen(QPen(t.accent, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise. The
        // start of 90 * 16 is therefore the top, and a negative span runs clockwise: 0.5 gives
        // -2880, half the ring. An unknown size gives a quarter.
        const int span = progress_ >= 0 ? int(-360 * 16 * progress_) : -90 * 16;
        p.drawArc(ring, 90 * 16, span);
        break;
    }
    case Status::failed: {
        const QRectF box(width() / 2.0 - 60, height() / 2.0 - 45, 120, 90);
        p.setPen(Qt::NoPen);
        p.setBrush(t.card);
        p.drawRoundedRect(box, cornerRadius, cornerRadius);
        const int glyph = 36;
        p.drawPixmap(QPointF(box.center().x() - glyph / 2.0, box.center().y() - glyph / 2.0),
                     glyphPixmap(Glyphs::info, t.neutralGrey, glyph, devicePixelRatioF()));
        break;
    }
    }
}

ImagePreviewDialog::ImagePreviewDialog(QString url, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imagePreviewDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    view_ = new ImageZoomView(QUrl(url), this);
    // The stretch gives the picture all the height that the close button and the spacing leave.
    column->addWidget(view_, 1);
    auto *close = new ImagePreviewCloseButton(this);
    close->setObjectName(QStringLiteral("imagePreviewClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { StyledDialog::dismissContaining(this); });
    close_ = close;
    column->addWidget(close_, 0, Qt::AlignHCenter);
    onLanguageChange(this, [this] { close_->setToolTip(plainToolTip(VeluLocalizations().close())); });
    close_->setToolTip(plainToolTip(VeluLocalizations().close()));

    auto *fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade);
    // The dialog may be closed before the fade ends, so the callback checks that it still exists.
    // Removing the effect also deletes it, and spares later repaints the detour through an
    // offscreen image.
    QPointer<ImagePreviewDialog> self(this);
    Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::Linear, [self] {
        if (self)
            self->setGraphicsEffect(nullptr);
    });
}

QSize ImagePreviewDialog::sizeHint() const
{
    // As wide as the window and at most its height less 16 px.
    const QWidget *host = parentWidget() ? parentWidget() : window();
    // Without a parent, window() is this widget itself, whose own size says nothing about the
    // space available. A host of 1280x800 gives 1280x784.
    if (host && host != this)
        return {host->width(), host->height() - 16};
    return {800, 600};
}
