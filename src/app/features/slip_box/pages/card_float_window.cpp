/*
 * Runs the quick-capture card window: an editor whose text is saved as the user's unsaved card on
 * each update and sent as a new card on request. The constructor sets up the frame, shortcuts and
 * listeners once, while build() drops the editor, load() fetches the kept text and showEditor()
 * makes a new editor from it. In between, editor_, addButton_ and wordCount_ are null, so code
 * that can run then tests them. loadSerial_ makes an overtaken load end without effect, and busy_
 * lets one send run at a time.
 */
#include "app/features/slip_box/pages/card_float_window.h"
#include "core/utils/common_ends.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/platform/clipboard_watcher.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_table.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/state/busy_guard.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "app/features/slip_box/widgets/card_float_title_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int snackBarMs = 1000;

// The short note after a card was added: the snack bar's colours, plain text. It keeps
// clear of the window's rounded edge: the toast layer puts it flush with the bottom.
class SnackBarNote : public QLabel {
public:
    static constexpr int edgeGap = 12;

    explicit SnackBarNote(const QString &text)
    {
        setObjectName(QStringLiteral("cardAddedSnackBar"));
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(defaultFont(14));
        // The gap is added to the padding because the painted box is smaller than the label: 28 at
        // the sides and 22 below leave 16 and 10 inside the box.
        setContentsMargins(16 + edgeGap, 10, 16 + edgeGap, 10 + edgeGap);
        setAlignment(Qt::AlignCenter);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, currentTokens().snackBarContentText);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTokens().snackBarBackground);
        p.drawRoundedRect(QRectF(rect()).adjusted(edgeGap, 0, -edgeGap, -edgeGap), 6, 6);
        // Ended before the base class paints the text, since that opens its own painter on this
        // widget and only one may be active at a time.
        p.end();
        QLabel::paintEvent(event);
    }
};

// One line naming the title chosen for the next card, cut with an ellipsis.
class ChosenTitleNote : public QWidget {
public:
    ChosenTitleNote()
    {
        setObjectName(QStringLiteral("cardChosenTitle"));
        setFont(defaultFont(12));
        // The ignored width keeps a long title from widening the window; the text is cut to the
        // width there is.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height() + 6);
        hide();
    }
    // An empty title hides the line, so it takes no room above the editor.
    void setText(QString text)
    {
        text_ = std::move(text);
        setVisible(!text_.isEmpty());
        update();
    }
    QString text() const { return text_; }
    // Worked out from the current width at each call, so it follows a resize: a note 200 wide
    // leaves 184 for the title.
    QString shown() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width() - textLeft); }

protected:
    // The title button's glyph, then the title.
    static constexpr int glyphSize = 12;
    static constexpr int textLeft = glyphSize + 4;

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor ink = currentTokens().neutralGrey;
        p.drawPixmap(QRect(0, (height() - glyphSize) / 2, glyphSize, glyphSize),
                     glyphPixmap(QStringLiteral("card_title"), ink, glyphSize, devicePixelRatioF()));
        p.setPen(ink);
        p.drawText(rect().adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString text_;
};

// Without a profile, or with one that has no desktop settings, the defaults of DesktopSetting
// apply.
DesktopSetting settingOf(const ProfileCubit *profile)
{
    return profile && profile->state().desktopSetting ? *profile->state().desktopSetting : DesktopSetting{};
}

bool watcherOn(const Profile &profile)
{
    return profile.desktopSetting && profile.desktopSetting->enableCardFloatWindowClipboardWatcher;
}

// The platform layers keep the ownership, and the result may be null, so callers test it.
WindowManager *windowManager()
{
    return PlatformLayers::get().windowManager.get();
}

ClipboardWatcher *clipboardWatcher()
{
    return PlatformLayers::get().clipboardWatcher.get();
}

// Opens the bracket but does not close it: keys has to end with the closing one, as " + Alt + I)"
// does.
QString shortcutHint(const QString &message, const QString &keys)
{
    return message + QStringLiteral("(") + Global::ctrlString + keys;
}

} // namespace

CardFloatWindow::CardFloatWindow(QWidget *parent)
    : CardFloatWindow(&injector.get<SlipBoxCubit>(), &injector.get<ProfileCubit>(), parent)
{
}

// Both cubits may be null. Without a profile the user and settings are defaults; without a slip
// box nothing is loaded or kept, and a send fails.
CardFloatWindow::CardFloatWindow(SlipBoxCubit *slipBox, ProfileCubit *profile, QWidget *parent)
    : QWidget(parent), slipBox_(slipBox), profile_(profile)
{
    setObjectName(QStringLiteral("card_float"));
    // Copied once: the cards loaded, kept and sent by this window belong to this user.
    if (profile_)
        user_ = profile_->state().user;

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("cardFloatBody"));
    auto *bodyLayout = new QVBoxLayout(body_);
    // A gap under the title bar: scrolled text is cut there, clear of the icons.
    bodyLayout->setContentsMargins(16, 6, 16, 12);
    bodyLayout->setSpacing(0);
    titleNote_ = new ChosenTitleNote;
    bodyLayout->addWidget(titleNote_);

    // The scaffold gets the title bar's widgets through the callback, which also sets the button
    // members; retranslate() tests those for null.
    scaffold_ = UiFactories::mainScaffold.make(body_, false, [this] { return buildTitleBarActions(); }, false,
                                               RoutePaths::cardFloat);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Ctrl+S alone sends: typing a plain "s" (or Shift+S) types it. The shortcuts are the
    // window's, whatever child has the focus.
    const struct {
        CustomSingleActivator activator;
        std::function<void()> run;
    } shortcuts[] = {
        {CustomSingleActivator(Qt::Key_S, {.control = true}), [this] { addCard(); }},
        {CustomSingleActivator(Qt::Key_T, {.alt = true, .control = true}), [this] { showTitleDialog(); }},
        {CustomSingleActivator(Qt::Key_S, {.alt = true, .control = true}), [this] { addCard(true); }},
    };
    for (const auto &entry : shortcuts) {
        auto *shortcut = new QShortcut(entry.activator.keySequence(), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, entry.run);
    }

    if (ClipboardWatcher *watcher = clipboardWatcher()) {
        clipboardConnection_ = connect(watcher, &ClipboardWatcher::changed, this, [this] { onClipboardChanged(); });
        watcher->start();
        // Remembers that start() was called here, so that the destructor calls stop() only to
        // match it.
        watching_ = true;
    }
    attachWindowListeners();

    // A new look makes a new editor, which reloads the kept card.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { build(); });
    // Sets the texts of the title bar. The add button does not exist yet and gets its tooltip when
    // showEditor() calls this again.
    retranslate();
    build();
}

CardFloatWindow::~CardFloatWindow()
{
    // The signals are cut first, so that none arrives while the window is being taken down.
    detachWindowListeners();
    disconnect(clipboardConnection_);
    if (ClipboardWatcher *watcher = clipboardWatcher(); watcher && watching_)
        watcher->stop();
    // Done here because Qt deletes the child widgets only after this body and the members'
    // destructors: the editor is disposed of while its widget tree still stands.
    if (editor_)
        editor_->dispose();
}

// The card as it is sent. Unlike in temporaryCard(), the status, the top flag and the empty tag
// list are set explicitly.
Card CardFloatWindow::newCard(const QString &title, const QString &content, const QString &userId)
{
    Card card;
    card.title = title;
    card.status = 0;
    card.author = User{.id = userId};
    card.content = content;
    card.isTop = false;
    card.tags = QList<Tag>{};
    card.style = QStringLiteral("white");
    return card;
}

// The card as it is kept between edits. It carries no title, so a chosen title lives only as long
// as this window.
Card CardFloatWindow::temporaryCard(const QString &content, const QString &userId)
{
    Card card;
    card.author = User{.id = userId};
    card.content = content;
    card.style = QStringLiteral("white");
    return card;
}

QList<QWidget *> CardFloatWindow::buildTitleBarActions()
{
    // The title bar brings its own move bar on this route (no side menu).
    QList<QWidget *> actions;

    // The handler looks up editor_ at the click instead of holding the editor, because a theme
    // change replaces it. While no editor is loaded the click does nothing.
    const auto command = [this](EditorCommand which) {
        return [this, which] {
            if (editor_)
                editor_->execCommand(which);
        };
    };
    imageButton_ = new HoverIconButton(QStringLiteral("card_image"), command(EditorCommand::pickImage));
    imageButton_->setObjectName(QStringLiteral("cardImageButton"));
    ocrButton_ = new HoverIconButton(QStringLiteral("card_ocr"), command(EditorCommand::ocr));
    ocrButton_->setObjectName(QStringLiteral("cardOcrButton"));
    titleButton_ = new HoverIconButton(QStringLiteral("card_title"), [this] { showTitleDialog(); });
    titleButton_->setObjectName(QStringLiteral("cardTitleButton"));
    watcherButton_ = new HoverIconButton(QStringLiteral("clipboard_off"), command(EditorCommand::toggleClipboardWatcher));
    watcherButton_->setObjectName(QStringLiteral("clipboardWatcherButton"));
    if (profile_) {
        // The lambda holds the button itself and not the window's member, which is overwritten if
        // the actions are built again.
        HoverIconButton *watcher = watcherButton_;
        bindState(profile_, watcher, [watcher](const Profile &profile) {
            watcher->setGlyph(watcherOn(profile) ? QStringLiteral("clipboard_on") : QStringLiteral("clipboard_off"));
        });
    }
    actions << imageButton_ << ocrButton_ << titleButton_ << watcherButton_;

    menuButton_ = new HoverIconButton(Glyphs::more, {});
    menuButton_->setObjectName(QStringLiteral("cardMenuButton"));
    // Starts empty; retranslate() fills in the items, so a language change replaces their texts as
    // well.
    menu_ = new PopupMenu({}, menuButton_);
    menu_->setObjectName(QStringLiteral("cardMenu"));
    actions.append(menu_);

    if (PlatformOs::current().isWindows()) {
        auto *divider = new QWidget;
        divider->setObjectName(QStringLiteral("cardTitleBarDivider"));
        divider->setFixedSize(1, 20);
        // The colour is written with its alpha, which the plain name() would drop, making a
        // translucent divider solid.
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(currentTokens().divider.name(QColor::HexArgb)));
        actions.append(divider);
    } else {
        auto *gap = new QWidget;
        gap->setFixedWidth(8);
        actions.append(gap);
    }
    return actions;
}

// Called from the constructor, after each new editor and on a language change. Each widget is
// tested because the add button comes and goes with the editor.
void CardFloatWindow::retranslate()
{
    const VeluLocalizations texts;
    if (imageButton_)
        imageButton_->setTooltipText(shortcutHint(texts.image(), QStringLiteral(" + Alt + I)")));
    if (ocrButton_)
        ocrButton_->setTooltipText(shortcutHint(texts.ocr(), QStringLiteral(" + Alt + C)")));
    if (titleButton_)
        titleButton_->setTooltipText(shortcutHint(texts.title(), QStringLiteral(" + Alt + T)")));
    if (watcherButton_)
        watcherButton_->setTooltipText(shortcutHint(texts.toggleClipboardWatcher(), QStringLiteral(" + Alt + W)")));
    if (menu_) {
        // The menu action holds a copy of the profile pointer, so it does not need the window
        // itself.
        ProfileCubit *profile = profile_;
        menu_->setItems({
                PopupMenuItemData{QStringLiteral("eye"), texts.toggleOpacity(),
                                  [profile] {
                                      if (profile)
                                          profile->toggleOpacity();
                                  }},
                PopupMenuItemData{QStringLiteral("writing"), texts.backToWriting(),
                                  [] { UiFactories::replaceRoute.make(RoutePaths::writing); }},
        });
    }
    // Two hints on two lines: the first one's keys end with the line break.
    if (addButton_)
        addButton_->setToolTip(shortcutHint(texts.addCard(), QStringLiteral(" + S)\n")) +
                               shortcutHint(texts.addAndHideWindow(), QStringLiteral(" + Alt + S)")));
}

void CardFloatWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Throws the current editor away and starts loading the kept card. The text survives because
// onUpdate() has handed each edit to the slip box.
void CardFloatWindow::build()
{
    // Until the kept card has loaded the body is empty.
    if (editor_) {
        editor_->dispose();
        editor_.reset();
    }
    if (editorArea_) {
        // Hidden at once, since deleteLater() leaves the old area in place until control returns
        // to the event loop.
        editorArea_->hide();
        editorArea_->deleteLater();
    }
    // This button and the word count belong to the area just given up for deletion; cleared, they
    // cannot be used by onUpdate(), stopButton() or retranslate() any more.
    addButton_ = nullptr;
    wordCount_ = nullptr;
    // Each build takes the next number. If build 3 starts while load 2 is still waiting, load 2
    // finds loadSerial_ at 3 and ends, so only one editor is made.
    launch(load(++loadSerial_), QStringLiteral("loading the unsaved card failed"));
}

QCoro::Task<void> CardFloatWindow::load(quint64 serial)
{
    // The window can be destroyed during the wait, so self is tested before any member is read
    // again.
    QPointer<CardFloatWindow> self(this);
    DataResponse<Card> kept;
    if (slipBox_) {
        QString userId = user_.id;
        kept = co_await slipBox_->getTemporaryCard(std::move(userId));
    }
    // Gone, or a newer build loads its own.
    if (!self || serial != loadSerial_)
        co_return;
    // A failed load, an answer without data and a missing slip box all give an empty editor.
    showEditor(kept.success && kept.data ? kept.data->content : QString());
}

void CardFloatWindow::showEditor(const QString &content)
{
    // The settings are read as the editor is made and handed to it as values.
    const DesktopSetting setting = settingOf(profile_);
    editor_ = std::make_unique<Rozedizeru>(setting.isAutoIndent, QString(), setting.fontFamily, setting.fontSize,
                                           [this] { onUpdate(); });
    Rozedizeru *editor = editor_.get();

    auto *area = new QWidget(body_);
    area->setObjectName(QStringLiteral("cardEditorArea"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The text lies on the window's own surface.
    QWidget *text = editor->editor()->textField();
    // The transparent base colour and the viewport's switched-off fill work together: either one
    // left out could cover the window's surface. The cast relies on the text field being a scroll
    // area.
    QPalette see = text->palette();
    see.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(see);
    static_cast<QAbstractScrollArea *>(text)->viewport()->setAutoFillBackground(false);
    column->addWidget(editor->editor(), 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    wordCount_ = new WordCountText(QString(), 0, setting.isWordCountIncludeToken, area);
    wordCount_->setObjectName(QStringLiteral("cardWordCount"));
    row->addWidget(wordCount_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    LoadingElevatedButtonOptions options;
    options.width = 70;
    options.height = 48;
    options.borderRadius = 20;
    auto *icon = new QLabel;
    // The pixmap has the theme's colour baked in. That is enough, as a theme change goes through
    // build() and makes a new button.
    icon->setPixmap(glyphPixmap(QStringLiteral("card_send"), currentTokens().onAccent, 20, devicePixelRatioF()));
    options.icon = icon;
    addButton_ = new LoadingElevatedButton([this] { addCard(); }, options, area);
    addButton_->setObjectName(QStringLiteral("addCardButton"));
    row->addWidget(addButton_, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(row);

    // Goes below the title note, which stays in the layout while editors come and go.
    body_->layout()->addWidget(area);
    editorArea_ = area;
    // The add button is new and has no tooltip yet.
    retranslate();

    // Set after the word count exists, and the count is then shown explicitly, so it is right
    // whether or not setting the content reports an update.
    editor->setContent(content);
    wordCount_->showCount(wordCount_->includesPunctuation() ? editor->wordCount() + editor->tokenCount()
                                                            : editor->wordCount());
    // Focus given to the window goes on to the text field. It is set for each new editor, as the
    // old field goes away with its area.
    setFocusProxy(editor->editor()->textField());
    focusEditor();
}

void CardFloatWindow::focusEditor()
{
    // Given also while the editor's area is not on screen yet (it shows later in this
    // turn): the window's first button would have the keys typed as the card comes.
    if (editor_)
        editor_->editor()->textField()->setFocus(Qt::OtherFocusReason);
}

// Runs on each change the editor reports: refreshes the count and hands over the whole text to be
// kept. With 120 words and 15 tokens the count shows 135 when punctuation is included, otherwise
// 120.
void CardFloatWindow::onUpdate()
{
    if (!editor_)
        return;
    if (wordCount_)
        wordCount_->showCount(wordCount_->includesPunctuation() ? editor_->wordCount() + editor_->tokenCount()
                                                                : editor_->wordCount());
    if (slipBox_)
        slipBox_->saveTemporaryCard(temporaryCard(editor_->getContent(), user_.id));
}

void CardFloatWindow::addCard(bool hideWindow)
{
    launch(addCardFlow(hideWindow), QStringLiteral("adding the card failed"));
}

// A theme change during a send replaces the button, so there may be none, or a new one, by the
// time the send ends.
void CardFloatWindow::stopButton()
{
    if (addButton_)
        addButton_->stop();
}

// Sends the text as a new card. The text and title are cleared only after a success, so a failed
// send can simply be repeated.
QCoro::Task<void> CardFloatWindow::addCardFlow(bool hideWindow)
{
    QPointer<CardFloatWindow> self(this);
    const VeluLocalizations texts;
    if (!Global::isOnline) {
        StyledToast::info(texts.deviceOffline());
        // A tap narrowed the button already; offline it must not stay a spinner.
        if (!busy_)
            stopButton();
        co_return;
    }
    // A second request during a send is dropped, and the button is left alone because its spinner
    // belongs to the first one.
    if (busy_)
        co_return;
    // A snapshot of what is sent, compared later with what the editor holds by then. No loaded
    // editor counts as an empty text.
    const QString content = editor_ ? editor_->getContent() : QString();
    if (content.isEmpty()) {
        StyledToast::info(texts.pleaseWriteSomething());
        stopButton();
        co_return;
    }

    DataResponse<Card> added;
    {
        // However the send ends (a throw included), the window is free for the next card.
        BusyGuard busy(this, [this](bool on) { busy_ = on; });
        // Needed for the shortcuts, which do not pass through the button.
        if (addButton_)
            addButton_->start();
        // The time stamp is stored as the chosen title, so it shows in the note and a repeat after
        // a failure uses the same title.
        if (chosenTitle_.isEmpty())
            setChosenTitle(CardFloatTitleDialog::timeStamp());
        Card card = newCard(chosenTitle_, content, user_.id);
        SlipBoxCubit *slipBox = slipBox_;
        // The card is captured by reference, which holds because it lives in this coroutine until
        // the wait below is over. The throw for a missing slip box comes back from guarded() as a
        // failed response.
        const auto send = [slipBox, &card]() -> QCoro::Task<DataResponse<Card>> {
            if (!slipBox)
                throw std::logic_error("no slip box");
            return slipBox->createCard(std::move(card));
        };
        added = co_await guarded(send);
        // Past this point members are used, so a window destroyed during the send ends the flow
        // here.
        if (!self)
            co_return;
    }

    if (added.success) {
        setChosenTitle(QString());
        // What was typed while the card was on its way stays for the next card.
        if (editor_)
            editor_->setContent(textLeftAfterSending(editor_->getContent(), content));
        if (hideWindow) {
            // Stopped before hiding, so the window comes back with a button ready for use.
            stopButton();
            // Without our tray icon nothing could bring a hidden window back.
            hideOrMinimizeWindow();
            co_return;
        }
        StyledToast::showWidget(new SnackBarNote(texts.addSuccess()), snackBarMs);
    } else {
        // The window stays on screen even when hiding was asked for, with the text and title still
        // in place.
        StyledToast::fail(texts.addFail());
    }
    stopButton();
}

// Finds what was typed during a send. Sent "hello" and now "heXXllo" share 2 characters at the
// start and 3 at the end, together the whole sent text, so the 2 characters from position 2, "XX",
// are left. Now "jello!" shares neither end, so all of it stays.
QString CardFloatWindow::textLeftAfterSending(const QString &now, const QString &sent)
{
    if (now == sent)
        return {};
    // The sent text still stands, with the new typing inserted in one place: that
    // typing is what is left.
    const auto [prefix, suffix] = commonEnds(now, sent);
    if (prefix + suffix == sent.size())
        return now.mid(prefix, now.size() - sent.size());
    // The sent text itself was changed meanwhile: nothing is taken away.
    return now;
}

QString CardFloatWindow::shownChosenTitle() const
{
    // The cast holds because the constructor puts a ChosenTitleNote into titleNote_.
    return static_cast<const ChosenTitleNote *>(titleNote_)->shown();
}

// Sets the member and the visible note together, so that the title shown is the one the next card
// gets.
void CardFloatWindow::setChosenTitle(QString title)
{
    chosenTitle_ = std::move(title);
    static_cast<ChosenTitleNote *>(titleNote_)->setText(chosenTitle_);
}

void CardFloatWindow::showTitleDialog()
{
    // The dialog is separate from this window and may save after it is gone; the callback then
    // does nothing.
    QPointer<CardFloatWindow> self(this);
    auto onSave = [self](const QString &title) {
        if (!self)
            return;
        self->setChosenTitle(title);
        if (self->editor_)
            self->editor_->focus();
    };
    StyledDialog::show(new CardFloatTitleDialog(onSave, chosenTitle_, slipBox_, user_.id));
}

// Appends each newly copied text and a line break to the card: "abc" adds "abc" and a new line.
// Copies are skipped while the setting is off or no editor is loaded, and are not caught up on
// later.
void CardFloatWindow::onClipboardChanged()
{
    if (!profile_ || !watcherOn(profile_->state()) || !editor_)
        return;
    try {
        ClipboardWatcher *watcher = clipboardWatcher();
        // A copy made in this window (its editor, the title field) is already here; a
        // password manager's secret never goes into a card.
        if (!watcher || watcher->isOwnContent() || watcher->isSecret())
            return;
        const std::optional<QString> copied = watcher->text();
        if (!copied || copied->isEmpty())
            return;
        // An edit at the end: a copy costs what it adds, however long the card is.
        editor_->appendContent(Helper::utf8Decode(*copied) + QStringLiteral("\n"), true);
    } catch (...) {
        // Whatever was thrown stops here, because Qt does not support exceptions passing out of a
        // slot into the signal that called it.
        Logger::error(QStringLiteral("clipboard error"), std::current_exception());
    }
}

bool CardFloatWindow::event(QEvent *event)
{
    // The route host takes the screen off (hides it) before the next route's window
    // geometry applies: from then on the window's size and place are not this route's.
    if (event->type() == QEvent::HideToParent)
        detachWindowListeners();
    else if (event->type() == QEvent::ShowToParent) {
        // Does nothing if the listeners are still attached from the constructor.
        attachWindowListeners();
        // Each time the route shows the card, its editor has the keys.
        focusEditor();
    }
    return QWidget::event(event);
}

// May be called repeatedly: a list that is not empty means attached. Without that test a second
// call would double the connections, and each move or resize would be handled twice.
void CardFloatWindow::attachWindowListeners()
{
    WindowManager *window = windowManager();
    if (!window || !windowConnections_.isEmpty())
        return;
    windowConnections_ << connect(window, &WindowManager::resized, this, [this](QSize size) { onResized(size); });
    // The position goes into a global value, while the size goes through the profile in
    // onResized().
    windowConnections_ << connect(window, &WindowManager::moved, this,
                                  [](QPoint position) { Global::cardFloatWindowPosition = QPointF(position); });
    // editor_ is read when the signal arrives, so the editor focused is the current one.
    windowConnections_ << connect(window, &WindowManager::focusGained, this, [this] {
        if (editor_)
            editor_->focus();
    });
}

void CardFloatWindow::detachWindowListeners()
{
    for (const QMetaObject::Connection &connection : std::as_const(windowConnections_))
        disconnect(connection);
    // The empty list is what lets attachWindowListeners() connect again.
    windowConnections_.clear();
}

void CardFloatWindow::onResized(QSize size)
{
    // An empty size, with a width or height of zero or less, is never stored.
    if (!profile_ || size.isEmpty())
        return;
    // A copy of the state to change; the cubit gets it back as a whole below.
    Profile profile = profile_->state();
    // An unchanged size ends here, which spares a profile update for each repeated signal.
    if (profile.cardFloatWindowWidth == size.width() && profile.cardFloatWindowHeight == size.height())
        return;
    profile.cardFloatWindowWidth = size.width();
    profile.cardFloatWindowHeight = size.height();
    // Kept on this machine only: the window size is not a setting of the account.
    profile_->updateProfile(ProfileParams{.profile = profile, .isSyncDesktopSetting = false});
}
