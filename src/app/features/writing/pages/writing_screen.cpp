#include "app/features/writing/pages/writing_screen.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/editor_background.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen_shimmer.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>

// The screen's views and the loading of its page. The editor, the tool column and the
// toolbar are built in writing_screen_editor.cpp, _tools.cpp and _toolbar.cpp.

namespace {

constexpr int fadeMs = 500;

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

} // namespace

WritingScreen::WritingScreen(QWidget *parent)
    : WritingScreen(&injector.get<WritingBloc>(), &injector.get<PageTreeBloc>(), &injector.get<ProfileCubit>(), parent)
{
}

WritingScreen::WritingScreen(WritingBloc *writing, PageTreeBloc *pageTree, ProfileCubit *profile, QWidget *parent)
    : QWidget(parent), writing_(writing), pageTree_(pageTree), profile_(profile),
      content_(new QStackedWidget), shimmer_(new WritingScreenShimmer), blank_(new QWidget)
{
    setObjectName(QStringLiteral("/writing"));

    const DesktopSetting setting = desktopSetting();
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

    scaffold_ = UiFactories::mainScaffold.make(content_, true, [this] { return buildToolbar(); }, true, QString());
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

    // As a rebuild of the screen does: the recent page is shown again.
    onLanguageChange(this, [this] {
        retranslate();
        reload(true);
    });
    retranslate();
    reload();
}

WritingScreen::~WritingScreen()
{
    releaseEditor();
}

DesktopSetting WritingScreen::desktopSetting() const
{
    return profile_ ? ProfileCubit::desktopSettingOf(profile_->state()) : DesktopSetting{};
}

void WritingScreen::fadeIn(QWidget *widget)
{
    if (Motion::duration(fadeMs) <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    Motion::animate(effect, "opacity", 0.0, 1.0, fadeMs, QEasingCurve::Linear,
                    [widget] { widget->setGraphicsEffect(nullptr); });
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
    // A page open in the editor stays open through a change of look or language: reading
    // the recent page again would swap a page opened from the tree (and not typed in) for
    // the one written last, under an open zen panel or versions dialog.
    keepOpenPage_ = keepEditor && view_ == View::editor && editor_ && editorArea_ && !currentPage_.id.isEmpty();
    if (!writing_->document()->hasUnsaved() && !keepOpenPage_)
        show(View::placeholder, shimmer_);
    launch(init(serial), QStringLiteral("writing screen: opening the recent page failed"));
}

QCoro::Task<void> WritingScreen::init(quint64 serial)
{
    QPointer<WritingScreen> self(this);
    const VeluLocalizations texts;
    const QString userId = profile_ ? profile_->state().user.id : QString();
    const QString untitledPage = texts.untitledPage();
    const QString untitledStory = texts.untitledStory();
    // The holder stores what was typed a moment ago before it reads the recent page. When
    // it cannot be stored, the page stays open as it is (the holder says so).
    const WritingReload found =
        co_await writing_->reloadOnceStored(userId, untitledPage, untitledStory, keepOpenPage_);
    if (!self || serial != initSerial_)
        co_return;
    if (!found.stored) {
        initWaiting_ = false;
        keepEditorOnLoad_ = false;
        keepOpenPage_ = false;
        if (editor_ && editorArea_)
            show(View::editor, editorArea_);
        else if (const WritingState &state = writing_->state(); state.showsPage() && !state.currentPage.id.isEmpty() &&
                                                                 state.currentPage.syncStatus != SyncItemStatus::onDemand)
            buildEditor(state.currentPage);  // a screen made anew: the page stays open, edited or not
        else
            render(writing_->state());
        co_return;
    }
    if (std::exchange(keepOpenPage_, false) && editor_ && editorArea_) {
        initWaiting_ = false;
        keepEditorOnLoad_ = false;
        show(View::editor, editorArea_);
        layOutEditorArea();
        co_return;
    }
    show(View::placeholder, shimmer_);
    std::optional<Page> recent = found.recent;
    if (!recent) {
        // The open page was to stay, and its editor went meanwhile: the recent page is read.
        recent = co_await writing_->getRecentPage(userId, untitledPage, untitledStory);
        if (!self || serial != initSerial_)
            co_return;
    }
    const Page &page = *recent;
    initWaiting_ = false;
    const quint64 renders = renderCount_;
    writing_->add(PageLoaded{.page = page});
    PageTreeFetched fetched;
    fetched.id = page.id;
    // The tree needs the page's author and story alone: it does not read the page again.
    fetched.author = page.author ? page.author->id : QString();
    fetched.storyId = page.story ? page.story->id : QString();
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
    // Before the screen is on screen there is nothing to fade from: the view comes with
    // the window's first frame, which a fade would hold back and draw through a picture.
    if (changed && view != View::placeholder && view != View::nothing && isVisible())
        fadeIn(widget);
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
    if (moreMenu_)
        moreMenu_->setItems(moreMenuItems());
    tooltips_.removeIf([](const Tooltip &tooltip) { return !tooltip.button; });
    for (const Tooltip &tooltip : tooltips_)
        static_cast<HoverIconButton *>(tooltip.button.data())->setTooltipText((texts.*tooltip.text)());
}

void WritingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutEditorArea();
}

bool WritingScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == editorArea_ && event->type() == QEvent::Resize) ||
        (watched == toolColumn_ && event->type() == QEvent::LayoutRequest))
        layOutEditorArea();
    return QWidget::eventFilter(watched, event);
}
