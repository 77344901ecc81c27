#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// Reads one notebook, story or page by id; no data when it is not stored.
class GetWritingItemUseCase final : public UseCase<WritingItem, WritingItemParams> {
public:
    GetWritingItemUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                          std::shared_ptr<StoryReposity> storyReposity,
                          std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<WritingItem>> call(WritingItemParams params) override;

private:
    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
};
