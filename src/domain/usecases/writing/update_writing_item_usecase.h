#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// Saves a notebook, story or page; a page also takes the params' snapshot interval.
class UpdateWritingItemUseCase final : public UseCase<bool, WritingItemParams> {
public:
    UpdateWritingItemUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                             std::shared_ptr<StoryReposity> storyReposity,
                             std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(WritingItemParams params) override;

private:
    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
};
