/*
 * Lists stories through one of two repository lookups, chosen by whether a notebook id is given.
 */
#include "domain/usecases/writing/get_story_list_by_notebook_usecase.h"

GetStoryListByNotebookUseCase::GetStoryListByNotebookUseCase(std::shared_ptr<StoryReposity> storyReposity)
    : storyReposity_(std::move(storyReposity))
{
}

QCoro::Task<DataResponse<QList<Story>>> GetStoryListByNotebookUseCase::call(StoryListParams params)
{
    // The default notebook has the empty id, so the user's id selects its stories instead.
    if (params.notebookId.isEmpty())
        co_return co_await storyReposity_->getListByDefaultNotebook(params.userId);
    co_return co_await storyReposity_->getListByNotebook(params.notebookId);
}
