#include "domain/usecases/writing/fetch_page_usecase.h"

#include "core/utils/logger.h"

FetchPageUseCase::FetchPageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<Page>> FetchPageUseCase::call(QString pageId)
{
    auto fetched = co_await pageReposity_->fetchPage(pageId);
    if (!fetched.success || !fetched.data)
        co_return fetched;
    // The answer is stored under the page asked for, never under another page's id.
    if (fetched.data->id.isEmpty())
        fetched.data->id = pageId;
    if (fetched.data->id != pageId) {
        Logger::error(QStringLiteral("the service answered a page download with another page"));
        co_return DataResponse<Page>::fail();
    }
    // A text the page holds here (typed since it was last exchanged, or written before a
    // "sync to local") is kept as a version before the service's text replaces it; when it
    // cannot be kept, the page stays as it is.
    const DataResponse<Page> stored = co_await pageReposity_->get(pageId);
    if (stored.data && !stored.data->content.isEmpty() && stored.data->content != fetched.data->content) {
        const auto kept = co_await pageReposity_->addVersion(pageId, stored.data->title, stored.data->content);
        if (!kept.success) {
            Logger::error(QStringLiteral("a page download was not stored: the page's own text could not be kept"));
            co_return DataResponse<Page>::fail();
        }
    }
    // The update's own outcome does not change what the caller is told.
    const Page synced = fetched.data->copyWith([](Page &p) { p.syncStatus = SyncItemStatus::synced; });
    co_await pageReposity_->update(synced);
    co_return fetched;
}
