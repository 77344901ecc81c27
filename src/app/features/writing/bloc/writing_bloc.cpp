#include "app/features/writing/bloc/writing_bloc.h"

#include "app/core/state/async.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/logger.h"

#include <QCoreApplication>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

WritingItemParams itemParams(WritingItemType type, QString id)
{
    WritingItemParams params;
    params.type = type;
    params.id = std::move(id);
    return params;
}

template <class T>
std::optional<T> itemOf(const DataResponse<WritingItem> &response)
{
    if (!response.success || !response.data || !std::holds_alternative<T>(*response.data))
        return std::nullopt;
    return std::get<T>(*response.data);
}

} // namespace

WritingBloc::WritingBloc(std::shared_ptr<UseCase<Page, WritingItemParams>> getRecentPageUseCase,
                         std::shared_ptr<UseCase<WritingItem, WritingItemParams>> getWritingItemUseCase,
                         std::shared_ptr<UseCase<bool, WritingItemParams>> updateWritingItemUseCase,
                         std::shared_ptr<UseCase<QList<Page>, QString>> getRecentPageListUseCase,
                         std::shared_ptr<UseCase<Page, QString>> fetchPageUseCase,
                         std::shared_ptr<UseCase<QList<PageVersion>, QString>> getPageVersionListUseCase,
                         std::shared_ptr<UseCase<bool, ExportParams>> exportPageUseCase,
                         std::shared_ptr<UseCase<bool, QString>> restorePageUseCase,
                         std::shared_ptr<UseCase<DataListResult<Page>, PageListParams>> getRestorePageListUseCase,
                         std::shared_ptr<UseCase<bool, QString>> clearRestorePageListUseCase,
                         std::shared_ptr<UseCase<bool, QString>> uploadPageUseCase,
                         std::shared_ptr<UseCase<bool, Page>> addPageVersionUseCase,
                         std::optional<EventStream<PulledPage>> pulledPages, QObject *parent)
    : Bloc(WritingState::initial(), parent), getRecentPageUseCase_(std::move(getRecentPageUseCase)),
      getWritingItemUseCase_(std::move(getWritingItemUseCase)),
      updateWritingItemUseCase_(std::move(updateWritingItemUseCase)),
      getRecentPageListUseCase_(std::move(getRecentPageListUseCase)), fetchPageUseCase_(std::move(fetchPageUseCase)),
      getPageVersionListUseCase_(std::move(getPageVersionListUseCase)),
      exportPageUseCase_(std::move(exportPageUseCase)), restorePageUseCase_(std::move(restorePageUseCase)),
      getRestorePageListUseCase_(std::move(getRestorePageListUseCase)),
      clearRestorePageListUseCase_(std::move(clearRestorePageListUseCase)),
      uploadPageUseCase_(std::move(uploadPageUseCase)), addPageVersionUseCase_(std::move(addPageVersionUseCase)),
      document_(new OpenPageDocument(
          updateWritingItemUseCase_, [this](const PageSaver::Edit &edit, bool latest) { showWritten(edit, latest); },
          this))
{
    listenToPulls(std::move(pulledPages));
    // Quitting writes the last keys before the process ends.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] {
                    launch(document_->stored(OpenPageDocument::IfUnsaved::goOn),
                           QStringLiteral("saving the page on quit failed"));
                });
}

WritingBloc::~WritingBloc()
{
    if (pulledPages_)
        pulledPages_->cancel();
    // Handlers still waiting for a write end without touching the holder.
    close();
    delete std::exchange(document_, nullptr);
}

// --- direct operations -------------------------------------------------------------

QCoro::Task<Page> WritingBloc::getRecentPage(QString userId, QString untitledPageTitle, QString untitledStoryTitle)
{
    WritingItemParams params = itemParams(WritingItemType::page, QString());
    params.defaultStoryTitle = std::move(untitledStoryTitle);
    params.defaultPageTitle = std::move(untitledPageTitle);
    params.userId = std::move(userId);
    const DataResponse<Page> response = co_await guarded([&] { return getRecentPageUseCase_->call(params); });
    if (response.success && response.data)
        co_return *response.data;
    co_return writing_empty::page();
}

QCoro::Task<WritingReload> WritingBloc::reloadOnceStored(QString userId, QString untitledPageTitle,
                                                         QString untitledStoryTitle, bool keepOpenPage)
{
    const LifetimeToken alive = lifetime();
    WritingReload found;
    found.stored = co_await document_->stored();
    if (!alive || !found.stored || keepOpenPage)
        co_return found;
    found.recent = co_await getRecentPage(std::move(userId), std::move(untitledPageTitle), std::move(untitledStoryTitle));
    co_return found;
}

QCoro::Task<DataResponse<QList<Page>>> WritingBloc::getRecentPageList(QString userId)
{
    co_return co_await guarded([&] { return getRecentPageListUseCase_->call(userId); });
}

QCoro::Task<DataResponse<QList<PageVersion>>> WritingBloc::getPageVersionList(QString pageId)
{
    co_return co_await guarded([&] { return getPageVersionListUseCase_->call(pageId); });
}

QCoro::Task<DataResponse<DataListResult<Page>>> WritingBloc::getRestorePageList(QString userId, int count,
                                                                               int firstIndex)
{
    PageListParams params;
    params.userId = std::move(userId);
    params.keyword = QString();
    params.offset = firstIndex;
    params.limit = count;
    co_return co_await guarded([&] { return getRestorePageListUseCase_->call(params); });
}

QCoro::Task<DataResponse<bool>> WritingBloc::restorePage(QString pageId)
{
    co_return co_await guarded([&] { return restorePageUseCase_->call(pageId); });
}

QCoro::Task<DataResponse<bool>> WritingBloc::clearRestorePageList(QString userId)
{
    co_return co_await guarded([&] { return clearRestorePageListUseCase_->call(userId); });
}

QCoro::Task<DataResponse<bool>> WritingBloc::uploadPage(QString pageId)
{
    // The server gets the page as the author last typed it.
    co_await document_->stored(OpenPageDocument::IfUnsaved::goOn);
    co_return co_await guarded([&] { return uploadPageUseCase_->call(pageId); });
}

QCoro::Task<DataResponse<bool>> WritingBloc::exportCurrentPage()
{
    co_await document_->stored(OpenPageDocument::IfUnsaved::goOn);
    ExportParams params;
    params.id = state().currentPage.id;
    params.userId = QString();
    co_return co_await guarded([&] { return exportPageUseCase_->call(params); });
}

// --- saving ------------------------------------------------------------------------

QCoro::Task<bool> WritingBloc::keepOpenPageAsVersion()
{
    const LifetimeToken alive = lifetime();
    const QString pageId = state().currentPage.id;
    if (pageId.isEmpty() || state().isPageLoadFail() || !addPageVersionUseCase_)
        co_return false;
    // The text as the author sees it now; a failing save must not lose it either.
    std::optional<QString> shown;
    if (document_->pageId() == pageId)
        shown = document_->text();
    co_await document_->stored(OpenPageDocument::IfUnsaved::goOn);
    if (!alive || state().currentPage.id != pageId)
        co_return false;
    Page version;
    version.id = pageId;
    version.title = state().currentPage.title;
    try {
        if (shown) {
            version.content = std::move(*shown);
        } else {
            // No editor shows the page: the stored text is the one that stands.
            const WritingItemParams params = itemParams(WritingItemType::page, pageId);
            const DataResponse<WritingItem> response = co_await getWritingItemUseCase_->call(params);
            const std::optional<Page> stored = itemOf<Page>(response);
            if (!alive || !stored)
                co_return false;
            version.title = stored->title;
            version.content = stored->content;
        }
        const DataResponse<bool> answer = co_await addPageVersionUseCase_->call(std::move(version));
        if (!answer.success)
            Logger::error(QStringLiteral("keeping the page's text as a version was refused"));
        co_return alive && answer.success;
    } catch (...) {
        Logger::error(QStringLiteral("keeping the page's text as a version failed"), std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> WritingBloc::emptyOpenPageKeepingVersion()
{
    const LifetimeToken alive = lifetime();
    const QString pageId = state().currentPage.id;
    const bool kept = co_await keepOpenPageAsVersion();
    if (!alive || !kept || state().currentPage.id != pageId || document_->pageId() != pageId)
        co_return false;
    document_->replace(QString());
    PageSaver::Edit edit;
    edit.page = state().currentPage;
    edit.page.syncStatus = SyncItemStatus::updated;
    if (std::optional<QString> title = document_->unsavedTitle())
        edit.page.title = std::move(*title);
    document_->edited(std::move(edit));
    co_return true;
}

void WritingBloc::showWritten(const PageSaver::Edit &edit, bool latest)
{
    // A later edit shows its own title when its write is done; a restored version is
    // shown (and read again) whatever came after it. A write that finishes after another
    // page was opened never replaces it.
    const WritingState present = state();
    if ((latest || edit.refetch) && !present.isPageLoadFail() && present.currentPage.id == edit.page.id) {
        Page shown = present.currentPage;
        shown.title = edit.page.title;
        WritingState next = present.copyWith(WritingStatus::pageUpdated, std::nullopt, std::nullopt, std::move(shown));
        ++next.saveSerial;
        emitState(std::move(next));
    }
    if (edit.refetch)
        add(PageFetched{.pageId = edit.refetchId});
}

// --- events ------------------------------------------------------------------------

// A page that could not be had shows the retry view; a found one is shown after the
// short pause of the loading placeholder. True when the page is to be shown.
QCoro::Task<bool> WritingBloc::pauseBeforeShowing(bool found, LifetimeToken alive)
{
    if (!alive)
        co_return false;
    if (!found) {
        emitState(PageLoadFail());
        co_return false;
    }
    co_await PlatformServices::delay().wait(500ms);
    co_return bool(alive);
}

QCoro::Task<void> WritingBloc::handle(PageFetched event)
{
    const LifetimeToken alive = lifetime();
    const bool saved = co_await document_->stored();
    if (!alive || !saved)
        co_return;
    openingPageId_ = event.pageId;
    emitState(state().copyWith(WritingStatus::loading));
    const WritingItemParams params = itemParams(WritingItemType::page, event.pageId);
    std::optional<Page> page;
    try {
        const DataResponse<WritingItem> response = co_await getWritingItemUseCase_->call(params);
        page = itemOf<Page>(response);
    } catch (...) {
        // A store that cannot be read shows the retry view, not an endless placeholder.
        Logger::error(QStringLiteral("reading the page failed"), std::current_exception());
    }
    const bool show = co_await pauseBeforeShowing(page.has_value(), alive);
    if (!show)
        co_return;
    add(PageLoaded{.page = std::move(*page)});
}

QCoro::Task<void> WritingBloc::handle(PageLoaded event)
{
    const LifetimeToken alive = lifetime();
    const bool saved = co_await document_->stored();
    if (!alive || !saved)
        co_return;
    Story story = writing_empty::story();
    Notebook notebook = writing_empty::notebook();
    const QString storyId = event.page.story ? event.page.story->id : QString();
    try {
        const WritingItemParams storyParams = itemParams(WritingItemType::story, storyId);
        const DataResponse<WritingItem> storyResponse = co_await getWritingItemUseCase_->call(storyParams);
        if (!alive)
            co_return;
        if (auto found = itemOf<Story>(storyResponse))
            story = std::move(*found);
        if (story.notebook && !story.notebook->id.isEmpty()) {
            const WritingItemParams notebookParams = itemParams(WritingItemType::notebook, story.notebook->id);
            const DataResponse<WritingItem> notebookResponse = co_await getWritingItemUseCase_->call(notebookParams);
            if (!alive)
                co_return;
            if (auto found = itemOf<Notebook>(notebookResponse))
                notebook = std::move(*found);
        }
    } catch (...) {
        // Failed reads of the story and notebook leave the empty ones standing in.
        Logger::error(QStringLiteral("reading the page's story failed"), std::current_exception());
        if (!alive)
            co_return;
    }
    // An edit made while the story was read is written before the page is shown.
    if (document_->hasUnsaved()) {
        const bool written = co_await document_->stored();
        if (!alive || !written)
            co_return;
    }
    const QString shownId = event.page.id;
    // The text goes into the document; the state holds none that could go stale.
    document_->open(event.page);
    event.page.content = QString();
    emitState(state().copyWith(WritingStatus::loaded, std::move(notebook), std::move(story), std::move(event.page)));
    followHeldPull(shownId);
}

QCoro::Task<void> WritingBloc::handle(PageUpdated event)
{
    const LifetimeToken alive = lifetime();
    const auto report = [&event](bool restored) {
        if (event.restored)
            event.restored(restored);
    };
    // A restored version replaces the text only once the edits before it are stored,
    // and the text it replaces is kept as a version: the restore can be taken back.
    if (event.refetch) {
        // A version of another page than the open one (the page changed under the
        // versions dialog) is not written into this one.
        if (!event.pageId.isEmpty() && event.pageId != state().currentPage.id) {
            Logger::error(QStringLiteral("the restore was not made: its version belongs to a page no longer open"));
            report(false);
            co_return;
        }
        const bool saved = co_await document_->stored();
        if (!alive)
            co_return;
        bool kept = false;
        if (saved)
            kept = co_await keepOpenPageAsVersion();
        if (!alive)
            co_return;
        if (!kept) {
            Logger::error(QStringLiteral("the restore was not made: the page's text could not be kept"));
            report(false);
            co_return;
        }
    }
    // The page saved is always the open one; the event's id does not choose it.
    PageSaver::Edit edit;
    edit.page = state().currentPage;
    if (edit.page.id.isEmpty()) {
        report(false);
        co_return;  // no page is open: nothing to save it to
    }
    edit.page.title = event.title;
    edit.page.syncStatus = SyncItemStatus::updated;
    // A text that comes with the edit (a restored version) is the document's now, put in
    // as edits: the caret stays near its place and the restore can be undone.
    if (event.content) {
        if (document_->pageId() == edit.page.id)
            document_->replace(*event.content);
        else
            edit.content = std::move(event.content);
    }
    edit.snapshotInterval = event.snapshotInterval;
    edit.refetch = event.refetch;
    edit.refetchId = event.pageId;
    document_->edited(std::move(edit));
    if (event.refetch) {
        const bool written = co_await document_->stored(OpenPageDocument::IfUnsaved::goOn);
        if (!alive)
            co_return;
        report(written);
    }
}

QCoro::Task<void> WritingBloc::handle(PageOnDemandFetched event)
{
    const LifetimeToken alive = lifetime();
    const bool saved = co_await document_->stored();
    if (!alive || !saved)
        co_return;
    std::optional<Page> page;
    try {
        const DataResponse<Page> response = co_await fetchPageUseCase_->call(event.pageId);
        if (response.success && response.data)
            page = *response.data;
    } catch (...) {
        Logger::error(QStringLiteral("downloading the page failed"), std::current_exception());
    }
    const bool show = co_await pauseBeforeShowing(page.has_value(), alive);
    if (!show)
        co_return;
    if (document_->hasUnsaved()) {
        const bool written = co_await document_->stored();
        if (!alive || !written)
            co_return;
    }
    page->syncStatus = SyncItemStatus::synced;
    const QString pageId = page->id;
    // The page downloaded is the text now, even where the open page had its placeholder.
    if (document_->pageId() == pageId)
        document_->replace(page->content);
    else
        document_->open(*page);
    page->content = QString();
    emitState(state().copyWith(WritingStatus::pageUpdated, std::nullopt, std::nullopt, std::move(*page)));
    emitState(state().copyWith(WritingStatus::loaded));
    if (event.refetch)
        add(PageFetched{.pageId = pageId});
}

QCoro::Task<void> WritingBloc::handle(PageRefreshed)
{
    const QString id = state().currentPage.id;
    if (!id.isEmpty())
        add(PageFetched{.pageId = id});
    co_return;
}

QCoro::Task<void> WritingBloc::handle(WritingItemDeleted event)
{
    const WritingState present = state();
    QString current;
    switch (event.type) {
    case WritingItemType::notebook:
        current = present.currentNotebook.id;
        break;
    case WritingItemType::story:
        current = present.currentStory.id;
        break;
    case WritingItemType::page:
        current = present.currentPage.id;
        break;
    }
    if (event.id != current)
        co_return;
    // The open page is gone with it: a write now would bring it back from the bin.
    document_->drop();
    emitState(present.copyWith(WritingStatus::deleted));
}

QCoro::Task<void> WritingBloc::handle(WritingItemEmpty event)
{
    if (event.saveFirst) {
        const LifetimeToken alive = lifetime();
        const bool saved = co_await document_->stored();
        if (!alive || !saved)
            co_return;
    }
    // The notebook may have been deleted with the open page; see WritingItemDeleted.
    document_->drop();
    emitState(state().copyWith(WritingStatus::empty));
    co_return;
}
