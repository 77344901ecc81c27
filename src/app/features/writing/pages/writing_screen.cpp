#include "app/features/writing/pages/writing_screen.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_os.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/profile/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen_shimmer.h"
#include "app/features/writing/widgets/page_tree_view/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/shell/scaffold/desktop_main_scaffold.h"
#include "app/shell/scaffold/editor_background.h"
#include "app/shell/side_menu/side_menu_cubit.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int fadeMs = 500;
const QColor activeToolColor = QColor::fromRgba(0xFF70C1B3u);

DesktopSetting settingOf(const ProfileCubit *profile)
{
    return profile && profile->state().desktopSetting ? *profile->state().desktopSetting : DesktopSetting{};
}

int fontSizeOf(const DesktopSetting &setting)
{
    if (setting.fontSize == QLatin1String("small"))
        return 14;
    if (setting.fontSize == QLatin1String("large"))
        return 18;
    if (setting.fontSize == QLatin1String("extraLarge"))
        return 20;
    if (setting.fontSize == QLatin1String("custom"))
        return setting.customFontSize;
    return 16;
}

void fadeIn(QWidget *widget)
{
    if (Motion::duration(fadeMs) <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    Motion::animate(effect, "opacity", 0.0, 1.0, fadeMs, QEasingCurve::Linear,
                    [widget] { widget->setGraphicsEffect(nullptr); });
}

// The editor column's surface: a rounded card over a custom background, else nothing.
class EditorColumn : public QWidget {
public:
    EditorColumn(bool card, QWidget *parent = nullptr) : QWidget(parent), card_(card)
    {
        setObjectName(QStringLiteral("editorColumn"));
    }
    bool isCard() const { return card_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!card_)
            return;
        QColor color = currentTokens().card;
        color.setAlphaF(0.95);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 24, 24);
        p.fillPath(path, color);
    }

private:
    bool card_;
};

// A picture read and scaled when it is first shown: the views that carry one are
// seldom the first shown, and decoding them would delay the editor's first paint.
class LazyPicture : public QLabel {
public:
    explicit LazyPicture(QString path) : path_(std::move(path)) { setAlignment(Qt::AlignCenter); }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (!path_.isEmpty()) {
            const QPixmap pixmap(std::exchange(path_, QString()));
            if (!pixmap.isNull())
                setPixmap(pixmap.scaledToWidth(200, Qt::SmoothTransformation));
        }
        QLabel::showEvent(event);
    }

private:
    QString path_;
};

// The title field: a single line under a hairline that thickens while focused.
class TitleField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = hasFocus() ? 1.0 : 0.5;
        p.setPen(QPen(currentTokens().divider, width));
        p.drawLine(QPointF(0, height() - width / 2), QPointF(this->width(), height() - width / 2));
    }
};

} // namespace

WritingScreen::WritingScreen(QWidget *parent)
    : WritingScreen(&injector.get<WritingBloc>(), &injector.get<PageTreeBloc>(), &injector.get<ProfileCubit>(),
                    &injector.get<SideMenuCubit>(), parent)
{
}

WritingScreen::WritingScreen(WritingBloc *writing, PageTreeBloc *pageTree, ProfileCubit *profile,
                             SideMenuCubit *sideMenu, QWidget *parent)
    : QWidget(parent), writing_(writing), pageTree_(pageTree), profile_(profile), sideMenu_(sideMenu),
      content_(new QStackedWidget), shimmer_(new WritingScreenShimmer), blank_(new QWidget)
{
    setObjectName(QStringLiteral("/writing"));

    const DesktopSetting setting = settingOf(profile_);
    snapshotInterval_ = profile_ && profile_->state().desktopSetting ? setting.snapshotInterval : 60000;
    backgroundPath_ = editor_background::read(profile_ ? &profile_->state() : nullptr).path;

    retry_ = new LoadingElevatedButton([this] { reload(); });
    retry_->setObjectName(QStringLiteral("retryButton"));
    failView_ = pictureView(QStringLiteral(":/assets/imgs/ginger-cat-sleep.png"), retry_, QStringLiteral("loadFailView"));
    download_ = new LoadingElevatedButton([this] { download(); });
    download_->setObjectName(QStringLiteral("downloadButton"));
    downloadView_ =
        pictureView(QStringLiteral(":/assets/imgs/ginger-cat-updated.png"), download_, QStringLiteral("downloadView"));
    emptyText_ = new QLabel;
    emptyText_->setObjectName(QStringLiteral("emptyDataText"));
    emptyText_->setTextFormat(Qt::PlainText);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyView_ = pictureView(QStringLiteral(":/assets/imgs/ginger-cat-sleep.png"), emptyText_, QStringLiteral("emptyView"));
    blank_->setObjectName(QStringLiteral("nothingView"));
    content_->setObjectName(QStringLiteral("writingContent"));
    for (QWidget *w : {static_cast<QWidget *>(shimmer_), failView_, downloadView_, emptyView_, blank_})
        content_->addWidget(w);

    scaffold_ = new DesktopMainScaffold(
        content_, true, [this](SideMenuAnimation *controller) { return buildToolbar(controller); }, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Edits do not rebuild the editor: `pageUpdated` passes by the content view.
    listenState(
        writing_, this, [this](const WritingState &state) { render(state); },
        [](const WritingState &, const WritingState &next) { return next.status != WritingStatus::pageUpdated; });
    listenState(
        writing_, this, [this](const WritingState &state) { onPagePulled(state); },
        [](const WritingState &previous, const WritingState &next) {
            return next.pullNotice.serial > previous.pullNotice.serial;
        });
    // A theme change shows the recent page again, as a rebuild of the screen does.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { reload(true); });
    // Saves that fail are said once per failing streak, and each switch or reload they
    // refused (the mark beside the title stays while they fail).
    listenState(writing_->saveStatus(), this, [](const PageSaveState &previous, const PageSaveState &next) {
        const VeluLocalizations texts;
        if (next.failing && next.streak != previous.streak)
            StyledToast::fail(texts.pageSaveFailing());
        if (next.refusals != previous.refusals)
            StyledToast::fail(texts.unsavedPageKeptOpen());
    });

    retranslate();
    reload();
}

WritingScreen::~WritingScreen()
{
    releaseEditor();
}

void WritingScreen::releaseEditor()
{
    if (!editor_)
        return;
    // An edit still waiting to be written keeps the editor's last text.
    if (writing_)
        writing_->releaseTextSource(editor_.get());
    editor_->dispose();
}

int WritingScreen::editorWidth(const QString &setting, int mediaWidth)
{
    int width = 636;
    if (setting == QLatin1String("wide"))
        width = mediaWidth * 2 / 3;
    else if (setting == QLatin1String("full"))
        width = mediaWidth - 80;
    return std::max(0, std::min(width, mediaWidth));
}

QWidget *WritingScreen::pictureView(const QString &picture, QWidget *below, const QString &name)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *image = new LazyPicture(picture);
    column->addWidget(image, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(below, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

void WritingScreen::reload(bool keepEditor)
{
    // Every (re)load waits for its page behind the placeholder; only the latest applies.
    // An edit not written yet keeps its editor in view until it is.
    const quint64 serial = ++initSerial_;
    initWaiting_ = true;
    keepEditorOnLoad_ = keepEditor;
    if (!writing_->hasPendingSave())
        show(View::placeholder, shimmer_);
    launch(init(serial), QStringLiteral("writing screen: opening the recent page failed"));
}

QCoro::Task<void> WritingScreen::init(quint64 serial)
{
    QPointer<WritingScreen> self(this);
    // What was typed a moment ago is stored before the recent page is read, or the
    // page read would be the text before it. When it cannot be stored, the page stays
    // open as it is (the holder says so).
    const bool saved = co_await writing_->saveBeforeSwitch();
    if (!self || serial != initSerial_)
        co_return;
    if (!saved) {
        initWaiting_ = false;
        keepEditorOnLoad_ = false;
        if (editor_ && editorArea_)
            show(View::editor, editorArea_);
        else
            render(writing_->state());
        co_return;
    }
    show(View::placeholder, shimmer_);
    const VeluLocalizations texts;
    const QString userId = profile_ ? profile_->state().user.id : QString();
    const QString untitledPage = texts.untitledPage();
    const QString untitledStory = texts.untitledStory();
    const Page page = co_await writing_->getRecentPage(userId, untitledPage, untitledStory);
    if (!self || serial != initSerial_)
        co_return;
    initWaiting_ = false;
    const quint64 renders = renderCount_;
    writing_->add(PageLoaded{.page = page});
    PageTreeFetched fetched;
    fetched.id = page.id;
    pageTree_->add(fetched);
    if (!self || renderCount_ != renders)
        co_return;
    // No state came (it equals the one before, or the page's story is still being read):
    // show the present state, unless it is another page's, which the coming state replaces.
    const WritingState &state = writing_->state();
    if (state.status != WritingStatus::loaded || state.currentPage.id == page.id)
        render(state);
}

void WritingScreen::render(const WritingState &state)
{
    if (initWaiting_)
        return;
    ++renderCount_;
    if (state.isPageLoadFail()) {
        retry_->stop();
        show(View::loadFail, failView_);
        return;
    }
    switch (state.status) {
    case WritingStatus::loading:
        show(View::placeholder, shimmer_);
        return;
    case WritingStatus::loaded:
        if (state.currentPage.syncStatus == SyncItemStatus::onDemand) {
            download_->stop();
            show(View::download, downloadView_);
        } else if (!(std::exchange(keepEditorOnLoad_, false) && keepEditor(state.currentPage))) {
            buildEditor(state.currentPage);
        }
        keepEditorOnLoad_ = false;
        return;
    case WritingStatus::empty:
    case WritingStatus::deleted:
        show(View::empty, emptyView_);
        return;
    default:
        show(View::nothing, blank_);
    }
}

void WritingScreen::show(View view, QWidget *widget)
{
    const bool changed = content_->currentWidget() != widget;
    view_ = view;
    content_->setCurrentWidget(widget);
    if (changed && view != View::placeholder && view != View::nothing)
        fadeIn(widget);
}

void WritingScreen::buildEditor(const Page &page)
{
    if (page.id.isEmpty()) {
        show(View::nothing, blank_);
        return;
    }
    currentPage_ = page;
    lastTitle_ = page.title.trimmed();

    const DesktopSetting setting = settingOf(profile_);
    releaseEditor();
    std::unique_ptr<Rozedizeru> previous = std::move(editor_);
    QPointer<QWidget> previousArea = editorArea_;

    editor_ = std::make_unique<Rozedizeru>(setting.isAutoIndent, page.content, setting.fontFamily, setting.fontSize,
                                           [this] { onUpdate(); });
    // A save reads the text here when its write starts: no edit holds a copy of it.
    Rozedizeru *editor = editor_.get();
    writing_->setTextSource(page.id, editor, [editor] { return editor->getContent(); });

    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("editorArea"));
    auto *column = new EditorColumn(!backgroundPath_.isEmpty(), area);
    editorColumn_ = column;
    auto *columnLayout = new QVBoxLayout(column);
    if (column->isCard())
        columnLayout->setContentsMargins(24, 12, 24, 24);
    else
        columnLayout->setContentsMargins(0, 0, 0, 24);
    columnLayout->setSpacing(0);

    titleField_ = new TitleField(column);
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setFrame(false);
    titleField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    TextStyle titleStyle;
    titleStyle.fontSize = fontSizeOf(setting) * 1.2;
    titleStyle.fontWeight = QFont::DemiBold;
    if (!setting.fontFamily.isEmpty() && setting.fontFamily != QLatin1String("system"))
        titleStyle.fontFamily = setting.fontFamily;
    titleField_->setFont(titleStyle.toFont(font(), defaultFontFamilies()));
    titleField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    titleField_->setMinimumHeight(QFontMetrics(titleField_->font()).height() * 2);
    titleField_->setPlaceholderText(VeluLocalizations().untitledPage());
    titleField_->setText(page.title);
    titleField_->setCursorPosition(0);
    connect(titleField_, &QLineEdit::textEdited, this, &WritingScreen::onTitleEdited);
    notSavedMark_ = new QLabel(column);
    notSavedMark_->setObjectName(QStringLiteral("notSavedMark"));
    notSavedMark_->setTextFormat(Qt::PlainText);
    notSavedMark_->setForegroundRole(QPalette::PlaceholderText);
    QFont markFont = notSavedMark_->font();
    if (markFont.pointSizeF() > 0)
        markFont.setPointSizeF(markFont.pointSizeF() * 0.85);
    notSavedMark_->setFont(markFont);
    QLabel *mark = notSavedMark_;
    bindState(writing_->saveStatus(), mark, [mark](const PageSaveState &state) { mark->setVisible(state.failing); });
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(titleField_, 1);
    titleRow->addWidget(notSavedMark_, 0, Qt::AlignVCenter);
    columnLayout->addLayout(titleRow);
    // The text lies on the main screen (or the card) itself, not on a box of its own.
    QWidget *text = editor_->editor()->textField();
    QPalette see = text->palette();
    see.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(see);
    static_cast<QAbstractScrollArea *>(text)->viewport()->setAutoFillBackground(false);
    columnLayout->addWidget(editor_->editor(), 1);

    toolColumn_ = buildToolColumn();
    toolColumn_->setParent(area);

    editorArea_ = area;
    content_->addWidget(area);
    bindShortcuts(area);
    show(View::editor, area);
    layOutEditorArea();
    takeCaret(previousArea);
    if (previousArea) {
        content_->removeWidget(previousArea);
        previousArea->deleteLater();
    }
    previous.reset();
}

bool WritingScreen::keepEditor(const Page &page)
{
    if (!editor_ || !editorArea_ || page.id != currentPage_.id || page.content != editor_->getContent())
        return false;
    currentPage_ = page;
    // The title stored is the field's, unless it was changed elsewhere meanwhile.
    if (titleField_ && page.title != savedTitle()) {
        titleField_->setText(page.title);
        lastTitle_ = page.title.trimmed();
    }
    show(View::editor, editorArea_);
    layOutEditorArea();
    takeCaret(editorArea_);
    return true;
}

QString WritingScreen::savedTitle() const
{
    const QString title = titleField_ ? titleField_->text().trimmed() : QString();
    return title.isEmpty() ? VeluLocalizations().untitledPage() : title;
}

void WritingScreen::takeCaret(const QWidget *previousArea)
{
    // An opened page takes the caret, as an author expects to type at once; without it
    // the window's first focusable widget, a tool button, would have the keys, and a
    // typed space would press it. A text field elsewhere keeps its focus (the search
    // box, a dialog's field). The field is often not shown yet (the window or the new
    // view appears later in this turn), so the focus is given again on the next turn.
    const auto typingElsewhere = [](const QWidget *except) {
        QWidget *focused = QApplication::focusWidget();
        return focused && !(except && except->isAncestorOf(focused)) &&
               (qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused) ||
                qobject_cast<QPlainTextEdit *>(focused));
    };
    QPointer<QWidget> field = editor_->editor()->textField();
    QPointer<QWidget> area = editorArea_;
    if (!typingElsewhere(previousArea))
        field->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, field, [field, area, typingElsewhere] {
        if (field && !field->hasFocus() && !typingElsewhere(area))
            field->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *WritingScreen::buildToolColumn()
{
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("toolColumn"));
    auto *column = new QVBoxLayout(tools);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *zen = new HoverIconButton(QStringLiteral("zen"), [this] {
        if (!editor_)
            return;
        QPointer<WritingScreen> self(this);
        QWidget *panel = UiFactories::zenModePanel.make(editor_->controller()->text(), [self](QString text) {
            if (self && self->editor_)
                self->editor_->controller()->setText(text);
        });
        if (panel)
            StyledDialog::show(panel);
    });
    zen->setObjectName(QStringLiteral("zenModeButton"));
    auto *previewButton = new HoverIconButton(QStringLiteral("preview"), [this] { preview(); });
    previewButton->setObjectName(QStringLiteral("previewButton"));
    auto *sounds = new HoverIconButton(QStringLiteral("sound"), [this] { showSoundEffect(); });
    sounds->setObjectName(QStringLiteral("soundEffectButton"));
    // Mint while white noise plays or key sounds are on.
    const auto paintSounds = [sounds](bool active) {
        sounds->setColor(active ? std::optional<QColor>(activeToolColor) : std::nullopt);
    };
    if (UiFactories::listenSoundsActive.isSet())
        paintSounds(UiFactories::listenSoundsActive.make(sounds, paintSounds));
    auto *history = new HoverIconButton(QStringLiteral("history"), [this] {
        if (QWidget *dialog = UiFactories::contentSnapshotDialog.make(currentPage_.id, WritingItemType::page))
            StyledDialog::show(dialog, Qt::AlignCenter, currentTokens().dialogMaskDark);
    });
    history->setObjectName(QStringLiteral("historyButton"));
    tooltips_.append({zen, &VeluLocalizations::zenMode});
    tooltips_.append({previewButton, &VeluLocalizations::preview});
    tooltips_.append({sounds, &VeluLocalizations::soundEffect});
    tooltips_.append({history, &VeluLocalizations::history});
    // A tool whose part of the program is not provided yet is not shown.
    zen->setVisible(UiFactories::zenModePanel.isSet());
    previewButton->setVisible(UiFactories::markdownPreviewDialog.isSet());
    sounds->setVisible(UiFactories::soundEffectDialog.isSet());
    history->setVisible(UiFactories::contentSnapshotDialog.isSet());
    for (HoverIconButton *button : {zen, previewButton, sounds, history})
        column->addWidget(button, 0, Qt::AlignHCenter);
    retranslate();

    const int goal = UiFactories::marathonWordGoal.isSet() ? UiFactories::marathonWordGoal.make() : 0;
    const bool punctuation = profile_ && ProfileCubit::desktopSettingOf(profile_->state()).isWordCountIncludeToken;
    wordCount_ = new WordCountText(QString(), goal, punctuation);
    wordCount_->showCount(wordCount_->includesPunctuation() ? editor_->wordCount() + editor_->tokenCount()
                                                            : editor_->wordCount());
    column->addWidget(wordCount_, 0, Qt::AlignHCenter);
    if (QWidget *timer = UiFactories::marathonTimerField.make(tools))
        column->addWidget(timer, 0, Qt::AlignHCenter);
    return tools;
}

void WritingScreen::layOutEditorArea()
{
    if (!editorArea_ || !editorColumn_)
        return;
    QWidget *area = editorArea_;
    const int available = area->width() > 0 ? area->width() : content_->width();
    const int areaHeight = area->height() > 0 ? area->height() : content_->height();
    const int mediaWidth = Global::mediaSize.width() > 0 ? int(Global::mediaSize.width()) : window()->width();
    const QSize hint = toolColumn_ ? toolColumn_->sizeHint() : QSize();
    const int toolWidth = std::min(50, std::max(hint.width(), 30));
    // However narrow the area (the smallest window beside the open side menu), the text
    // keeps clear of the side menu and the tool column keeps its room: each side of the
    // column is at least the tool column with 8 px on either hand.
    const int leastSide = toolWidth + 16;
    const int columnWidth = std::max(
        0, std::min(editorWidth(settingOf(profile_).editorWidth, mediaWidth), available - 2 * leastSide));
    const int side = (available - columnWidth) / 2;
    editorColumn_->setGeometry(side, 0, columnWidth, areaHeight);
    if (toolColumn_) {
        const int x = side + columnWidth + std::max(0, side - 8 - toolWidth);
        toolColumn_->setGeometry(x, std::max(0, areaHeight - 16 - hint.height()), toolWidth, hint.height());
    }
}

void WritingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutEditorArea();
}

void WritingScreen::bindShortcuts(QWidget *area)
{
    const struct {
        CustomSingleActivator activator;
        void (WritingScreen::*run)();
        const UiSlot *slot;
    } table[] = {
        {CustomSingleActivator(Qt::Key_F, {.alt = true, .control = true}), &WritingScreen::showSearch,
         &UiFactories::searchDialog},
        {CustomSingleActivator(Qt::Key_N, {.alt = true, .control = true}), &WritingScreen::addPage, nullptr},
        {CustomSingleActivator(Qt::Key_P, {.alt = true, .control = true}), &WritingScreen::preview,
         &UiFactories::markdownPreviewDialog},
        {CustomSingleActivator(Qt::Key_S, {.alt = true, .control = true}), &WritingScreen::showSoundEffect,
         &UiFactories::soundEffectDialog},
    };
    for (const auto &entry : table) {
        // A key whose dialog is not provided yet is not bound.
        if (entry.slot && !entry.slot->isSet())
            continue;
        auto *shortcut = new QShortcut(entry.activator.keySequence(), area);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, entry.run);
    }
    // The area is laid out by hand: follow its size.
    area->installEventFilter(this);
}

void WritingScreen::onTitleEdited(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == lastTitle_)
        return;
    lastTitle_ = trimmed;
    onUpdate();
}

void WritingScreen::onUpdate()
{
    if (!editor_)
        return;
    if (wordCount_)
        wordCount_->showCount(wordCount_->includesPunctuation() ? editor_->wordCount() + editor_->tokenCount()
                                                                : editor_->wordCount());
    if (showingPulledText_)
        return;
    lastEditTime_ = PlatformServices::clock().now();
    // No content: the save reads the editor's text when it is written.
    PageUpdated event;
    event.title = savedTitle();
    event.pageId = currentPage_.id;
    event.refetch = false;
    event.snapshotInterval = snapshotInterval_;
    writing_->add(std::move(event));
}

void WritingScreen::onPagePulled(const WritingState &state)
{
    if (state.pullNotice.keptBoth) {
        StyledToast::info(VeluLocalizations().pageChangedElsewhere());
        return;
    }
    if (editor_ && view_ == View::editor && state.currentPage.id == currentPage_.id)
        showPulledText(state.currentPage);
}

void WritingScreen::showPulledText(const Page &page)
{
    // In place: the editor and its undo stay, the caret keeps its offset (within the
    // new text), and the pulled text is not saved back as an edit.
    RozedizeruTextField *field = editor_->editor()->textField();
    QTextCursor cursor = field->textCursor();
    const int position = cursor.position();
    const int anchor = cursor.anchor();
    {
        const QScopedValueRollback showing(showingPulledText_, true);
        editor_->setContent(page.content);
    }
    const int length = int(editor_->getContent().size());
    cursor.setPosition(std::min(anchor, length));
    cursor.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    if (titleField_ && titleField_->text() != page.title) {
        const int at = titleField_->cursorPosition();
        titleField_->setText(page.title);
        titleField_->setCursorPosition(std::min(at, int(page.title.size())));
    }
    lastTitle_ = page.title.trimmed();
    currentPage_ = page;
}

void WritingScreen::download()
{
    if (!Global::isOnline) {
        download_->stop();
        StyledToast::info(VeluLocalizations().deviceOffline());
        return;
    }
    writing_->add(PageOnDemandFetched{.pageId = writing_->state().currentPage.id, .refetch = false});
}

void WritingScreen::addPage()
{
    launch(addPageFlow(), QStringLiteral("writing screen: adding a page failed"));
}

QCoro::Task<void> WritingScreen::addPageFlow()
{
    QPointer<WritingScreen> self(this);
    const QString storyId = currentPage_.story ? currentPage_.story->id : QString();
    const QString authorId = currentPage_.author ? currentPage_.author->id : QString();
    // A page belongs to a story and an author; without them nothing is made.
    if (storyId.isEmpty() || authorId.isEmpty())
        co_return;
    const QString title = VeluLocalizations().untitledPage();
    auto task = guarded(pageTree_->createPage(storyId, title, authorId));
    const DataResponse<Page> created = co_await std::move(task);
    if (!self || !created.success || !created.data)
        co_return;
    PageTreeFetched fetched;
    fetched.id = created.data->id;
    pageTree_->add(fetched);
    writing_->add(PageFetched{.pageId = created.data->id});
    StyledToast::success(VeluLocalizations().addSuccess());
}

void WritingScreen::preview()
{
    StyledDialog::dismiss();
    const QString title = titleField_ ? titleField_->text() : QString();
    const QString content = editor_ ? editor_->getContent() : QString();
    if (QWidget *dialog = UiFactories::markdownPreviewDialog.make(title, content))
        StyledDialog::show(dialog);
}

void WritingScreen::showSearch()
{
    StyledDialog::dismiss();
    if (QWidget *dialog = UiFactories::searchDialog.make())
        StyledDialog::show(dialog);
}

void WritingScreen::showSoundEffect()
{
    if (QWidget *dialog = UiFactories::soundEffectDialog.make())
        StyledDialog::show(dialog, Qt::AlignCenter, currentTokens().dialogMaskDark);
}

QList<QWidget *> WritingScreen::buildToolbar(SideMenuAnimation *)
{
    const VeluLocalizations texts;
    QList<QWidget *> items;

    sideMenuButton_ = new HoverIconButton(QStringLiteral("side_menu"), [this] {
        if (sideMenu_)
            sideMenu_->toggle();
    }, 18);
    sideMenuButton_->setObjectName(QStringLiteral("toolbarSideMenuButton"));
    if (sideMenu_) {
        HoverIconButton *button = sideMenuButton_;
        bindState(sideMenu_, button, [button](const SideMenuState &state) {
            const bool show = !state.isShow;
            if (show && !button->isVisibleTo(button->parentWidget()))
                fadeIn(button);
            button->setVisible(show);
        });
    }
    items.append(sideMenuButton_);

    QWidget *moveBar = UiFactories::moveBar.make();
    if (!moveBar) {
        moveBar = new QWidget;
        moveBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    items.append(moveBar);
    if (QWidget *marathon = UiFactories::marathonButton.make(nullptr))
        items.append(marathon);

    auto *card = new HoverIconButton(QStringLiteral("card_float"), [] {
        UiFactories::replaceRoute.make(QStringLiteral("/slip-box/card-float"));
    });
    card->setObjectName(QStringLiteral("cardFloatButton"));
    auto *search = new HoverIconButton(Glyphs::search, [this] { showSearch(); });
    search->setObjectName(QStringLiteral("searchButton"));
    auto *settings = new HoverIconButton(Glyphs::settings, [] {
        if (QWidget *panel = UiFactories::settingPanel.make())
            StyledDialog::show(panel, Qt::AlignRight | Qt::AlignVCenter);
    });
    settings->setObjectName(QStringLiteral("settingButton"));
    items.append(card);
    // A button whose part of the program is not provided yet is not shown.
    search->setVisible(UiFactories::searchDialog.isSet());
    items.append(search);
    if (QWidget *sync = UiFactories::syncButton.make(nullptr))
        items.append(sync);
    settings->setVisible(UiFactories::settingPanel.isSet());
    items.append(settings);

    auto *moreTrigger = new HoverIconButton(Glyphs::more, {});
    moreTrigger->setObjectName(QStringLiteral("moreButton"));
    ProfileCubit *profile = profile_;
    QList<PopupMenuItemData> moreItems{
        PopupMenuItemData{QStringLiteral("eye"), texts.toggleOpacity(), [profile] {
                              if (profile)
                                  profile->toggleOpacity();
                          }},
    };
    if (UiFactories::keymapDialog.isSet())
        moreItems.append(PopupMenuItemData{QStringLiteral("info"), texts.keyboadShortcuts(), [] {
                                               if (QWidget *dialog = UiFactories::keymapDialog.make())
                                                   StyledDialog::show(dialog);
                                           }});
    auto *more = new PopupMenu(moreItems, moreTrigger);
    more->setObjectName(QStringLiteral("moreMenu"));
    items.append(more);

    if (PlatformOs::current().isWindows()) {
        auto *divider = new QWidget;
        divider->setFixedSize(1, 20);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(currentTokens().divider.name(QColor::HexArgb)));
        items.append(divider);
    } else {
        auto *gap = new QWidget;
        gap->setFixedWidth(16);
        items.append(gap);
    }

    tooltips_.append({sideMenuButton_, &VeluLocalizations::toggleSideMenu});
    tooltips_.append({card, &VeluLocalizations::cardFloatWindow});
    tooltips_.append({search, &VeluLocalizations::search});
    tooltips_.append({settings, &VeluLocalizations::setting});
    return items;
}

void WritingScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // As a rebuild of the screen does: the recent page is shown again.
        reload(true);
    }
    QWidget::changeEvent(event);
}

void WritingScreen::retranslate()
{
    const VeluLocalizations texts;
    retry_->setLabel(texts.loadFail());
    download_->setLabel(texts.downloadContent());
    emptyText_->setText(texts.emptyData());
    if (titleField_)
        titleField_->setPlaceholderText(texts.untitledPage());
    if (notSavedMark_)
        notSavedMark_->setText(texts.notSaved());
    tooltips_.removeIf([](const Tooltip &tooltip) { return !tooltip.button; });
    for (const Tooltip &tooltip : tooltips_)
        static_cast<HoverIconButton *>(tooltip.button.data())->setTooltipText((texts.*tooltip.text)());
}

bool WritingScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editorArea_ && event->type() == QEvent::Resize)
        layOutEditorArea();
    return QWidget::eventFilter(watched, event);
}
