#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class RozedizeruBody;
class TextEditingController;

enum class EditorCommand { ocr, pickImage, toggleFlowMode, toggleClipboardWatcher };
enum class EditorStatus { edit };

// The plain-text editor of the application, as its three hosts (the writing screen,
// zen mode, the quick-capture window) use it: made with the text and the user's
// editor settings, read and written through a small API, its view placed by the
// host. The text is markdown source stored exactly as typed.
class Rozedizeru : public QObject {
    Q_OBJECT

public:
    using ChangeHandler = std::function<void()>;
    using KeepCursorCentered = std::function<void(qreal caretY, qreal lineHeight)>;

    Rozedizeru(bool autoIndent, QString initialText, QString fontFamily, QString fontSizeKey,
               ChangeHandler onChanged, bool isZenMode = false, KeepCursorCentered keepCursorCentered = {},
               QObject *parent = nullptr);
    // An editor showing `shown`, a text another object owns and keeps (the open page's):
    // its text, undo history and caret outlive this editor. Never zen mode's.
    Rozedizeru(TextEditingController *shown, bool autoIndent, QString fontFamily, QString fontSizeKey,
               ChangeHandler onChanged, QObject *parent = nullptr);
    ~Rozedizeru() override;

    QString getContent() const;
    // An empty text clears the editor, any other replaces its whole text (one undo
    // step); with scrollToEnd the caret goes to the end and the view scrolls there.
    void setContent(const QString &text, bool scrollToEnd = false);
    // The text becomes `text` by edits of the places that differ (one undo step), as a
    // text that came from elsewhere (a pull, a merge, zen mode): the caret and selection
    // move with the text around them, and what is put at the caret goes after it, so the
    // next key follows the author's last one.
    void replaceText(const QString &text);
    // Adds `text` at the end as one edit (one undo step; cursors before the end stay on
    // their characters), as setContent(getContent() + text, scrollToEnd) would, in time
    // that grows with `text` alone.
    void appendContent(const QString &text, bool scrollToEnd = false);
    void execCommand(EditorCommand command);
    void focus();
    // The host is going away: its change handler is not run again. (The view goes with
    // this object, and the text too unless it was given.)
    void dispose();

    // The view the host places in its layout (the host owns it once placed).
    RozedizeruBody *editor() const { return editor_; }
    TextEditingController *controller() const { return controller_; }

    const QString &initialText() const { return initialText_; }
    bool autoIndent() const { return autoIndent_; }
    const QString &fontSizeKey() const { return fontSizeKey_; }
    const QString &fontFamily() const { return fontFamily_; }
    bool isZenMode() const { return isZenMode_; }
    EditorStatus status() const { return EditorStatus::edit; }

    // Words and punctuation runs of the current text, kept up to date edit by edit
    // (what the word-count label shows for the whole text).
    int wordCount() const;
    int tokenCount() const;

private:
    void buildView();
    void onTextChanged(TextChange change, bool userEdit);
    void handleIndent(TextChange change);

    QString initialText_;
    bool autoIndent_;
    QString fontSizeKey_;
    QString fontFamily_;
    ChangeHandler onChanged_;
    bool isZenMode_;
    KeepCursorCentered keepCursorCentered_;
    TextEditingController *controller_;
    QPointer<RozedizeruBody> editor_;
    bool skipNextIndent_ = false;
    bool ownsText_ = true;
};
