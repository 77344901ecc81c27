#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// The live stories of a notebook in their order; an empty notebook id lists the
// user's stories of the default notebook.
class GetStoryListByNotebookUseCase final : public UseCase<QList<Story>, StoryListParams> {
public:
    explicit GetStoryListByNotebookUseCase(std::shared_ptr<StoryReposity> storyReposity);
    QCoro::Task<DataResponse<QList<Story>>> call(StoryListParams params) override;

private:
    std::shared_ptr<StoryReposity> storyReposity_;
};
