#pragma once

#include <QWidget>

class QLabel;

// The tree's placeholder while a fetch runs: the `allPages` title in grey, then ten rows
// of a round shimmer and a bar.
class PageTreeShimmer : public QWidget {
    Q_OBJECT

public:
    explicit PageTreeShimmer(QWidget *parent = nullptr);

    static constexpr int rowCount = 10;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void applyColors();
    QLabel *title_;
};
