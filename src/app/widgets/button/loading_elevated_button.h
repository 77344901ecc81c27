#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QVariantAnimation;
struct ThemeTokens;

struct LoadingElevatedButtonOptions {
    QString label;
    QWidget *icon = nullptr;        // shown instead of the label; owned by the button
    QWidget *prefixIcon = nullptr;  // before the label or icon, 8 px apart; owned
    int width = 200;
    int height = 50;
    int borderRadius = 20;
    std::optional<QColor> color;    // default: mint in the light look, the card colour in the dark
    QColor ThemeTokens::*colorRole = nullptr;  // the fill as a colour of the look (before color)
    std::optional<QColor> valueColor;  // the spinner; default: the look's onAccent
    QString tooltip;
};

// A button that narrows into a spinning circle and then runs its action. The owner
// keeps a pointer to it to call start and stop (the sign-in screen reads the busy flag).
class LoadingElevatedButton : public QAbstractButton {
    Q_OBJECT

public:
    LoadingElevatedButton(std::function<void()> onPressed, LoadingElevatedButtonOptions options = {},
                          QWidget *parent = nullptr);
    ~LoadingElevatedButton() override;

    // Sets the busy flag and narrows the button as a tap does; the action runs once the
    // narrowing completes. Nothing more happens while the button is already busy-shaped.
    void start();
    // Clears the flag and widens the button back. A stop during the narrowing cancels the
    // pending action, so it never runs after a stop.
    void stop();
    // True only between start and stop (a tap alone does not set it).
    bool isBusy() const { return busy_; }
    // The busy shape: narrowing, narrowed, or widening back.
    bool isNarrowed() const { return shape_ != Shape::idle; }
    qreal narrowProgress() const { return progress_; }
    // The width the button is drawn at now.
    qreal shapeWidth() const;
    QVariantAnimation *busyAnimation() const { return animation_; }
    void setLabel(const QString &label);
    QString label() const { return options_.label; }

    QSize sizeHint() const override { return {options_.width, options_.height}; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;

private:
    enum class Shape { idle, narrowing, narrowed, widening };
    void narrow();
    void onAnimationFinished();
    void setProgress(qreal p);
    void layoutContent();
    QColor buttonColor() const;

    std::function<void()> onPressed_;
    LoadingElevatedButtonOptions options_;
    QVariantAnimation *animation_;
    Shape shape_ = Shape::idle;
    bool busy_ = false;
    bool actionPending_ = false;
    quint64 generation_ = 0;
    qreal progress_ = 0;      // 0 idle width, 1 circle
    qreal elapsedMs_ = 0;     // time into the narrowing, for the corner and the cross-fade
    QRectF labelRect_;
    QTimer ticker_;           // turns the spinner
    QElapsedTimer spinClock_;
    bool keyboardFocus_ = false;  // the focus ring shows only for keyboard focus
};
