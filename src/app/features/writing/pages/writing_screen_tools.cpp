/*
 * Builds the column of tools beside the editor and carries out the actions behind them, which the
 * toolbar and the shortcuts call too. Dialogs come from UiFactories and are shown only when the
 * factory returns a widget. Page changes are sent as events to writing_ and pageTree_, and adding
 * a page is a coroutine that must survive the screen closing while it waits. The column can be
 * built again during the screen's life; the marathon clock is carried over from one column to the
 * next.
 */
#include "app/features/writing/pages/writing_screen.h"

#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/word_count/word_count_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

// The tool column beside the editor (zen, preview, sounds, versions, the word count and
// the marathon clock) and what the tools and the screen's own actions open.

QWidget *WritingScreen::buildToolColumn()
{
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("toolColumn"));
    auto *column = new QVBoxLayout(tools);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *zen = new HoverIconButton(QStringLiteral("zen"), [this] {
        // Without an editor there is no page to show in zen mode.
        if (!editor_)
            return;
        // Zen writes into the open page's document, not into this editor: an editor made
        // again under zen shows the same text, and zen follows what replaces it.
        QPointer<OpenPageDocument> document(writing_->document());
        // The panel starts from the document's text, reports each edit through the callback and
        // gets the document's own controller. The guarded pointer drops edits that arrive after
        // the document is gone.
        QWidget *panel = UiFactories::zenModePanel.make(
            document->text(),
            [document](TextChange change, const QString &text) {
                if (document)
                    document->applyEdit(change, text);
            },
            document->controller());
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
        // An empty optional means no colour of its own for the button.
        sounds->setColor(active ? std::optional<QColor>(currentTokens().accent) : std::nullopt);
    };
    // The return value paints the first state; the same function is passed in as the callback for
    // later changes.
    paintSounds(UiFactories::listenSoundsActive.make(sounds, paintSounds));
    // The page id is read at the click, not when the column is built, so the history is that of
    // the page open at that moment.
    auto *history = new HoverIconButton(QStringLiteral("history"), [this] {
        if (QWidget *dialog = UiFactories::contentSnapshotDialog.make(currentPage_.id, WritingItemType::page))
            StyledDialog::show(dialog, Qt::AlignCenter, currentTokens().dialogMaskDark);
    });
    history->setObjectName(QStringLiteral("historyButton"));
    tooltips_.append({zen, &VeluLocalizations::zenMode});
    tooltips_.append({previewButton, &VeluLocalizations::preview});
    tooltips_.append({sounds, &VeluLocalizations::soundEffect});
    tooltips_.append({history, &VeluLocalizations::history});
    for (HoverIconButton *button : {zen, previewButton, sounds, history})
        column->addWidget(button, 0, Qt::AlignHCenter);
    // Runs after the four entries above are registered, so they are already in the list.
    retranslate();

    const int goal = UiFactories::marathonWordGoal.make();
    // With no profile, punctuation is left out of the count.
    const bool punctuation = profile_ && ProfileCubit::desktopSettingOf(profile_->state()).isWordCountIncludeToken;
    wordCount_ = new WordCountText(QString(), goal, punctuation);
    wordCount_->setStart(UiFactories::marathonStartCount.make(punctuation));
    // editor_ must be set before the column is built, since the first count is read from it. With
    // 120 words and 15 tokens this shows 135 when punctuation is included and 120 when it is not.
    wordCount_->showCount(wordCount_->includesPunctuation() ? editor_->wordCount() + editor_->tokenCount()
                                                            : editor_->wordCount());
    column->addWidget(wordCount_, 0, Qt::AlignHCenter);
    // One clock for the screen's life: an editor built again (another page, a new font
    // or look) keeps the running marathon's countdown and its watch on idleness.
    if (!marathonClock_)
        marathonClock_ = UiFactories::marathonTimerField.make(tools);
    else if (QWidget *previous = marathonClock_->parentWidget(); previous && previous->layout())
        previous->layout()->removeWidget(marathonClock_);
    // Adding the clock makes it a child of this column. The next column must therefore be built
    // before this one is deleted, or the clock would be deleted with it. When the factory gives no
    // clock, the column ends at the word count.
    if (marathonClock_)
        column->addWidget(marathonClock_, 0, Qt::AlignHCenter);
    return tools;
}

void WritingScreen::download()
{
    // Offline, no event is sent: download_ is stopped here and the user is told why.
    if (!Global::isOnline) {
        download_->stop();
        StyledToast::info(VeluLocalizations().deviceOffline());
        return;
    }
    writing_->add(PageOnDemandFetched{.pageId = writing_->state().currentPage.id, .refetch = false});
}

void WritingScreen::addPage()
{
    // A plain void method for buttons and shortcuts to call; the coroutine runs detached, and the
    // text goes with it for a failure.
    launch(addPageFlow(), QStringLiteral("writing screen: adding a page failed"));
}

QCoro::Task<void> WritingScreen::addPageFlow()
{
    // The screen may be destroyed while the request runs, so members are touched after the wait
    // only once this pointer has been checked.
    QPointer<WritingScreen> self(this);
    const QString storyId = currentPage_.story ? currentPage_.story->id : QString();
    const QString authorId = currentPage_.author ? currentPage_.author->id : QString();
    // A page belongs to a story and an author; without them nothing is made.
    if (storyId.isEmpty() || authorId.isEmpty())
        co_return;
    const QString title = VeluLocalizations().untitledPage();
    auto task = guarded(pageTree_->createPage(storyId, title, authorId));
    const DataResponse<Page> created = co_await std::move(task);
    // A failed request, or an answer without a page, ends here with no toast, and neither the tree
    // nor the editor changes.
    if (!self || !created.success || !created.data)
        co_return;
    // The new page's id goes to the tree first and then to the writing bloc, so both turn to the
    // same page.
    PageTreeFetched fetched;
    fetched.id = created.data->id;
    pageTree_->add(fetched);
    writing_->add(PageFetched{.pageId = created.data->id});
    StyledToast::success(VeluLocalizations().addSuccess());
}

void WritingScreen::preview()
{
    // Closes an open dialog first, because the shortcut also works while one is shown and the
    // preview would otherwise stack on it.
    StyledDialog::dismiss();
    // Title and content come from the live widgets rather than from currentPage_; a missing widget
    // gives an empty string.
    const QString title = titleField_ ? titleField_->text() : QString();
    const QString content = editor_ ? editor_->getContent() : QString();
    if (QWidget *dialog = UiFactories::markdownPreviewDialog.make(title, content))
        StyledDialog::show(dialog);
}

void WritingScreen::showSearch()
{
    StyledDialog::dismiss();
    // The bar hangs from the top over the window dimmed at 54 %.
    if (QWidget *dialog = UiFactories::searchDialog.make())
        StyledDialog::show(dialog, Qt::AlignTop | Qt::AlignHCenter, currentTokens().popupMenuMask);
}

void WritingScreen::showSoundEffect()
{
    // Unlike the search and the preview, this does not dismiss an open dialog: its shortcut needs
    // the focus inside the editor area.
    if (QWidget *dialog = UiFactories::soundEffectDialog.make())
        StyledDialog::show(dialog, Qt::AlignCenter, currentTokens().dialogMaskDark);
}
