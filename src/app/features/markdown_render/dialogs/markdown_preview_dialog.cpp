#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"

#include "app/core/theme/theme_tokens.h"
#include "app/features/markdown_render/dialogs/preview_text.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/widgets/scroll/adjustable_scroll_controller.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

MarkdownPreviewDialog::MarkdownPreviewDialog(QString title, QString content, QWidget *parent)
    : DialogSurface(24, &ThemeTokens::dialogBackground, parent)
{
    setObjectName(QStringLiteral("markdownPreviewDialog"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("markdownPreviewScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The rounded surface beneath shows through (the look would fill the area).
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    new AdjustableScrollController(scroll_);

    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("markdownPreviewTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title_->setFont(smallTitleFont(profileFontFamily(), 700));
    column->addWidget(title_);
    // An empty title shows nothing, but the space before the text stays. (Shown before it
    // had a parent, the label was a window of its own for a moment, which took the
    // window's activation and with it the keys.)
    title_->setVisible(!title.isEmpty());
    column->addSpacing(24);
    render_ = new MarkdownRender(std::move(content));
    column->addWidget(render_);
    column->addStretch(1);
    scroll_->setWidget(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // The text does not scroll by itself: its keys for moving through the page move the sheet.
    scroll_->installEventFilter(this);
    render_->installEventFilter(this);
}

bool MarkdownPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != scroll_ && watched != render_))
        return DialogSurface::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    std::optional<QAbstractSlider::SliderAction> action;
    if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier))
        action = key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum;
    else if (watched == render_ && key->matches(QKeySequence::MoveToPreviousPage))
        action = QAbstractSlider::SliderPageStepSub;
    else if (watched == render_ && key->matches(QKeySequence::MoveToNextPage))
        action = QAbstractSlider::SliderPageStepAdd;
    if (!action)
        return DialogSurface::eventFilter(watched, event);
    scroll_->verticalScrollBar()->triggerAction(*action);
    return true;
}

QSize MarkdownPreviewDialog::sizeHint() const
{
    // As tall as the window less 16 px above and below; the overlay keeps its own inset.
    const QWidget *host = parentWidget() ? parentWidget() : window();
    const int height = host && host != this ? host->height() - 32 : 640;
    return {sheetWidth, qMax(200, height)};
}
