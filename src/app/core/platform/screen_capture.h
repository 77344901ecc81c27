#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

// Lets the user capture a region of the screen into an image file.
class ScreenCapture {
public:
    enum class Result { captured, cancelled, unavailable };

    virtual ~ScreenCapture() = default;
    // Writes the captured image to `path` (an image file name); no file is written
    // unless the answer is `captured`.
    virtual QCoro::Task<Result> capture(QString path) = 0;
};

// Receives one screenshot request's Response signal from the portal.
class ScreenshotPortalRequest : public QObject {
    Q_OBJECT

public:
    bool done = false;
    uint response = 2;
    QVariantMap results;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap &answer)
    {
        done = true;
        response = code;
        results = answer;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

// The desktop portal's screenshot (org.freedesktop.portal.Screenshot), interactive, so
// that the desktop lets the user choose the region. Unavailable without a portal.
class PortalScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<Result> capture(QString path) override;
};

// On X11: the screen's picture under a full-screen overlay on which the user drags the
// region (Escape, a click without a drag or closing the overlay cancels). Unavailable
// on other platforms.
class X11RegionCapture final : public ScreenCapture {
public:
    QCoro::Task<Result> capture(QString path) override;
};

// The portal where there is one, the X11 overlay otherwise.
class SystemScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<Result> capture(QString path) override;

private:
    PortalScreenCapture portal_;
    X11RegionCapture region_;
};

// The overlay of X11RegionCapture: shows `screen` and reports the region dragged on
// it, in the picture's pixels, or an empty rectangle when cancelled.
class RegionSelectOverlay : public QWidget {
    Q_OBJECT

public:
    explicit RegionSelectOverlay(QPixmap screen, QWidget *parent = nullptr);
    QRect selection() const;

Q_SIGNALS:
    void finished(QRect region);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void finish(QRect region);

    QPixmap screen_;
    QPoint origin_;
    QPoint current_;
    bool dragging_ = false;
    bool done_ = false;
};
