#pragma once

#include <QString>
#include <QWidget>

enum class ToastType { success, fail, info };

// One toast: a rounded box with a white message, shown at the bottom centre of the
// window, 50 px above its lower edge (the overlay host places the toast's area there;
// the box keeps its 50 px margin within it). The static operations queue toasts on the
// installed overlay host.
class StyledToast : public QWidget {
    Q_OBJECT

public:
    StyledToast(QString message, ToastType type, QWidget *parent = nullptr);

    QString message() const { return message_; }
    ToastType type() const { return type_; }
    QColor backgroundColor() const;
    QRect boxRect() const;

    QSize sizeHint() const override;

    static constexpr int displayMs = 2000;
    static void success(const QString &message);
    static void fail(const QString &message);
    // A failure whose box sits lowGap above the window's lower edge instead of 50 px: for
    // a compact screen whose button stands where the box would (the sign-in screen).
    static void failLow(const QString &message);
    static constexpr int lowGap = 8;
    // The property (an int: how far down) that moves a toast's area towards the edge.
    static constexpr const char *lowerByProperty = "velumarkToastLowerBy";
    static void info(const QString &message);
    // A toast whose body is `body` (owned by the host), at the bottom centre.
    static void showWidget(QWidget *body, int durationMs);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSize textSize() const;
    QString message_;
    ToastType type_;
};
