#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// Creates a notebook, story or page through the repository its type names.
class CreateWritingItemUseCase final : public UseCase<WritingItem, WritingItemParams> {
public:
    CreateWritingItemUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                             std::shared_ptr<StoryReposity> storyReposity,
                             std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<WritingItem>> call(WritingItemParams params) override;

private:
    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
};
