#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>


// The operations on the one desktop window. The routes size and place it, the caption
// buttons minimise, maximise and close it, the hot key shows and hides it. Calls made
// while no window is attached do nothing and answer false.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowManager() override = default;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFocused() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void close() = 0;

    virtual void setResizable(bool resizable) = 0;
    // The opacity the author asked for (1: opaque). Kept while a hold below is on and
    // applied when the last hold ends.
    void setOpacity(double opacity);
    // While held the window is drawn opaque: a see-through window blends a message drawn
    // in it with the desktop behind, and white on a pale blend cannot be read.
    void holdOpaque();
    void releaseOpaque();
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setPosition(QPoint position) = 0;
    virtual void center() = 0;
    virtual void setTitle(const QString &title) = 0;

    virtual QSize size() const = 0;
    virtual QPoint position() const = 0;
    virtual double opacity() const = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual QSize minimumSize() const = 0;

    // The window manager's own move and resize by drag. False when it offers none
    // (no window manager runs); the caller then moves or resizes by hand.
    virtual bool startSystemMove() = 0;
    virtual bool startSystemResize(Qt::Edges edges) = 0;

Q_SIGNALS:
    void maximized();
    void unmaximized();
    void focusGained();
    // The window's new size or position (a drag by the user or a call above).
    void resized(QSize size);
    void moved(QPoint position);

protected:
    // Makes the window draw at this opacity now.
    virtual void applyOpacity(double opacity) = 0;

private:
    double askedOpacity_ = 1.0;
    int opaqueHolds_ = 0;
};

// The window manager of a QWidget top-level window (attached once it exists).
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QObject *parent = nullptr);

    void attach(QWidget *window);
    QWidget *window() const { return window_; }

    bool isVisible() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isFocused() const override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void restore() override;
    void maximize() override;
    void unmaximize() override;
    void close() override;

    void setResizable(bool resizable) override;
    void setAlwaysOnTop(bool onTop) override;
    void setMinimumSize(QSize size) override;
    void setSize(QSize size) override;
    void setPosition(QPoint position) override;
    void center() override;
    void setTitle(const QString &title) override;

    QSize size() const override;
    QPoint position() const override;
    double opacity() const override;
    bool isAlwaysOnTop() const override;
    QSize minimumSize() const override;

    bool startSystemMove() override;
    bool startSystemResize(Qt::Edges edges) override;

protected:
    void applyOpacity(double opacity) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    bool wasMaximized_ = false;
    bool resizable_ = true;
};
