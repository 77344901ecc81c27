/*
 * Creates an item in the repository that matches its type: the params are first read as that kind
 * of item, and the typed answer is then turned into the common item response, so callers handle
 * one result type.
 */
#include "domain/usecases/writing/create_writing_item_usecase.h"

QCoro::Task<DataResponse<WritingItem>> CreateWritingItemUseCase::call(WritingItemParams params)
{
    using namespace writing_item;
    switch (params.type) {
    case WritingItemType::notebook: {
        const Notebook notebook = itemAs<Notebook>(params, "notebook");
        auto created = co_await notebookReposity_->create(notebook);
        co_return asItemResponse(std::move(created));
    }
    case WritingItemType::story: {
        const Story story = itemAs<Story>(params, "story");
        auto created = co_await storyReposity_->create(story);
        co_return asItemResponse(std::move(created));
    }
    // Any type other than notebook or story is created as a page.
    default: {
        const Page page = itemAs<Page>(params, "page");
        auto created = co_await pageReposity_->create(page);
        co_return asItemResponse(std::move(created));
    }
    }
}
