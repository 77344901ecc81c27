#pragma once

#include <QWidget>

class StyledShimmer;

// The writing screen's loading placeholder: a block 600 wide, centred, 24 below the
// top: a title bar 300 wide, then 16 below it lines 480, 120 and 360 wide, 12 apart;
// every bar 5 high with rounded ends.
class WritingScreenShimmer : public QWidget {
    Q_OBJECT

public:
    explicit WritingScreenShimmer(QWidget *parent = nullptr);
    QList<StyledShimmer *> bars() const { return bars_; }

private:
    QList<StyledShimmer *> bars_;
};
