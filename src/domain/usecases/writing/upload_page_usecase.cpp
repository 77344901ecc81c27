#include "domain/usecases/writing/upload_page_usecase.h"

UploadPageUseCase::UploadPageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<bool>> UploadPageUseCase::call(QString pageId)
{
    // The answer carries the stored page as it was when the send began.
    const auto sent = co_await pageReposity_->syncLocal(pageId);
    if (!sent.success || !sent.data)
        co_return DataResponse<bool>::fail();

    // Marking the page synced would also write the sent title, content and status
    // over anything saved in the meantime, so only an unchanged page is marked.
    const auto current = co_await pageReposity_->get(pageId);
    if (current.data && *current.data == *sent.data) {
        const Page synced = sent.data->copyWith([](Page &p) { p.syncStatus = SyncItemStatus::synced; });
        co_await pageReposity_->update(synced);
    }
    co_return DataResponse<bool>::ok();
}
