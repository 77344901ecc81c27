#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointF>
#include <QUrl>
#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QVariantAnimation;

// One web picture with zoom and pan: drag pans; the wheel and pinch gestures zoom. The
// zoom starts at 1 with the picture centred (fitted into the view) and rests between
// 0.9 and 3; a pinch may stretch it to 0.7 and 3.5 before it springs back. Only http
// and https addresses are loaded; while loading the view shows the progress, and a
// picture that cannot be had shows the failure look.
class ImageZoomView : public QWidget {
    Q_OBJECT

public:
    enum class Status { loading, shown, failed };

    explicit ImageZoomView(QUrl url, QWidget *parent = nullptr);

    Status status() const { return status_; }
    qreal zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    // Received share of the download, 0..1; negative while the size is unknown.
    qreal progress() const { return progress_; }
    // Where the picture is drawn now, in this view's coordinates.
    QRectF imageRect() const;

    // Zooms by `factor` about `anchor` (a point of this view), for a gesture in progress
    // (the wider bounds) or a finished step (the resting bounds).
    void zoomBy(qreal factor, QPointF anchor, bool gestureRunning);
    // Ends a gesture: the zoom springs back within its resting bounds.
    void settle();
    // Takes a picture directly (what a download gives).
    void setImage(const QImage &image);

    static constexpr qreal minZoom = 0.9;
    static constexpr qreal maxZoom = 3.0;
    static constexpr qreal minOvershoot = 0.7;
    static constexpr qreal maxOvershoot = 3.5;
    static constexpr qint64 maxBytes = 50 * 1024 * 1024;
    static constexpr int cornerRadius = 24;
    // A drag let go while moving keeps gliding and slows to a stop: over flingMs, as far
    // as the release speed would carry it in flingReachMs. A press, a zoom or a new
    // picture ends the glide at once.
    static constexpr int flingMs = 600;
    static constexpr int flingReachMs = 250;
    // Slower than this (pixels a second) at the release, or still for stillMs, no glide.
    static constexpr qreal minFlingSpeed = 100;
    static constexpr int stillMs = 100;
    QVariantAnimation *fling() const { return fling_; }
    QVariantAnimation *spring() const { return spring_; }

Q_SIGNALS:
    void statusChanged(ImageZoomView::Status status);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fail();
    QRectF fittedRect() const;
    void clampPan();

    Status status_ = Status::loading;
    QImage image_;
    qreal zoom_ = 1.0;
    QPointF pan_;
    qreal progress_ = -1;
    std::optional<QPointF> dragFrom_;
    // The drag's recent points with their times (ms), for the speed at the release.
    QList<QPair<QPointF, quint64>> trail_;
    QVariantAnimation *fling_ = nullptr;
    QNetworkAccessManager *network_ = nullptr;
    QVariantAnimation *spring_ = nullptr;
};

// The picture of an image link, as wide as the window, with a round close button below.
class ImagePreviewDialog : public QWidget {
    Q_OBJECT

public:
    explicit ImagePreviewDialog(QString url, QWidget *parent = nullptr);

    ImageZoomView *view() const { return view_; }
    QAbstractButton *closeButton() const { return close_; }
    QSize sizeHint() const override;

private:
    ImageZoomView *view_;
    QAbstractButton *close_;
};
