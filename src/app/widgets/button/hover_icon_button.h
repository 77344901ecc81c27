#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

// A 30 by 30 icon button whose glyph turns mint while the pointer is over it.
class HoverIconButton : public QAbstractButton {
    Q_OBJECT

public:
    HoverIconButton(QString glyph, std::function<void()> onTap, int glyphSize = 16,
                    std::optional<QColor> color = std::nullopt, QString tooltip = {}, QWidget *parent = nullptr);

    bool isHovered() const { return hovered_; }
    QString glyph() const { return glyph_; }
    void setGlyph(QString glyph);
    void setTooltipText(QString text);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    // A fixed glyph colour, or none for the look's icon colour.
    void setColor(std::optional<QColor> color)
    {
        color_ = color;
        update();
    }
    // The colour the glyph is drawn in now.
    QColor glyphColor() const;

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString glyph_;
    std::function<void()> onTap_;
    int glyphSize_;
    std::optional<QColor> color_;
    bool hovered_ = false;
    bool keyboardFocus_ = false;  // the focus ring shows only for keyboard focus
};
