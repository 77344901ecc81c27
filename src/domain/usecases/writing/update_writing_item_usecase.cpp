/*
 * Saves the entity carried by the params through the repository its type selects. itemAs checks
 * the item first, so an absent item or one of another kind throws before a repository is called.
 */
#include "domain/usecases/writing/update_writing_item_usecase.h"

QCoro::Task<DataResponse<bool>> UpdateWritingItemUseCase::call(WritingItemParams params)
{
    using namespace writing_item;
    switch (params.type) {
    case WritingItemType::notebook: {
        const Notebook notebook = itemAs<Notebook>(params, "notebook");
        co_return co_await notebookReposity_->update(notebook);
    }
    case WritingItemType::story: {
        const Story story = itemAs<Story>(params, "story");
        co_return co_await storyReposity_->update(story);
    }
    default: {
        const Page page = itemAs<Page>(params, "page");
        co_return co_await pageReposity_->update(page, params.snapshotInterval);
    }
    }
}
