/*
 * Looks up one stored entity by id in the repository its type selects, then rewraps the typed
 * answer so that a notebook, story or page leaves as the same response type.
 */
#include "domain/usecases/writing/get_writing_item_usecase.h"

QCoro::Task<DataResponse<WritingItem>> GetWritingItemUseCase::call(WritingItemParams params)
{
    using namespace writing_item;
    switch (params.type) {
    case WritingItemType::notebook: {
        auto found = co_await notebookReposity_->get(params.id);
        co_return asItemResponse(std::move(found));
    }
    case WritingItemType::story: {
        auto found = co_await storyReposity_->get(params.id);
        co_return asItemResponse(std::move(found));
    }
    default: {
        auto found = co_await pageReposity_->get(params.id);
        co_return asItemResponse(std::move(found));
    }
    }
}
