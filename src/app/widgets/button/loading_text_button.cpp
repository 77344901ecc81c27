/*
 * Shows a child widget or a spinner at the same centre, switched by loading() and finish(), over a
 * translucent pill that marks a press, hover or keyboard focus. layoutContent places both after a
 * resize or a switch, while sizeHint leaves the loading state out so the button keeps its size. A
 * click runs the callback in either state.
 */
#include "app/widgets/button/loading_text_button.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/placeholder/circular_spinner.h"

#include <QEvent>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int padH = 12;
constexpr int minHeight = 40;
}  // namespace

LoadingTextButton::LoadingTextButton(std::function<void()> onPressed, QWidget *child, QWidget *parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), child_(child),
      spinner_(new CircularSpinner(20, 2, currentTokens().accent, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The button takes ownership of the child, and clicks on it pass through to the button.
    if (child_) {
        child_->setParent(this);
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    spinner_->setVisible(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    layoutContent();
}

LoadingTextButton *LoadingTextButton::withText(std::function<void()> onPressed, const QString &text, int pixelSize,
                                               std::optional<QColor> color, QWidget *parent)
{
    auto *label = new QLabel(text);
    // Markup in the text is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    const QColor c = color.value_or(currentTokens().accentText);
    // HexArgb keeps the colour's alpha. The colour is resolved once, here, and written into the
    // style sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    return new LoadingTextButton(std::move(onPressed), label, parent);
}

QLabel *LoadingTextButton::label() const
{
    // Null when there is no child, when it has been destroyed, or when it is not a label.
    return qobject_cast<QLabel *>(child_.data());
}

void LoadingTextButton::loading()
{
    // Calls are not counted: one finish() ends the loading however often loading() was called.
    if (loading_) return;
    loading_ = true;
    layoutContent();
}

void LoadingTextButton::finish()
{
    if (!loading_) return;
    loading_ = false;
    layoutContent();
}

QSize LoadingTextButton::sizeHint() const
{
    QSize content = child_ ? child_->sizeHint() : QSize(0, 0);
    // Keeps its width while the spinner shows, so the row does not jump.
    content = content.expandedTo(QSize(20, 20));
    // A 50 by 17 label gives 50 + 24 = 74 wide and max(40, 33) = 40 high; with no child the
    // spinner's 20 px still reserve 44 by 40.
    return {content.width() + 2 * padH, qMax(minHeight, content.height() + 16)};
}

void LoadingTextButton::resizeEvent(QResizeEvent *)
{
    layoutContent();
}

void LoadingTextButton::changeEvent(QEvent *event)
{
    // A new font or style can change the child's size hint, so the surrounding layout has to
    // measure again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

void LoadingTextButton::layoutContent()
{
    if (child_) {
        const QSize s = child_->sizeHint();
        child_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
        child_->setVisible(!loading_);
    }
    // 20 is the spinner size given in the constructor; the two must change together.
    spinner_->move((width() - 20) / 2, (height() - 20) / 2);
    spinner_->setVisible(loading_);
    updateGeometry();
}

void LoadingTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    QColor overlay = t.accent;
    // A press outranks hover, and the focus tint below applies only when neither has given the
    // overlay any alpha.
    overlay.setAlphaF(isDown() ? 0.16 : (underMouse() ? 0.08 : 0.0));
    if ((hasFocus() && keyboardFocus_) && overlay.alphaF() == 0) overlay.setAlphaF(0.10);
    if (overlay.alphaF() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
}

void LoadingTextButton::focusInEvent(QFocusEvent *event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void LoadingTextButton::keyPressEvent(QKeyEvent *event)
{
    // A focused button takes Enter as well as Space, as the buttons of a desktop dialog do.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter arrives with KeypadModifier, so that one is allowed, while Ctrl+Enter and
    // the like go to the base class. Auto-repeat is left out so that holding the key presses once.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && isEnabled() && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
