/*
 * Passes a story's export to the repository; only the id of the params is used.
 */
#include "domain/usecases/writing/export_story_usecase.h"

ExportStoryUseCase::ExportStoryUseCase(std::shared_ptr<StoryReposity> storyReposity)
    : storyReposity_(std::move(storyReposity))
{
}

QCoro::Task<DataResponse<bool>> ExportStoryUseCase::call(ExportParams params)
{
    // A missing id is answered with success, not as a failure.
    if (params.id.isEmpty())
        co_return DataResponse<bool>::ok();
    co_return co_await storyReposity_->export_(params.id);
}
