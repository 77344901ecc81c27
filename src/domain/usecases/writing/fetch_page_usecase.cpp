#include "domain/usecases/writing/fetch_page_usecase.h"

FetchPageUseCase::FetchPageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<Page>> FetchPageUseCase::call(QString pageId)
{
    auto fetched = co_await pageReposity_->fetchPage(pageId);
    if (fetched.success && fetched.data) {
        // The update's own outcome does not change what the caller is told.
        const Page synced = fetched.data->copyWith([](Page &p) { p.syncStatus = SyncItemStatus::synced; });
        co_await pageReposity_->update(synced);
    }
    co_return fetched;
}
