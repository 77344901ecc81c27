#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"

#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/utils/logger.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

namespace {
QStringList droppedLocalFiles(const QMimeData *source)
{
    QStringList paths;
    if (source && source->hasUrls())
        for (const QUrl &url : source->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    return paths;
}

QString plainLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}
} // namespace

RozedizeruTextField::UserEdit::UserEdit(RozedizeruTextField *field) : field_(field)
{
    if (field->userEditDepth_++ == 0) {
        field->lastUserChange_.reset();
        field->controller_->editorText()->setUserEdit(true);
    }
}

RozedizeruTextField::UserEdit::~UserEdit()
{
    if (!field_ || --field_->userEditDepth_ > 0)
        return;
    field_->controller_->editorText()->setUserEdit(false);
    if (const auto last = std::exchange(field_->lastUserChange_, std::nullopt)) {
        try {
            Q_EMIT field_->userEditFinished(*last);
        } catch (...) {
            Logger::error(QStringLiteral("handling an edit failed"), std::current_exception());
        }
    }
}

RozedizeruTextField::RozedizeruTextField(TextEditingController *controller, QWidget *parent)
    : QTextEdit(parent), controller_(controller)
{
    setObjectName(QStringLiteral("rozedizeruTextField"));
    setAcceptRichText(false);
    setDocument(controller->document());
    setFrameShape(QFrame::NoFrame);
    setCursorWidth(2);
    setTabChangesFocus(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(controller->editorText(), &EditorText::textChanged, this, [this](TextChange change, bool user) {
        if (user)
            lastUserChange_ = change;
    });
    // Before the document lays the edited paragraph out again (it does so right after
    // telling of the change).
    connect(document(), &QTextDocument::contentsChange, this, [this] { keepCaretParagraphLayout(); });
}

// Qt frees a paragraph's shaped text once it has laid it out, then itemizes and shapes
// the whole paragraph again to paint it, again to draw the caret and again to place it:
// four passes per key over a long paragraph, each split at every mark. The paragraph
// being typed in keeps its layout instead. The one typed in before is laid out once more
// when the loop is idle, which frees what it held: a page edited all over does not end
// up holding the shaping of every paragraph.
void RozedizeruTextField::keepCaretParagraphLayout()
{
    const QTextBlock block = textCursor().block();
    if (!block.isValid() || !block.layout())
        return;
    if (block.layout() == keptLayout_ && block.layout()->cacheEnabled())
        return;
    if (keptLayout_) {
        // The kept paragraph is looked for by its layout: a line break at its start or a
        // join may leave the cursor in the paragraph beside it (or remove it, with its
        // layout), and a paste at its start beyond that.
        QTextBlock kept;
        const auto holds = [&](const QTextBlock &b) {
            return b.isValid() && b != block && b.layout() == keptLayout_ && b.layout()->cacheEnabled();
        };
        const QTextBlock near = keptAt_.block();
        for (const QTextBlock &b : {near, near.previous(), near.next()})
            if (holds(b))
                kept = b;
        for (QTextBlock b = document()->begin(); !kept.isValid() && b.isValid(); b = b.next())
            if (holds(b))
                kept = b;
        if (kept.isValid()) {
            kept.layout()->setCacheEnabled(false);
            // Not now: inside a change the document would lay out everything between the two.
            QTimer::singleShot(0, this, [this, released = QTextCursor(kept)] {
                const QTextBlock b = released.block();
                if (b.isValid() && b.layout() && !b.layout()->cacheEnabled())
                    document()->markContentsDirty(b.position(), b.length());
            });
        }
    }
    block.layout()->setCacheEnabled(true);
    keptLayout_ = block.layout();
    keptAt_ = QTextCursor(block);
}

void RozedizeruTextField::setHint(const QString &hint)
{
    if (hint_ == hint)
        return;
    hint_ = hint;
    if (document()->isEmpty())
        viewport()->update();
}

void RozedizeruTextField::paintEvent(QPaintEvent *e)
{
    QTextEdit::paintEvent(e);
    if (hint_.isEmpty() || !document()->isEmpty() || !textCursor().block().layout()->preeditAreaText().isEmpty())
        return;
    // Laid out as the text would be: the same font, width and paragraph format.
    QTextDocument hint;
    hint.setDocumentMargin(document()->documentMargin());
    hint.setDefaultFont(document()->defaultFont());
    hint.setTextWidth(viewport()->width());
    QTextCursor cursor(&hint);
    cursor.setBlockFormat(document()->begin().blockFormat());
    cursor.insertText(hint_);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::PlaceholderText));
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    hint.documentLayout()->draw(&painter, context);
}

bool RozedizeruTextField::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride && keyFilter) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (keyFilter(key, false)) {
            key->accept();
            return true;
        }
    }
    return QTextEdit::event(e);
}

void RozedizeruTextField::keyPressEvent(QKeyEvent *e)
{
    if (keyListener)
        keyListener(e);
    if (keyFilter && keyFilter(e, true)) {
        e->accept();
        return;
    }
    UserEdit edit(this);
    // Enter is always a line feed: the field's own Enter would, on an empty line,
    // drop the paragraph's line height instead of breaking the line, and Shift+Enter
    // would insert a line separator, which is no line of the markdown source.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier &&
        !isReadOnly()) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock(); // with the paragraph's format, so its line height
        setTextCursor(cursor);
        ensureCursorVisible();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void RozedizeruTextField::keyReleaseEvent(QKeyEvent *e)
{
    if (keyListener)
        keyListener(e);
    QTextEdit::keyReleaseEvent(e);
}

void RozedizeruTextField::inputMethodEvent(QInputMethodEvent *e)
{
    UserEdit edit(this);
    QTextEdit::inputMethodEvent(e);
}

QString RozedizeruTextField::imageLinkAt(QPoint viewportPosition) const
{
    const QPointF at(viewportPosition.x() + horizontalScrollBar()->value(),
                     viewportPosition.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
    if (position < 0)
        return {};
    // The nearest caret position: the character under the point is on either side.
    for (const int p : {position, position - 1}) {
        const SpecialSpan *span = controller_->editorText()->spanAt(p);
        if (span && span->kind == SpecialTextKind::imageLink && span->styled && p >= span->shownStart &&
            p < span->shownEnd)
            return span->link;
    }
    return {};
}

void RozedizeruTextField::mousePressEvent(QMouseEvent *e)
{
    pressPosition_ = e->position().toPoint();
    pressedLink_ = (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier) ? imageLinkAt(pressPosition_)
                                                                                        : QString();
    QTextEdit::mousePressEvent(e);
}

void RozedizeruTextField::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    const QString link = std::exchange(pressedLink_, QString());
    if (link.isEmpty() || e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    if ((at - pressPosition_).manhattanLength() >= QApplication::startDragDistance() || imageLinkAt(at) != link)
        return;
    if (onImageTap)
        onImageTap(link);
}

void RozedizeruTextField::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = menuFactory ? menuFactory(e->pos()) : createStandardContextMenu(e->pos());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

void RozedizeruTextField::dragEnterEvent(QDragEnterEvent *e)
{
    if (onFilesDropped && !droppedLocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QTextEdit::dragEnterEvent(e);
}

void RozedizeruTextField::dragMoveEvent(QDragMoveEvent *e)
{
    if (onFilesDropped && !droppedLocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(e);
}

void RozedizeruTextField::dropEvent(QDropEvent *e)
{
    // Files are the editor's to take (a file manager's drag also carries their paths
    // as text, which is not what the author dropped).
    const QStringList files = droppedLocalFiles(e->mimeData());
    if (onFilesDropped && !files.isEmpty()) {
        e->acceptProposedAction();
        onFilesDropped(files);
        return;
    }
    // Dropped text is placed by the program, not typed.
    dropping_ = true;
    QTextEdit::dropEvent(e);
    dropping_ = false;
}

bool RozedizeruTextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void RozedizeruTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    // A clipboard holding local files is the image paste's (Ctrl+V): the text it also
    // carries is their paths. Text beside a picture (cells of a spreadsheet, a selection
    // of an office program) is pasted as text.
    if (!dropping_ && !droppedLocalFiles(source).isEmpty())
        return;
    std::optional<UserEdit> edit;
    if (!dropping_)
        edit.emplace(this);
    QTextCursor cursor = textCursor();
    cursor.insertText(plainLineFeeds(source->text()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *RozedizeruTextField::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(plainLineFeeds(textCursor().selectedText()));
    return data;
}

void RozedizeruTextField::userCut()
{
    UserEdit edit(this);
    cut();
}

void RozedizeruTextField::userDeleteSelection()
{
    UserEdit edit(this);
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}
