#include "domain/usecases/writing/create_writing_item_usecase.h"

#include "domain/usecases/writing/writing_item_dispatch.h"

CreateWritingItemUseCase::CreateWritingItemUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                                                   std::shared_ptr<StoryReposity> storyReposity,
                                                   std::shared_ptr<PageReposity> pageReposity)
    : notebookReposity_(std::move(notebookReposity)), storyReposity_(std::move(storyReposity)),
      pageReposity_(std::move(pageReposity))
{
}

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
    default: {
        const Page page = itemAs<Page>(params, "page");
        auto created = co_await pageReposity_->create(page);
        co_return asItemResponse(std::move(created));
    }
    }
}
