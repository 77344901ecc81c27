/*
 * Covers the use cases that list, search, restore and clear writing items, most of which hand
 * their parameters to one repository method and return its answer. SetUp fills the fake
 * repositories with a small set of pages, versions, stories and a notebook, placed so that order,
 * parent, recycle bin status and update time each lead to a different result. The tests compare
 * ids or titles in sequence, so both the selection and the sorting are checked. The last test goes
 * through the page operations one by one, first with a refusal and then with a thrown error.
 */
#include "core/utils/errors.h"
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"
#include "domain/usecases/writing/get_notebook_list_by_user_usecase.h"
#include "domain/usecases/writing/get_page_list_by_parent_usecase.h"
#include "domain/usecases/writing/get_page_list_by_story_usecase.h"
#include "domain/usecases/writing/get_page_version_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_list_usecase.h"
#include "domain/usecases/writing/get_restore_page_list_usecase.h"
#include "domain/usecases/writing/get_story_list_by_notebook_usecase.h"
#include "domain/usecases/writing/restore_page_usecase.h"
#include "domain/usecases/writing/search_page_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kListUser = QStringLiteral("u1");

// Keeps the order of the list, so comparing the result also checks how the pages were sorted.
QStringList idsOf(const QList<Page> &pages)
{
    QStringList ids;
    for (const auto &p : pages)
        ids << p.id;
    return ids;
}

class WritingLists : public PlatformFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before `at` reads its clock.
        PlatformFixture::SetUp();
        const User me{.id = kListUser};
        const Story s1{.id = QStringLiteral("s1")};
        auto at = [this](int minutes) { return clock->now().addMilliseconds(60000LL * minutes); };
        // The seed order matches none of the expected results: p2 comes before p1 although its
        // `order` is higher. c1 is a child of p1, and b1 is in the recycle bin with the latest
        // update time, so a list that forgets to leave it out shows it at once.
        repos.pages->items = {
            Page{.title = QStringLiteral("Two"), .order = 1, .id = QStringLiteral("p2"), .author = me, .story = s1,
                 .content = QStringLiteral("the Harbour"), .updated = at(2)},
            Page{.title = QStringLiteral("One harbour"), .order = 0, .id = QStringLiteral("p1"), .author = me,
                 .story = s1, .updated = at(1)},
            Page{.title = QStringLiteral("Child"), .order = 0, .id = QStringLiteral("c1"),
                 .parent = Page{.id = QStringLiteral("p1")}, .author = me, .story = s1, .updated = at(3)},
            Page{.title = QStringLiteral("Binned"), .status = -1, .id = QStringLiteral("b1"), .author = me,
                 .story = s1, .content = QStringLiteral("harbour"), .updated = at(4)},
        };
        // Stored oldest first, the reverse of the sequence expected from the version list.
        repos.pages->versions[QStringLiteral("p1")] = {
            PageVersion{.id = QStringLiteral("v1"), .created = at(0), .pageId = QStringLiteral("p1")},
            PageVersion{.id = QStringLiteral("v2"), .created = at(1), .pageId = QStringLiteral("p1")},
        };
        // Two stories belong to n1 and are seeded against their `order`; "Loose" has no notebook
        // and so belongs to the default one.
        repos.stories->items = {
            Story{.title = QStringLiteral("B"), .order = 1, .id = QStringLiteral("s2"), .author = me,
                  .notebook = Notebook{.id = QStringLiteral("n1")}},
            Story{.title = QStringLiteral("A"), .order = 0, .id = QStringLiteral("s3"), .author = me,
                  .notebook = Notebook{.id = QStringLiteral("n1")}},
            Story{.title = QStringLiteral("Loose"), .order = 0, .id = QStringLiteral("s1"), .author = me},
        };
        repos.notebooks->items = {Notebook{.author = me, .title = QStringLiteral("N"), .id = QStringLiteral("n1")}};
    }

    FakeWritingReposities repos;
};

TEST_F(WritingLists, PageListsForwardTheirParamsAndAnswerTheRepositoryList)
{
    GetPageListByStoryUseCase byStory{repos.pages};
    GetPageListByParentUseCase byParent{repos.pages};
    GetRecentPageListUseCase recent{repos.pages};
    SearchPageUseCase search{repos.pages};
    GetRestorePageListUseCase bin{repos.pages};

    // Sorted by `order`, so p1 (0) comes before p2 (1) although p2 was updated later. c1 is left
    // out because it has a parent, and b1 because it is in the recycle bin.
    EXPECT_EQ(idsOf(*awaitTask(byStory.call({.storyId = QStringLiteral("s1")})).data),
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_EQ(idsOf(*awaitTask(byParent.call({.parentId = QStringLiteral("p1")})).data),
              (QStringList{QStringLiteral("c1")}));
    // Sorted by update time, latest first: c1 at 3 minutes, p2 at 2, p1 at 1. Child pages count
    // here, unlike in the story's list, but b1 at 4 minutes is still left out.
    EXPECT_EQ(idsOf(*awaitTask(recent.call(kListUser)).data),
              (QStringList{QStringLiteral("c1"), QStringLiteral("p2"), QStringLiteral("p1")}));

    // The blanks around the keyword must not matter. Only p1 is found, by its title; p2 has "the
    // Harbour" just in its text, and b1 is in the recycle bin.
    const auto found = awaitTask(search.call({.userId = kListUser, .keyword = QStringLiteral(" harbour "), .limit = 100}));
    EXPECT_EQ(idsOf(found.data->items), (QStringList{QStringLiteral("p1")}));
    EXPECT_EQ(found.data->total, 1);

    const auto binned = awaitTask(bin.call({.userId = kListUser}));
    EXPECT_EQ(idsOf(binned.data->items), (QStringList{QStringLiteral("b1")}));
    EXPECT_EQ(binned.data->total, 1);
}

TEST_F(WritingLists, StoryListsChooseTheDefaultNotebookForAnEmptyNotebookId)
{
    GetStoryListByNotebookUseCase stories{repos.stories};
    auto titles = [](const DataResponse<QList<Story>> &r) {
        QStringList out;
        for (const auto &s : *r.data)
            out << s.title;
        return out;
    };
    EXPECT_EQ(titles(awaitTask(stories.call({.userId = kListUser, .notebookId = QStringLiteral("n1")}))),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Leaving out the notebook id selects the stories without a notebook, not the stories of all
    // notebooks.
    EXPECT_EQ(titles(awaitTask(stories.call({.userId = kListUser}))), (QStringList{QStringLiteral("Loose")}));
    // The log shows one repository method per call, chosen by whether the notebook id is empty. It
    // is compared before the next request, which would add a third entry.
    EXPECT_EQ(repos.stories->calls,
              (QStringList{QStringLiteral("getListByNotebook"), QStringLiteral("getListByDefaultNotebook")}));
    EXPECT_TRUE(awaitTask(stories.call({.userId = QStringLiteral("nobody")})).data->isEmpty());
}

TEST_F(WritingLists, NotebooksVersionsAndTheRecycleBinActions)
{
    GetNotebookListByUserUseCase notebooks{repos.notebooks};
    GetPageVersionListUseCase versions{repos.pages};
    RestorePageUseCase restore{repos.pages};
    ClearRestorePageListUseCase clear{repos.pages};

    EXPECT_EQ(awaitTask(notebooks.call(kListUser)).data->size(), 1);

    const auto list = awaitTask(versions.call(QStringLiteral("p1")));
    ASSERT_EQ(list.data->size(), 2);
    // The latest version comes first: v2 was created a minute after v1.
    EXPECT_EQ(list.data->first().id, QStringLiteral("v2"));
    EXPECT_TRUE(awaitTask(versions.call(QStringLiteral("p2"))).data->isEmpty());

    EXPECT_TRUE(awaitTask(restore.call(QStringLiteral("b1"))).success);
    EXPECT_EQ(repos.pages->stored(QStringLiteral("b1"))->status, 0);
    EXPECT_FALSE(awaitTask(restore.call(QStringLiteral("missing"))).success);

    // find() gives access to the stored page itself, so this moves p2 into the recycle bin
    // directly. b1 was restored above and has the status 0 by now, so clearing must remove p2 and
    // spare b1.
    repos.pages->find(QStringLiteral("p2"))->status = -1;
    EXPECT_TRUE(awaitTask(clear.call(kListUser)).success);
    EXPECT_FALSE(repos.pages->stored(QStringLiteral("p2")));
    EXPECT_TRUE(repos.pages->stored(QStringLiteral("b1")));
}

// The forwarding use cases answer whatever the repository answered, failures
// included, and let its errors through.
TEST_F(WritingLists, RefusalsComeBackAsTheyCameAndErrorsReachTheCaller)
{
    GetPageListByStoryUseCase byStory{repos.pages};
    GetPageListByParentUseCase byParent{repos.pages};
    GetRecentPageListUseCase recent{repos.pages};
    SearchPageUseCase search{repos.pages};
    GetRestorePageListUseCase bin{repos.pages};
    GetPageVersionListUseCase versions{repos.pages};
    RestorePageUseCase restore{repos.pages};
    ClearRestorePageListUseCase clear{repos.pages};

    // The use cases answer with different data types, so each row wraps its call in a function
    // that returns just the success flag and the failure. `op` is the name under which the fake
    // can be told to fail.
    struct Row {
        const char *op;
        std::function<std::pair<bool, FailurePtr>()> run;
    };
    auto outcome = [](const auto &r) { return std::make_pair(r.success, r.failure); };
    const Row rows[] = {
        {"getListByStory", [&] { return outcome(awaitTask(byStory.call({}))); }},
        {"getListByParent", [&] { return outcome(awaitTask(byParent.call({}))); }},
        {"getUserRecentPageList", [&] { return outcome(awaitTask(recent.call(kListUser))); }},
        {"search", [&] { return outcome(awaitTask(search.call({}))); }},
        {"getRestorePageList", [&] { return outcome(awaitTask(bin.call({}))); }},
        {"getVersionList", [&] { return outcome(awaitTask(versions.call(QStringLiteral("p1")))); }},
        {"restore", [&] { return outcome(awaitTask(restore.call(QStringLiteral("b1")))); }},
        {"clearRestorePageList", [&] { return outcome(awaitTask(clear.call(kListUser))); }},
    };
    // The same failure serves for all rows, and each use case has to return it as it is instead of
    // making one of its own.
    const auto refusal = makeFailure({.message = QStringLiteral("refused"), .errorCode = 7});
    repos.pages->failure = refusal;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.op);
        const QString op = QString::fromLatin1(row.op);
        // Only this one operation is set to fail. A use case that called a different repository
        // method would therefore not be refused, and the row would fail.
        repos.pages->failOn = {op};
        const auto [success, failure] = row.run();
        EXPECT_FALSE(success);
        EXPECT_EQ(failure, refusal);

        // The refusal is lifted first, so that the thrown error is the only fault left when the
        // same call is run again.
        repos.pages->failOn.clear();
        repos.pages->throwIn(op, StoreError(QStringLiteral("broken")));
        EXPECT_THROW(row.run(), StoreError);
        // Faults are removed at the end of each round so that the next row meets only its own.
        repos.pages->throwOn.clear();
    }
}

} // namespace
