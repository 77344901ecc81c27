#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// Exports a story's pages as a zip of markdown files. Without an id nothing is exported.
class ExportStoryUseCase final : public UseCase<bool, ExportParams> {
public:
    explicit ExportStoryUseCase(std::shared_ptr<StoryReposity> storyReposity);
    QCoro::Task<DataResponse<bool>> call(ExportParams params) override;

private:
    std::shared_ptr<StoryReposity> storyReposity_;
};
