#pragma once

#include <QColor>
#include <QWidget>

struct ThemeTokens;

// A rounded panel that content sits on: a fill read from the look at every paint (at an
// opacity), a one-pixel divider border, and a corner radius. With clipsContent its
// children are cut to the rounded corners too, so a child's own background cannot poke
// out past them.
class RoundedPanel : public QWidget {
public:
    using Fill = QColor ThemeTokens::*;

    struct Look {
        qreal radius = 20;
        Fill fill;
        qreal fillOpacity = 1;
        bool clipsContent = false;
    };

    explicit RoundedPanel(Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Look look_;
};
