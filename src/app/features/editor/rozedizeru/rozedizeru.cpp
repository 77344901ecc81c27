/*
 * Joins a TextEditingController, which holds the text, to a RozedizeruBody, which shows it, and
 * passes the host's calls on to one or the other. Both constructors settle the controller first
 * and end in buildView(), which wires two paths: text changes go to the host's handler, and
 * finished edits of the author go to the auto-indent. The indent is itself an edit, so it comes
 * back through the first path. The controller is either a child of this object or lent by the
 * caller, and ownsText_ records which.
 */
#include "app/features/editor/rozedizeru/rozedizeru.h"

#include "app/core/di/ui_factories.h"
#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/utils/logger.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int indentWidth = 8;
}

Rozedizeru::Rozedizeru(bool autoIndent, QString initialText, QString fontFamily, QString fontSizeKey,
                       ChangeHandler onChanged, bool isZenMode, KeepCursorCentered keepCursorCentered,
                       QObject *parent)
    : QObject(parent), initialText_(std::move(initialText)), autoIndent_(autoIndent),
      fontSizeKey_(std::move(fontSizeKey)), fontFamily_(std::move(fontFamily)), onChanged_(std::move(onChanged)),
      isZenMode_(isZenMode), keepCursorCentered_(std::move(keepCursorCentered))
{
    // An empty page with auto-indent starts indented.
    const QString start = autoIndent_ && initialText_.isEmpty() ? QString(indentWidth, u' ') : initialText_;
    // Zen mode makes its own controller (flow mode, its own marks) once that exists.
    const qreal lineHeight = TextEditingController::lineHeightFactor * RozedizeruBody::fontSizeOf(fontSizeKey_);
    // A null from the factory falls through to the plain controller below, so buildView() has one
    // in either case.
    controller_ = isZenMode_ ? UiFactories::zenController.make(start, lineHeight, this) : nullptr;
    if (!controller_)
        controller_ = new TextEditingController(start, this, lineHeight);
    buildView();
}

Rozedizeru::Rozedizeru(TextEditingController *shown, bool autoIndent, QString fontFamily, QString fontSizeKey,
                       ChangeHandler onChanged, QObject *parent)
    : QObject(parent), initialText_(shown->text()), autoIndent_(autoIndent), fontSizeKey_(std::move(fontSizeKey)),
      fontFamily_(std::move(fontFamily)), onChanged_(std::move(onChanged)), isZenMode_(false), controller_(shown),
      ownsText_(false)
{
    controller_->setLineHeight(TextEditingController::lineHeightFactor * RozedizeruBody::fontSizeOf(fontSizeKey_));
    // An empty page with auto-indent starts indented, as a text made for it would; not
    // over an emptied page whose edits can still be undone.
    if (autoIndent_ && controller_->text().isEmpty() && !controller_->document()->isUndoAvailable())
        controller_->reset(QString(indentWidth, u' '));
    buildView();
}

void Rozedizeru::buildView()
{
    // Made without a parent, so the destructor deletes it unless the host's layout did so first;
    // editor_ is a QPointer and turns null in that case, hence the checks before each use.
    editor_ = new RozedizeruBody(controller_, fontSizeKey_, fontFamily_, isZenMode_,
                                 [](const TextEditingValue &) {}, keepCursorCentered_);
    // The body connected to this signal in its constructor, so its own reaction to a key runs
    // before the host's handler.
    connect(controller_->editorText(), &EditorText::textChanged, this, &Rozedizeru::onTextChanged);
    connect(editor_->textField(), &RozedizeruTextField::userEditFinished, this, [this](TextChange last) {
        if (autoIndent_)
            handleIndent(last);
    });
    controller_->setCaretView(editor_->textField());
}

Rozedizeru::~Rozedizeru()
{
    // The view shows this editor's document: it goes with it, placed or not.
    if (!ownsText_ && editor_)
        editor_->releaseText();
    // Runs before QObject deletes this object's children, so the view goes before a controller
    // made here.
    delete editor_;
}

QString Rozedizeru::getContent() const
{
    return controller_->text();
}

void Rozedizeru::setContent(const QString &text, bool scrollToEnd)
{
    if (text.isEmpty())
        controller_->clear();
    else
        controller_->setText(text);
    // The body's scrollToEnd() also takes the keyboard focus, so a hidden view is left alone.
    if (scrollToEnd && editor_ && editor_->isVisible())
        editor_->scrollToEnd();
}

void Rozedizeru::replaceText(const QString &text)
{
    controller_->replace(text);
}

void Rozedizeru::appendContent(const QString &text, bool scrollToEnd)
{
    controller_->append(text);
    if (scrollToEnd && editor_ && editor_->isVisible())
        editor_->scrollToEnd();
}

void Rozedizeru::execCommand(EditorCommand command)
{
    // Flow mode belongs to the controller and needs no view, so it is handled ahead of the
    // visibility check that drops the other commands.
    if (command == EditorCommand::toggleFlowMode) {
        controller_->toggleFlowMode();
        return;
    }
    if (!editor_ || !editor_->isVisible())
        return;
    switch (command) {
    case EditorCommand::ocr:
        editor_->ocr();
        break;
    case EditorCommand::pickImage:
        editor_->pickImage();
        break;
    case EditorCommand::toggleClipboardWatcher:
        editor_->toggleClipboardWatcher();
        break;
    case EditorCommand::toggleFlowMode:
        break;
    }
}

void Rozedizeru::focus()
{
    if (editor_ && editor_->isVisible())
        editor_->focus();
}

void Rozedizeru::dispose()
{
    // Needs the controller alive: controller_ is a raw pointer, so a lent text must not be deleted
    // before this call.
    disconnect(controller_->editorText(), &EditorText::textChanged, this, &Rozedizeru::onTextChanged);
    onChanged_ = nullptr;
    // Takes the highlighter off a text that lives on. The destructor may repeat this, since
    // releaseText() clears its pointer.
    if (!ownsText_ && editor_)
        editor_->releaseText();
}

int Rozedizeru::wordCount() const
{
    return controller_->editorText()->wordCount();
}

int Rozedizeru::tokenCount() const
{
    return controller_->editorText()->tokenCount();
}

void Rozedizeru::onTextChanged(TextChange, bool)
{
    // EditorText reports only changes of the text, never of the caret or formats.
    if (!onChanged_)
        return;
    // Qt does not support exceptions leaving a slot, so a failing handler is logged and the edit
    // stands.
    try {
        onChanged_();
    } catch (...) {
        Logger::error(QStringLiteral("the editor's change handler failed"), std::current_exception());
    }
}

// Example: Enter at the end of "ab" gives position 2, added 1 and a caret at 3. The character
// before the caret is a line feed and 2 + 1 is 3, so eight spaces go in at 3 and the caret ends at
// 11.
void Rozedizeru::handleIndent(TextChange change)
{
    // Spent by the next finished edit, whatever it is, so that edit gets no indent.
    if (skipNextIndent_) {
        skipNextIndent_ = false;
        return;
    }
    if (!editor_)
        return;
    RozedizeruTextField *field = editor_->textField();
    QTextCursor cursor = field->textCursor();
    const int base = cursor.anchor();
    const QString &text = controller_->text();
    // A line feed at the very start of the page leaves the caret at 1 and is not indented.
    if (text.isEmpty() || base <= 1 || base > text.size() || text[base - 1] != u'\n')
        return;
    // Only a line feed this edit put just before the caret starts an indented line:
    // Backspace over an indent must not bring it back.
    if (change.added == 0 || change.position + change.added != base)
        return;
    // Enter in the middle of a line, as between "ab" and "cd", moves existing text down and adds
    // no indent; a following space or line feed does not count as such text.
    if (base < text.size() && text[base] != u' ' && text[base] != u'\n') {
        skipNextIndent_ = true;
        return;
    }
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    QTextCursor insert(controller_->document());
    insert.joinPreviousEditBlock(); // Enter and its indent undo together
    insert.setPosition(cursor.selectionStart());
    insert.insertText(QString(indentWidth, u' '));
    // The document reports the insertion here, so the mirrored text is current before the caret is
    // placed.
    insert.endEditBlock();
    // Counted from the caret read before the insertion, so it holds however the insertion moved
    // this cursor.
    cursor.setPosition(base + indentWidth + selected);
    field->setTextCursor(cursor);
}
