// What WritingBloc does with the pages a pull changed: the open page follows the server
// unless the author's own text is in the way, and then neither text is lost.
#include "app/features/writing/bloc/page_pull_rule.h"
#include "app/features/writing/bloc/writing_bloc.h"

#include "core/utils/logger.h"
#include "core/utils/text_merge.h"
#include "domain/usecases/sync/sync_items.h"

#include <stdexcept>
#include <utility>

void WritingBloc::listenToPulls(std::optional<EventStream<PulledPage>> pulledPages)
{
    if (!pulledPages)
        return;
    if (!addPageVersionUseCase_)
        throw std::invalid_argument("the writing holder follows pulls only with a way to keep page versions");
    // Most pulled pages are not the open one: they start no handler, but for another
    // page whose unsent text stayed beside the server's, which the author is told of.
    pulledPages_ = pulledPages->listen([this](const PulledPage &page) {
        if (page.keptLocal ||
            pullActionFor(presentForPull(), page, hasUnsavedEdit(), openingPageId_) != PullAction::ignore)
            add(PagePulled{.page = page});
    });
}

WritingState WritingBloc::presentForPull() const
{
    WritingState present = state();
    if (present.currentPage.id.isEmpty() || document_->pageId() != present.currentPage.id)
        return present;
    present.currentPage.content = document_->text();
    if (std::optional<QString> title = document_->unsavedTitle())
        present.currentPage.title = std::move(*title);
    return present;
}

void WritingBloc::followHeldPull(const QString &shownPageId)
{
    const std::optional<PulledPage> held = std::exchange(heldPull_, std::nullopt);
    openingPageId_.clear();
    if (held && held->id == shownPageId)
        add(PagePulled{.page = *held});
}

namespace {

// A notice says whether the author's title, or text, gave way to the other device's.
PagePullNotice withWhatGaveWay(PagePullNotice notice, const PulledPage &pulled)
{
    notice.titleGaveWay = pulled.keptOwnText;
    notice.textGaveWay = pulled.keptOwnText && pulled.localContent && *pulled.localContent != pulled.mergedContent;
    return notice;
}

bool sameText(const Page &page, const PulledPage &pulled)
{
    return page.title.trimmed() == pulled.title.trimmed() && page.content == pulled.content;
}

} // namespace

void WritingBloc::noteKeptElsewhere(const PulledPage &pulled)
{
    // A page not open kept its unsent text (or a merge of it, where the titles did not
    // merge) and the store kept a version: the author is told which page, while a page is
    // shown (the open one is as it was).
    const WritingState now = state();
    if (!now.showsPage() || now.isPageLoadFail() || now.currentPage.id == pulled.id)
        return;
    WritingState next = now.copyWith(WritingStatus::pageUpdated);
    next.pullNotice = withWhatGaveWay(
        PagePullNotice{.serial = now.pullNotice.serial + 1,
                       .keptBoth = true,
                       .elsewhere = pulled.merged ? pulled.mergedTitle : pulled.title},
        pulled);
    emitState(std::move(next));
}

bool WritingBloc::showMerged(const PulledPage &pulled)
{
    // The store merged its own text with the server's (or took the server's as it came).
    // What the editor holds beyond the stored text it was typed on (keys not saved yet,
    // or saved over the pulled text since) is merged into that again, the same way, and
    // then saved; otherwise the merge is the stored text already.
    const WritingState now = state();
    if (!pulled.localTitle || !pulled.localContent || now.isPageLoadFail() || !now.showsPage() ||
        now.currentPage.id != pulled.id)
        return false;
    const WritingState present = presentForPull();
    const QString &shown = present.currentPage.content;
    QString title = pulled.mergedTitle;
    QString content = pulled.mergedContent;
    bool saveMerge = hasUnsavedEdit();
    if (shown != *pulled.localContent) {
        const std::optional<text_merge::Merged> again = text_merge::merge(*pulled.localContent, shown, content);
        if (!again)
            return false;
        content = again->text;
        saveMerge = true;
    }
    const QString shownTitle = present.currentPage.title.trimmed();
    if (shownTitle != pulled.localTitle->trimmed()) {
        title = sync_items::mergedTitle(pulled.localTitle->trimmed(), shownTitle, title).value_or(shownTitle);
        saveMerge = true;
    }
    document_->replace(content);
    Page page = now.currentPage;
    page.title = std::move(title);
    WritingState next = now.copyWith(WritingStatus::pageUpdated, std::nullopt, std::nullopt, std::move(page));
    next.pullNotice = withWhatGaveWay(PagePullNotice{.serial = now.pullNotice.serial + 1,
                                                     .keptBoth = pulled.keptLocal,
                                                     .merged = true,
                                                     .saveMerge = saveMerge},
                                      pulled);
    // Keys the store had not yet are in the merge: it is saved as an edit of the page,
    // whichever screen shows it (or none).
    PageSaver::Edit edit;
    if (saveMerge) {
        edit.page = next.currentPage;
        edit.page.syncStatus = SyncItemStatus::updated;
        edit.refetchId = pulled.id;
    }
    emitState(std::move(next));
    if (saveMerge)
        document_->edited(std::move(edit));
    return true;
}

QCoro::Task<bool> WritingBloc::keepPulledAsVersion(PulledPage pulled)
{
    Page version;
    version.id = pulled.id;
    version.title = pulled.title;
    version.content = pulled.content;
    try {
        const DataResponse<bool> answer = co_await addPageVersionUseCase_->call(std::move(version));
        if (!answer.success)
            Logger::error(QStringLiteral("keeping the pulled text as a version was refused"));
        co_return answer.success;
    } catch (...) {
        Logger::error(QStringLiteral("keeping the pulled text as a version failed"), std::current_exception());
        co_return false;
    }
}

namespace {

// A pulled text the store took as it came, as a merge with nothing of the author's in it:
// the editor's own keys are merged into it against the text it replaced.
PulledPage asMerge(PulledPage pulled)
{
    pulled.merged = true;
    pulled.mergedTitle = pulled.title;
    pulled.mergedContent = pulled.content;
    return pulled;
}

// The author's title and the pulled one both changed from the one the pull replaced, and
// do not merge cleanly: the author's stays.
bool titlesClash(const WritingState &present, const PulledPage &pulled)
{
    if (!pulled.localTitle)
        return false;
    return !sync_items::mergedTitle(pulled.localTitle->trimmed(), present.currentPage.title.trimmed(),
                                    pulled.title.trimmed());
}

} // namespace

QCoro::Task<void> WritingBloc::handle(PagePulled event)
{
    const LifetimeToken alive = lifetime();
    PulledPage pulled = std::move(event.page);
    PullAction action = pullActionFor(presentForPull(), pulled, hasUnsavedEdit(), openingPageId_);
    if (action == PullAction::hold)
        heldPull_ = pulled;
    if (action == PullAction::ignore && pulled.keptLocal)
        noteKeptElsewhere(pulled);
    if (action == PullAction::ignore || action == PullAction::hold)
        co_return;
    if (action == PullAction::showMerged) {
        if (showMerged(pulled))
            co_return;
        // The editor's text cannot be merged (a NUL character): it stays, and the store's
        // merge is kept as a version.
        pulled.title = pulled.mergedTitle;
        pulled.content = pulled.mergedContent;
        action = PullAction::keepBothAndVersion;
    }

    if (action == PullAction::showPulled) {
        // An edit saved after the pull and before this notice is in the store now, over
        // the pulled text: it is merged with the pulled text, as an edit still waiting is.
        WritingItemParams params;
        params.type = WritingItemType::page;
        params.id = pulled.id;
        std::optional<Page> stored;
        try {
            const DataResponse<WritingItem> response = co_await getWritingItemUseCase_->call(params);
            if (response.success && response.data && std::holds_alternative<Page>(*response.data))
                stored = std::get<Page>(*response.data);
        } catch (...) {
            Logger::error(QStringLiteral("reading the pulled page failed"), std::current_exception());
        }
        if (!alive || !stored)
            co_return;
        if (sameText(*stored, pulled))
            action = pullActionFor(presentForPull(), pulled, hasUnsavedEdit(), openingPageId_);
        else
            action = pulled.localTitle && pulled.localContent ? PullAction::mergeWithEditor
                                                               : PullAction::keepBothAndVersion;
        if (action == PullAction::showPulled) {
            const WritingState present = state();
            if (document_->pageId() == pulled.id)
                document_->replace(pulled.content);
            Page shown = present.currentPage;
            shown.title = pulled.title;
            WritingState next =
                present.copyWith(WritingStatus::pageUpdated, std::nullopt, std::nullopt, std::move(shown));
            next.pullNotice = PagePullNotice{.serial = present.pullNotice.serial + 1, .keptBoth = false};
            emitState(std::move(next));
            co_return;
        }
        if (action == PullAction::hold)
            heldPull_ = pulled;
        if (action != PullAction::keepBothAndVersion && action != PullAction::mergeWithEditor)
            co_return;
    }

    bool versionKept = false;
    if (action == PullAction::mergeWithEditor) {
        PulledPage merge = asMerge(pulled);
        if (titlesClash(presentForPull(), merge)) {
            // Both renamed the page: the author's title stays, and the pulled page is kept
            // as a version before the merge is shown, which the toast then says.
            versionKept = co_await keepPulledAsVersion(pulled);
            if (!alive)
                co_return;
            merge.keptLocal = versionKept;
        }
        // Computed from the editor as it is now, with no wait before it is shown: a key
        // typed meanwhile is in the merge.
        if (showMerged(merge))
            co_return;
        action = PullAction::keepBothAndVersion;
    }

    if (action == PullAction::keepBothAndVersion && !versionKept) {
        // The store has (or had) the pulled text; the author's edit writes over it.
        const bool kept = co_await keepPulledAsVersion(pulled);
        // Nothing is said that is not so.
        if (!alive || !kept)
            co_return;
    }
    // Said only while the page is still the one shown. As `pageUpdated`, which the
    // screen does not rebuild for: the editor keeps the author's text.
    const WritingState now = state();
    if (now.isPageLoadFail() || !now.showsPage() || now.currentPage.id != pulled.id)
        co_return;
    WritingState next = now.copyWith(WritingStatus::pageUpdated);
    next.pullNotice = PagePullNotice{.serial = now.pullNotice.serial + 1, .keptBoth = true};
    emitState(std::move(next));
}
