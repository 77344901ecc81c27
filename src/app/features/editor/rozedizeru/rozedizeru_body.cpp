#include "app/features/editor/rozedizeru/rozedizeru_body.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/ui_factories.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/editor_profile.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/refused_file_toast.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/scroll/adjustable_scroll_controller.h"
#include "core/utils/logger.h"
#include "core/utils/regular_file.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Flutter's fast-out-slow-in curve.
QEasingCurve fastOutSlowIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The Control keys (left, right, generic) on every platform; Cmd does not count.
bool isControlKey(const QKeyEvent *e)
{
#ifdef Q_OS_MACOS
    return e->key() == Qt::Key_Meta;
#else
    return e->key() == Qt::Key_Control;
#endif
}

} // namespace

QHash<QString, int> RozedizeruBodyState::defaultFontSizes(int customFontSize)
{
    return {{QStringLiteral("small"), 14},
            {QStringLiteral("medium"), 16},
            {QStringLiteral("large"), 18},
            {QStringLiteral("extraLarge"), 20},
            {QStringLiteral("custom"), customFontSize}};
}

RozedizeruBody::RozedizeruBody(TextEditingController *controller, QString fontSizeKey, QString fontFamily,
                               bool isZenMode, std::function<void(const TextEditingValue &)> onPasted,
                               std::function<void(qreal, qreal)> keepCursorCentered, QWidget *parent)
    : QWidget(parent), controller_(controller), fontSizeKey_(std::move(fontSizeKey)),
      fontFamily_(std::move(fontFamily)), isZenMode_(isZenMode), onPasted_(std::move(onPasted)),
      keepCursorCentered_(std::move(keepCursorCentered))
{
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("rozedizeruBody"));
    // The custom size is read once, when the view is made.
    state_.fontSizes = RozedizeruBodyState::defaultFontSizes(editor_profile::customFontSize());

    // The view's own layout of the document is no edit of the author's: the undo history
    // starts after it (a first Ctrl+Z must not take the bottom margin away). The
    // text is new, so there is no history yet to lose; a text shown by a view before
    // (the open page's, in an editor made again) has the layout already and keeps its undo.
    QTextDocument *doc = controller_->document();
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    if (root.topMargin() != 0 || root.leftMargin() != 0 || root.rightMargin() != 0 ||
        root.bottomMargin() != bottomInset) {
        const bool undoable = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        root.setMargin(0);
        root.setBottomMargin(bottomInset);
        doc->rootFrame()->setFrameFormat(root);
        doc->setUndoRedoEnabled(undoable);
    }

    // The marks are drawn before the field shows the document, so that its layout is
    // made once, with them.
    if (!isZenMode_) {
        VuvuSpecialTextSpanBuilder builder(fontSize(), [this](const QString &url) { showImage(url); },
                                           currentTokens().accentText);
        highlighter_ = new MarkHighlighter(controller_->editorText(), std::move(builder), doc);
        highlighter_->setParent(this);
        connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, highlighter_,
                [h = highlighter_] { h->setAccent(currentTokens().accentText); });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topInset, 0, 0);
    layout->setSpacing(0);
    field_ = new RozedizeruTextField(controller_, this);
    layout->addWidget(field_);
    setFocusProxy(field_);
    applyFont();
    if (highlighter_)
        field_->onImageTap = [this](const QString &url) { showImage(url); };
    if (isZenMode_)
        field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // zen shows no scroll bar
    // A notch of the wheel goes 100 px further than Qt's few lines, in zen too.
    new AdjustableScrollController(field_);

    field_->keyFilter = [this](QKeyEvent *e, bool perform) { return handleShortcut(e, perform); };
    field_->keyListener = [this](QKeyEvent *e) { listenKey(e); };
    field_->menuFactory = [this](QPoint position) { return buildMenu(position); };
    field_->onFilesDropped = [this](const QStringList &paths) { dropFiles(paths); };
    connect(controller_->editorText(), &EditorText::textChanged, this, [this](TextChange, bool user) {
        if (!user)
            return;
        if (isZenMode_)
            updateCaretOffset();
        playIfOn(UiFactories::playKeyDown);
    });
    retranslate();
}

RozedizeruBody::~RozedizeruBody() = default;

void RozedizeruBody::releaseText()
{
    delete std::exchange(highlighter_, nullptr);
}

int RozedizeruBody::fontSize() const
{
    // An unknown key takes the medium size.
    return state_.fontSizes.value(fontSizeKey_, 16);
}

int RozedizeruBody::fontSizeOf(const QString &fontSizeKey)
{
    return RozedizeruBodyState::defaultFontSizes(editor_profile::customFontSize()).value(fontSizeKey, 16);
}

void RozedizeruBody::applyFont()
{
    TextStyle style;
    style.fontSize = fontSize();
    if (!fontFamily_.isEmpty() && fontFamily_ != QLatin1String("system"))
        style.fontFamily = fontFamily_;
    const QFont font = style.toFont(field_->font(), defaultFontFamilies());
    field_->setFont(font);
    // Over the application style sheet, which gives every widget the interface's families.
    field_->setStyleSheet(style.fontFamily
                              ? QStringLiteral("QTextEdit { %1 }").arg(fontFamilyDeclaration(font.families()))
                              : QString());
    controller_->document()->setDefaultFont(font);
}

void RozedizeruBody::retranslate()
{
    field_->setHint(VeluLocalizations().writeSomething());
}

void RozedizeruBody::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!isZenMode_)
        return;
    // Once shown, zen mode places the caret's line and scrolls to the end.
    QTimer::singleShot(0, this, [this] {
        updateCaretOffset();
        QScrollBar *bar = field_->verticalScrollBar();
        if (scrollAnimation_)
            scrollAnimation_->stop();
        scrollAnimation_ = Motion::animate(bar, "value", bar->value(), bar->maximum(), 200, fastOutSlowIn());
    });
}

void RozedizeruBody::playIfOn(const UiFactory<void()> &sound)
{
    if (UiFactories::keySoundsOn.make())
        sound.make();
}

// --- keys ----------------------------------------------------------------------------

const QList<RozedizeruBody::Shortcut> &RozedizeruBody::shortcuts()
{
    static const QList<Shortcut> table = {
        {CustomSingleActivator(Qt::Key_Tab), &RozedizeruBody::insertTab},
        {CustomSingleActivator(Qt::Key_Z, {.control = true, .shift = true}), &RozedizeruBody::redo},
        {CustomSingleActivator(Qt::Key_Z, {.control = true}), &RozedizeruBody::undo},
        {CustomSingleActivator(Qt::Key_O, {.alt = true, .control = true}), &RozedizeruBody::recentOpen},
        {CustomSingleActivator(Qt::Key_E, {.alt = true, .control = true}), &RozedizeruBody::exportCurrent},
        {CustomSingleActivator(Qt::Key_I, {.alt = true, .control = true}), &RozedizeruBody::pickImage},
        {CustomSingleActivator(Qt::Key_Z, {.alt = true, .control = true}), &RozedizeruBody::zenMode},
        {CustomSingleActivator(Qt::Key_C, {.alt = true, .control = true}), &RozedizeruBody::ocr},
        {CustomSingleActivator(Qt::Key_W, {.alt = true, .control = true}), &RozedizeruBody::toggleClipboardWatcher},
    };
    return table;
}

bool RozedizeruBody::handleShortcut(QKeyEvent *e, bool perform)
{
    for (const Shortcut &shortcut : shortcuts()) {
        // Also asked for the shortcut-override event that precedes the key press.
        if (!shortcut.activator.accepts(e->key(), e->modifiers()))
            continue;
        if (perform)
            (this->*shortcut.run)();
        return true;
    }
    return false;
}

void RozedizeruBody::undo()
{
    field_->undo();
}

void RozedizeruBody::redo()
{
    field_->redo();
}

void RozedizeruBody::listenKey(QKeyEvent *e)
{
    if (e->type() == QEvent::KeyRelease) {
        if (state_.ctrlHeld && isControlKey(e))
            state_.ctrlHeld = false;
        return;
    }
    if (e->type() != QEvent::KeyPress)
        return;
    if (!state_.ctrlHeld && isControlKey(e))
        state_.ctrlHeld = true;
    // A Control release that went to another window leaves the flag set: the key
    // itself must still be held for A and V to count.
    const bool ctrl = state_.ctrlHeld && (e->modifiers() & Qt::ControlModifier);
    if (ctrl && e->key() == Qt::Key_A) {
        // The caret goes to the start; the field's own select-all then selects everything.
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(0);
        field_->setTextCursor(cursor);
        return;
    }
    if (ctrl && e->key() == Qt::Key_V) {
        UiFactories::handlePasted.make(*this);
        return;
    }
    if (e->isAutoRepeat())
        return;
    if (e->key() == Qt::Key_Space)
        playIfOn(UiFactories::playSpace);
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        playIfOn(UiFactories::playEnter);
}

// --- edits ---------------------------------------------------------------------------

void RozedizeruBody::insertTab()
{
    QTextCursor cursor = field_->textCursor();
    cursor.insertText(QString(tabWidth, u' '));
    field_->setTextCursor(cursor);
}

void RozedizeruBody::insertSurroundContent(const QString &prefix, const QString &suffix)
{
    QTextCursor cursor = field_->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    cursor.setPosition(end);
    cursor.insertText(suffix);
    cursor.setPosition(start);
    cursor.insertText(prefix);
    cursor.endEditBlock();
    // Between the selected text and the closing mark, whichever way it was selected.
    cursor.setPosition(start + int(prefix.size()) + (end - start));
    field_->setTextCursor(cursor);
}

// --- selection menu ------------------------------------------------------------------

QMenu *RozedizeruBody::buildMenu(QPoint position)
{
    QMenu *standard = field_->createStandardContextMenu(position);
    for (QAction *action : standard->actions()) {
        // Cut and delete through the menu are the author's own edits.
        if (action->objectName() == QLatin1String("edit-cut")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, field_, &RozedizeruTextField::userCut);
        } else if (action->objectName() == QLatin1String("edit-delete")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, field_, &RozedizeruTextField::userDeleteSelection);
        }
    }
    const QTextCursor cursor = field_->textCursor();
    TextEditingValue value{controller_->text(), cursor.anchor(), cursor.position()};
    QList<CustomSelectionToolbarItem> items;
    items.append(CustomSelectionToolbarItem{.label = QStringLiteral("B"),
                                            .onPressed = [this] { insertSurroundContent(QStringLiteral("**"),
                                                                                        QStringLiteral("**")); }});
    items.append(CustomSelectionToolbarItem{
        .child = CustomSelectionToolbarItem::Child{QStringLiteral("S"), true},
        .onPressed = [this] { insertSurroundContent(QStringLiteral("~~"), QStringLiteral("~~")); },
        .tooltip = VeluLocalizations().strikethrough()});
    return new CustomTextFieldContextMenu(std::move(value), standard, std::move(items), onPasted_, field_);
}

// --- commands ------------------------------------------------------------------------

void RozedizeruBody::scrollToEnd()
{
    QTextCursor cursor = field_->textCursor();
    cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
    field_->setFocus();
    QScrollBar *bar = field_->verticalScrollBar();
    if (scrollAnimation_)
        scrollAnimation_->stop();
    scrollAnimation_ = Motion::animate(bar, "value", bar->value(), bar->maximum(), 200, fastOutSlowIn());
}

void RozedizeruBody::focus()
{
    field_->setFocus();
}

void RozedizeruBody::ocr()
{
    UiFactories::ocr.make(*this);
}

void RozedizeruBody::pickImage()
{
    UiFactories::pickImage.make(*this);
}

void RozedizeruBody::toggleClipboardWatcher()
{
    const std::optional<bool> wasOn = editor_profile::toggleClipboardWatcher();
    if (!wasOn)
        return;
    const VeluLocalizations l10n;
    StyledToast::info(*wasOn ? l10n.clipboardWatcherOff() : l10n.clipboardWatcherOn());
}

void RozedizeruBody::dropFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString &path = paths.constFirst();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString mime = type.isValid() && !type.isDefault() ? type.name() : QString();
    const bool text = mime == QLatin1String("text/plain") || mime == QLatin1String("md") ||
                      path.endsWith(QLatin1String(".md"));
    if (!text) {
        if (mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/png") ||
            mime == QLatin1String("image/gif"))
            UiFactories::pastedImageFromFile.make(*this, path);
        return;
    }
    try {
        const QByteArray bytes = readRegularFile(path, regularFileCap());
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString content = utf8.decode(bytes);
        if (utf8.hasError())
            throw std::runtime_error(path.toStdString() + " is not UTF-8 text");
        // Line feeds are the text's only line breaks.
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        content.replace(u'\r', u'\n');
        // One undoable edit; the host hears of it as of any change.
        controller_->setText(content);
    } catch (const RefusedFileError &error) {
        Logger::info(QStringLiteral("drop file: %1").arg(error.message()));
        showRefusedFileToast();
    } catch (...) {
        Logger::error(QStringLiteral("drop file error"), std::current_exception());
    }
}

void RozedizeruBody::showImage(const QString &url)
{
    if (QWidget *preview = UiFactories::imagePreviewDialog.make(url))
        StyledDialog::show(preview);
}

void RozedizeruBody::recentOpen()
{
    StyledDialog::dismiss();
    if (QWidget *dialog = UiFactories::recentOpenDialog.make())
        StyledDialog::show(dialog);
}

void RozedizeruBody::exportCurrent()
{
    UiFactories::exportOpenPage.make();
}

void RozedizeruBody::zenMode()
{
    StyledDialog::dismiss();
    // Inside zen mode the dialog just closed was the zen panel itself.
    if (isZenMode_)
        return;
    QPointer<TextEditingController> shown(controller_);
    QWidget *panel = UiFactories::zenModePanel.make(
        controller_->text(),
        [shown](TextChange change, const QString &text) {
            // Each zen edit is made in this editor's text, which its host then saves. The
            // text, not this view: the open page's outlives an editor made again meanwhile.
            if (shown)
                shown->applyEdit(change, text);
        },
        controller_);
    if (panel)
        StyledDialog::show(panel);
}

void RozedizeruBody::updateCaretOffset()
{
    if (!keepCursorCentered_)
        return;
    // The field's own layout, at its real width and font: the document lays out only
    // what an edit changed, so reading it costs the same on every key.
    QTextDocument *doc = controller_->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QTextCursor base = field_->textCursor();
    base.setPosition(std::clamp(base.anchor(), 0, std::max(0, doc->characterCount() - 1)));
    QScrollBar *bar = field_->verticalScrollBar();
    const qreal caretY = field_->cursorRect(base).top() + bar->value();
    const qreal height = layout->documentSize().height();
    // The distance of the lines (a line's own height is its font's).
    const qreal lineHeight = controller_->lineHeight();
    const qreal scrolled = std::max<qreal>(bar->value(), std::ceil(height));
    keepCursorCentered_(caretY + scrolled, lineHeight);
}
