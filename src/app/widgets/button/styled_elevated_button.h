#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

// A raised button with a white 12 px label and an optional glyph before it; exactly
// the given size when one is given, else its natural size.
class StyledElevatedButton : public QAbstractButton {
    Q_OBJECT

public:
    StyledElevatedButton(std::function<void()> onPressed, QString label, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt, QString glyph = {}, QWidget *parent = nullptr);

    void setLabel(QString label);
    QString label() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> onPressed_;
    std::optional<int> width_;
    std::optional<int> height_;
    QString glyph_;
    bool keyboardFocus_ = false;  // the focus ring shows only for keyboard focus
};
