#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;

// Draws one frame of the spinner arc inside `box`; `phase` runs from 0 to 1 per turn
// (a negative phase draws the still arc).
void paintSpinnerArc(QPainter &painter, const QRectF &box, qreal strokeWidth, const QColor &color, qreal phase);

// An indeterminate circular progress spinner: an arc turning once a second. With
// animations off (Motion::scale 0) it stands still, so pictures of it are stable.
class CircularSpinner : public QWidget {
    Q_OBJECT

public:
    CircularSpinner(int diameter, qreal strokeWidth, QColor color, QWidget *parent = nullptr);

    void setColor(QColor color);
    QColor color() const { return color_; }
    qreal strokeWidth() const { return stroke_; }
    int diameter() const { return diameter_; }

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int diameter_;
    qreal stroke_;
    QColor color_;
    QTimer ticker_;
    QElapsedTimer clock_;
};
