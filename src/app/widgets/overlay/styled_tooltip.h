#pragma once

#include <QWidget>

// A small card attached below a widget: an icon, 8 px, then one line of 12 px text cut
// with an ellipsis; 250 wide. It closes on any click outside it.
class StyledTooltip : public QWidget {
    Q_OBJECT

public:
    StyledTooltip(QString text, QString glyph, QWidget *parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;

    static constexpr int width_ = 250;
    // Opens the tooltip below `attachTo`, centred on it, behind a transparent mask.
    static void show(QWidget *attachTo, const QString &text, const QString &glyph);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
    QString glyph_;
};
