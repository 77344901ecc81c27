#pragma once

#include <QAbstractButton>

#include <functional>

// An icon-only button; two side by side (the left rounded left, the right rounded
// right) form one pill-shaped bar.
class SnackButton : public QAbstractButton {
    Q_OBJECT

public:
    SnackButton(bool roundedLeft, bool roundedRight, QString glyph, std::function<void()> onPressed,
                QString tooltip = {}, QWidget *parent = nullptr);

    bool roundedLeft() const { return left_; }
    bool roundedRight() const { return right_; }

    QSize sizeHint() const override { return {52, 54}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool left_;
    bool right_;
    QString glyph_;
    std::function<void()> onPressed_;
};
