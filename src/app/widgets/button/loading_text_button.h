#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <functional>

class CircularSpinner;
class QLabel;

// A text button that shows a spinner in place of its child while loading. The press
// action stays active while loading (a second press calls it again).
class LoadingTextButton : public QAbstractButton {
    Q_OBJECT

public:
    // `child` is owned by the button; a null child shows nothing.
    LoadingTextButton(std::function<void()> onPressed, QWidget *child, QWidget *parent = nullptr);
    // A child label of `text` in `color` (default the colour scheme's secondary colour).
    static LoadingTextButton *withText(std::function<void()> onPressed, const QString &text, int pixelSize = 14,
                                       std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

    // The state's operations.
    void loading();
    void finish();
    bool isLoading() const { return loading_; }

    QWidget *child() const { return child_; }
    QLabel *label() const;  // the child when it is a label
    CircularSpinner *spinner() const { return spinner_; }
    void setOnPressed(std::function<void()> onPressed) { onPressed_ = std::move(onPressed); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void layoutContent();

    std::function<void()> onPressed_;
    QPointer<QWidget> child_;
    CircularSpinner *spinner_;
    bool loading_ = false;
    bool keyboardFocus_ = false;  // the focus ring shows only for keyboard focus
};
