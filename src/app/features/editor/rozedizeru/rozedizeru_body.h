#pragma once

#include "app/core/shortcuts/custom_single_activator.h"
#include "app/features/editor/rozedizeru/custom_text_field_context_menu.h"
#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class MarkHighlighter;
class UiSlot;
template <class Signature>
class UiFactory;
class RozedizeruTextField;
class TextEditingController;
class QKeyEvent;
class QPropertyAnimation;

// The view's own state: what the key listener tracks and the font sizes by key.
struct RozedizeruBodyState {
    bool ctrlHeld = false;
    bool uploading = false;
    // "small" 14, "medium" 16, "large" 18, "extraLarge" 20, "custom" the user's size.
    QHash<QString, int> fontSizes;

    static QHash<QString, int> defaultFontSizes(int customFontSize);
};

// The editor's view: the text field under an 8-pixel top inset, its shortcuts, key
// listener, marks and selection menu.
class RozedizeruBody : public QWidget {
    Q_OBJECT

public:
    RozedizeruBody(TextEditingController *controller, QString fontSizeKey, QString fontFamily, bool isZenMode,
                   std::function<void(const TextEditingValue &)> onPasted,
                   std::function<void(qreal caretY, qreal lineHeight)> keepCursorCentered, QWidget *parent = nullptr);
    ~RozedizeruBody() override;

    RozedizeruTextField *textField() const { return field_; }
    TextEditingController *controller() const { return controller_; }
    MarkHighlighter *highlighter() const { return highlighter_; }
    const RozedizeruBodyState &bodyState() const { return state_; }
    RozedizeruBodyState &bodyState() { return state_; }
    bool isZenMode() const { return isZenMode_; }
    // The font size in pixels of the view's size key (16 for an unknown key).
    int fontSize() const;
    // The same for a view made now with `fontSizeKey`.
    static int fontSizeOf(const QString &fontSizeKey);

    void scrollToEnd();
    void focus();
    // The view lets go of a text it does not own: its marks come off now, not when it is
    // deleted, by which time another view may show the text with marks of its own.
    void releaseText();

    // The editor's commands: images (through their owner) and the clipboard watcher.
    void ocr();
    void pickImage();
    void toggleClipboardWatcher();
    // Files dropped onto the editor; only the first counts. A text or markdown file
    // replaces the whole text (one undo step), an image is uploaded, others are ignored.
    void dropFiles(const QStringList &paths);

    // Wraps the selection in prefix and suffix; the caret goes between the selected
    // text and the suffix.
    void insertSurroundContent(const QString &prefix, const QString &suffix);
    // Eight spaces in place of the selection.
    void insertTab();

    // Zen mode's caret position for keepCursorCentered: the top of the line holding the
    // selection's base plus the larger of the scroll position and the text's height, and
    // that line's height, from the field's own layout.
    void updateCaretOffset();

    // The editor's shortcuts, the same in every host ("Ctrl" is Control on Linux).
    struct Shortcut {
        CustomSingleActivator activator;
        void (RozedizeruBody::*run)();
    };
    static const QList<Shortcut> &shortcuts();

    static constexpr int tabWidth = 8;
    static constexpr int topInset = 8;
    static constexpr int bottomInset = 24;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void retranslate();
    void applyFont();
    bool handleShortcut(QKeyEvent *e, bool perform);
    void listenKey(QKeyEvent *e);
    QMenu *buildMenu(QPoint position);
    void showImage(const QString &url);
    void zenMode();
    void recentOpen();
    void exportCurrent();
    void undo();
    void redo();
    void playIfOn(const UiFactory<void()> &sound);

    TextEditingController *controller_;
    QString fontSizeKey_;
    QString fontFamily_;
    bool isZenMode_;
    std::function<void(const TextEditingValue &)> onPasted_;
    std::function<void(qreal, qreal)> keepCursorCentered_;
    RozedizeruBodyState state_;
    RozedizeruTextField *field_;
    MarkHighlighter *highlighter_ = nullptr;
    QPointer<QPropertyAnimation> scrollAnimation_;
};
