#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// A placeholder box in the look's shimmer base colour, swept by a band of the
// highlight colour. Still when animations are off.
class StyledShimmer : public QWidget {
    Q_OBJECT

public:
    StyledShimmer(int width, int height, qreal radius, QWidget *parent = nullptr);
    // 16 by 16 with corner radius 8.
    static StyledShimmer *round(QWidget *parent = nullptr);

    qreal radius() const { return radius_; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    qreal radius_;
    QTimer ticker_;
    QElapsedTimer clock_;
};

// The loading skeleton of a list: 10 bars 16 high, 16 px apart, each of a random width
// from 250 to 495 px drawn anew at each build.
class ListShimmer : public QWidget {
    Q_OBJECT

public:
    explicit ListShimmer(QWidget *parent = nullptr);
    // Draws new widths.
    void rebuild();
    QList<StyledShimmer *> bars() const { return bars_; }

private:
    QList<StyledShimmer *> bars_;
};
