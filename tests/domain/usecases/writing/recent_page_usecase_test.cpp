/*
 * Checks how a user's recent page is found, or made when there is none. The lookup goes in steps:
 * the user's latest page, else the latest story with a new page in it, else a new story with a new
 * page. The tests fill the fake repositories to stop at a given step, then look at the response
 * and at which `create` operations ran. Refused steps are passed over and the answer is still a
 * success, whereas thrown store errors end the call.
 */
#include "core/utils/errors.h"
#include "domain/usecases/writing/get_recent_page_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kRecentUser = QStringLiteral("u1");
const QString kStoryTitle = QStringLiteral("Untitled story");
const QString kPageTitle = QStringLiteral("Untitled page");

class RecentPage : public PlatformFixture {
protected:
    // Calls the fixture's use case with the default titles and user shared by the tests, so each
    // test only has to prepare the repositories first.
    DataResponse<Page> open()
    {
        return awaitTask(useCase.call(
            {.defaultStoryTitle = kStoryTitle, .defaultPageTitle = kPageTitle, .userId = kRecentUser}));
    }
    // A page of the recent user, last updated the given number of minutes before the fixture
    // clock's time: 30 gives an offset of -1800000 ms. The id doubles as the title.
    Page page(const char *id, int minutesAgo, int status = 0, PageType type = PageType::page) const
    {
        return Page{.title = QString::fromLatin1(id), .status = status, .type = type, .id = QString::fromLatin1(id),
                    .author = User{.id = kRecentUser}, .updated = clock->now().addMilliseconds(-60000LL * minutesAgo)};
    }
    Story story(const char *id, int minutesAgo) const
    {
        return Story{.title = QString::fromLatin1(id), .id = QString::fromLatin1(id), .author = User{.id = kRecentUser},
                     .updated = clock->now().addMilliseconds(-60000LL * minutesAgo)};
    }

    FakeWritingReposities repos;
    GetRecentPageUseCase useCase{repos.pages, repos.stories};
};

TEST_F(RecentPage, AUserWithPagesGetsTheMostRecentlyUpdatedOneAndNothingIsCreated)
{
    // The three pages that must be skipped are all stamped 0 minutes ago, later than "newest" at 1
    // minute. If the recycle bin status, the group type or the author were ignored, one of them
    // would win.
    repos.pages->items = {page("older", 30), page("newest", 1), page("trashed", 0, -1),
                          page("group", 0, 0, PageType::group),
                          Page{.title = QStringLiteral("other"), .id = QStringLiteral("other"),
                               .author = User{.id = QStringLiteral("u2")}, .updated = clock->now()}};
    const auto response = open();
    ASSERT_TRUE(response.success);
    EXPECT_EQ(response.data->id, QStringLiteral("newest"));
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("create")));
    // With a page found, the stories are not even read.
    EXPECT_TRUE(repos.stories->calls.isEmpty());
}

TEST_F(RecentPage, AUserWithStoriesButNoPagesGetsANewPageInTheMostRecentStory)
{
    // "recent" was updated 2 minutes ago and "old" 20, and the older one comes first in the list,
    // so taking the first story would fail here.
    repos.stories->items = {story("old", 20), story("recent", 2)};
    const auto response = open();
    ASSERT_TRUE(response.success);
    ASSERT_EQ(repos.pages->items.size(), 1);
    const Page &created = repos.pages->items.first();
    // The answer has to be the page as it was stored, not a separate draft of it.
    EXPECT_EQ(*response.data, created);
    EXPECT_EQ(created.title, kPageTitle);
    EXPECT_EQ(created.author, User{.id = kRecentUser});
    EXPECT_EQ(created.story->id, QStringLiteral("recent"));
    EXPECT_EQ(created.type, PageType::page);
    EXPECT_EQ(created.syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(repos.stories->wasCalled(QStringLiteral("create")));
}

TEST_F(RecentPage, ANewUserGetsAStoryInTheDefaultNotebookAndAPageInIt)
{
    const auto response = open();
    ASSERT_TRUE(response.success);
    ASSERT_EQ(repos.stories->items.size(), 1);
    ASSERT_EQ(repos.pages->items.size(), 1);
    const Story &story = repos.stories->items.first();
    const Page &page = repos.pages->items.first();

    EXPECT_EQ(story.title, kStoryTitle);
    EXPECT_EQ(story.author, User{.id = kRecentUser});
    // The default notebook is expressed by a default Notebook with no id of its own.
    EXPECT_EQ(story.notebook, Notebook());
    EXPECT_EQ(story.status, 0);
    EXPECT_EQ(story.syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(story.id.isEmpty());

    EXPECT_EQ(page.title, kPageTitle);
    EXPECT_EQ(page.author, User{.id = kRecentUser});
    // The page carries the whole story as stored, including the id it was given on creation.
    EXPECT_EQ(page.story, story);
    EXPECT_EQ(page.content, QString());
    EXPECT_EQ(page.syncStatus, SyncItemStatus::created);
    EXPECT_EQ(*response.data, page);
}

TEST_F(RecentPage, FailedStepsStillAnswerSuccessWithWhatCouldBeMade)
{
    struct Case {
        const char *name;
        QString failingPageOp, failingStoryOp;
        bool pageMade;
        bool pageHasStory;
    };
    // The user has no usable page in these rows, so creation is always attempted. A refused lookup
    // counts as "none found", a refused story leaves the page without one, and a refused page
    // leaves an empty Page in the answer.
    const Case cases[] = {
        {"recent page refused: falls through to creating one", QStringLiteral("getUserRecentPage"), {}, true, true},
        {"story creation refused: page without a story", {}, QStringLiteral("create"), true, false},
        {"page creation refused: the empty page", QStringLiteral("create"), {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        repos = FakeWritingReposities();
        // A page in the recycle bin keeps the store from being empty without offering a recent
        // page.
        repos.pages->items = {page("trashed", 0, -1)};
        if (!c.failingPageOp.isEmpty())
            repos.pages->failOn.insert(c.failingPageOp);
        if (!c.failingStoryOp.isEmpty())
            repos.stories->failOn.insert(c.failingStoryOp);
        // Built from the fakes just assigned, so it works on the repositories that this row has
        // set to fail.
        GetRecentPageUseCase fresh{repos.pages, repos.stories};

        const auto response = awaitTask(fresh.call(
            {.defaultStoryTitle = kStoryTitle, .defaultPageTitle = kPageTitle, .userId = kRecentUser}));

        ASSERT_TRUE(response.success);
        ASSERT_TRUE(response.data.has_value());
        if (c.pageMade) {
            EXPECT_EQ(response.data->title, kPageTitle);
            EXPECT_EQ(response.data->story.has_value(), c.pageHasStory);
        } else {
            // Success alone does not prove that a page was stored: here it comes with a default
            // Page, which has no id or title from the caller.
            EXPECT_EQ(*response.data, Page());
        }
    }
}

TEST_F(RecentPage, StoreErrorsReachTheCaller)
{
    // The store holds no pages, so the search goes on to the stories and meets the error there. It
    // must stop at that point and not create a page without a story, as it does when a story is
    // merely refused.
    repos.stories->throwIn(QStringLiteral("getUserRecentStory"), StoreError(QStringLiteral("locked")));
    EXPECT_THROW(open(), StoreError);
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("create")));
}

} // namespace
