/*
 * Finds a page to open in steps, each run only when the one before gave no page: the user's recent
 * page, then a new page in the recent story, which is created first when there is none. The user's
 * id and the default titles come from the params.
 */
#include "domain/usecases/writing/get_recent_page_usecase.h"

GetRecentPageUseCase::GetRecentPageUseCase(std::shared_ptr<PageReposity> pageReposity,
                                           std::shared_ptr<StoryReposity> storyReposity)
    : pageReposity_(std::move(pageReposity)), storyReposity_(std::move(storyReposity))
{
}

QCoro::Task<DataResponse<Page>> GetRecentPageUseCase::call(WritingItemParams params)
{
    const auto recent = co_await pageReposity_->getUserRecentPage(params.userId);
    if (recent.success && recent.data)
        co_return DataResponse<Page>::ok(*recent.data);

    // Only whether a story came back matters, not the success flag.
    const auto recentStory = co_await storyReposity_->getUserRecentStory(params.userId);
    std::optional<Story> story = recentStory.data;
    if (!story) {
        Story newStory;
        newStory.title = params.defaultStoryTitle;
        newStory.author = User{.id = params.userId};
        newStory.notebook.emplace(); // the default notebook: the empty id
        const auto created = co_await storyReposity_->create(newStory);
        if (created.success)
            story = created.data;
    }

    Page newPage;
    newPage.title = params.defaultPageTitle;
    newPage.author = User{.id = params.userId};
    // Still empty when no story was found and creating one failed; the page is then created
    // without a story.
    newPage.story = story;
    const auto page = co_await pageReposity_->create(newPage);
    if (page.success && page.data)
        co_return DataResponse<Page>::ok(*page.data);
    // A failed creation is not reported as such: the caller has to recognise the empty page.
    co_return DataResponse<Page>::ok(Page());
}
