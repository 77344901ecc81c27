/*
 * Chooses the repository by the item's type and passes on the id and the soft-delete flag.
 */
#include "domain/usecases/writing/delete_writing_item_usecase.h"

QCoro::Task<DataResponse<bool>> DeleteWritingItemUseCase::call(WritingItemParams params)
{
    switch (params.type) {
    case WritingItemType::notebook:
        co_return co_await notebookReposity_->delete_(params.id, params.isSoftDelete);
    case WritingItemType::story:
        co_return co_await storyReposity_->delete_(params.id, params.isSoftDelete);
    // Any type other than notebook or story is deleted as a page.
    default:
        co_return co_await pageReposity_->delete_(params.id, params.isSoftDelete);
    }
}
