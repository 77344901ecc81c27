#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

// The page the writing screen opens at start: the user's most recently updated page,
// or, for a user without pages, a new page (in a new story when the user has none).
// Always answers success true; an empty page when nothing could be created.
class GetRecentPageUseCase final : public UseCase<Page, WritingItemParams> {
public:
    GetRecentPageUseCase(std::shared_ptr<PageReposity> pageReposity, std::shared_ptr<StoryReposity> storyReposity);
    QCoro::Task<DataResponse<Page>> call(WritingItemParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
};
