#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QPointer>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <optional>

class EditorText;
class QTextLayout;
class TextEditingController;

// The editor's text field: plain text only (what is pasted or dropped arrives as
// plain text, what is copied leaves as plain text), with paragraph breaks as line
// feeds. It tells the author's own edits (keys, input method, paste, cut) apart
// from programmatic ones, so only the former make key sounds and indent.
class RozedizeruTextField : public QTextEdit {
    Q_OBJECT

public:
    RozedizeruTextField(TextEditingController *controller, QWidget *parent = nullptr);

    TextEditingController *controller() const { return controller_; }

    // Runs before the field's own handling of a key press; answering true consumes it.
    // With `perform` false it only answers whether it would (a shortcut the field
    // must get before the application's shortcuts).
    std::function<bool(QKeyEvent *, bool perform)> keyFilter;
    // Sees every key press and release reaching the field (never consumes them).
    std::function<void(QKeyEvent *)> keyListener;
    // A tap (press and release in place) on the shown name of an image link.
    std::function<void(const QString &url)> onImageTap;
    // Builds the selection menu for a context-menu request at `position`.
    std::function<QMenu *(QPoint position)> menuFactory;
    // Local files dropped onto the field, in their order; while unset, dropped files
    // are not taken.
    std::function<void(const QStringList &paths)> onFilesDropped;

    // Cut and delete of the selection as the author's own edit (the selection menu).
    void userCut();
    void userDeleteSelection();

    // The hint shown while the text is empty, on the lines the text takes (QTextEdit's
    // own placeholder is drawn at the font's line spacing, at the top).
    void setHint(const QString &hint);
    const QString &hint() const { return hint_; }

Q_SIGNALS:
    // An edit of the author's own ended; `last` is its last text change.
    void userEditFinished(TextChange last);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // Marks the edits made while it lives as the author's own.
    class UserEdit {
    public:
        explicit UserEdit(RozedizeruTextField *field);
        ~UserEdit();
        UserEdit(const UserEdit &) = delete;
        UserEdit &operator=(const UserEdit &) = delete;

    private:
        QPointer<RozedizeruTextField> field_;
    };

    QString imageLinkAt(QPoint viewportPosition) const;
    // Lets the paragraph holding the caret keep its shaped text between layouts.
    void keepCaretParagraphLayout();

    TextEditingController *controller_;
    QString hint_;
    int userEditDepth_ = 0;
    bool dropping_ = false;
    std::optional<TextChange> lastUserChange_;
    QPoint pressPosition_;
    QString pressedLink_;
    // The layout of the paragraph that keeps it (compared, never used: the paragraph
    // may be gone), and a cursor at that paragraph's start.
    const QTextLayout *keptLayout_ = nullptr;
    QTextCursor keptAt_;
};
