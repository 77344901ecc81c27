#include "writing_bloc_fixture.h"

#include "core/utils/errors.h"
#include "support/async.h"

using namespace std::chrono_literals;

using WritingBlocTest = WritingBlocFixture;

TEST_F(WritingBlocTest, UnknownPageFailsAtOnce)
{
    bloc->add(PageFetched{.pageId = QStringLiteral("missing")});
    settle();

    EXPECT_EQ(statuses(), (std::vector{WritingStatus::loading, WritingStatus::loadFail}));
    EXPECT_TRUE(seen.back().isPageLoadFail());
    EXPECT_EQ(seen.back().currentPage, writing_empty::page());
    EXPECT_TRUE(delay->requested.empty()) << "no 500 ms wait before a failure";
    // A plain state with the same values is not a PageLoadFail.
    EXPECT_NE(WritingState(writing_empty::notebook(), writing_empty::story(), writing_empty::page(),
                           WritingStatus::loadFail),
              PageLoadFail());
}

TEST_F(WritingBlocTest, ThrowingReadEndsInLoadFail)
{
    repos.pages->throwIn(QStringLiteral("get"), StoreError(QStringLiteral("disk gone")));
    bloc->add(PageFetched{.pageId = QStringLiteral("pg0")});
    settle();

    EXPECT_EQ(statuses(), (std::vector{WritingStatus::loading, WritingStatus::loadFail}));
    EXPECT_TRUE(bloc->state().isPageLoadFail());
}

TEST_F(WritingBlocTest, KnownPageLoadsWithItsStoryAndNotebookAfterTheWait)
{
    const Tree t = storeTree();
    bloc->add(PageFetched{.pageId = t.page.id});
    settle();
    EXPECT_EQ(statuses(), std::vector{WritingStatus::loading});

    advance(500ms);
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::loading, WritingStatus::loaded}));
    const WritingState &state = bloc->state();
    EXPECT_EQ(state.currentPage.id, t.page.id);
    EXPECT_EQ(state.currentPage.content, t.page.content);
    EXPECT_EQ(state.currentStory.title, QStringLiteral("First"));
    EXPECT_EQ(state.currentNotebook.title, QStringLiteral("Novels"));
    EXPECT_EQ(delay->requested, std::vector<std::chrono::milliseconds>{500ms});

    // A page of the default notebook comes with the empty notebook.
    const Tree loose = storeTree(SyncItemStatus::synced, true);
    bloc->add(PageFetched{.pageId = loose.page.id});
    advance(500ms);
    EXPECT_EQ(bloc->state().status, WritingStatus::loaded);
    EXPECT_EQ(bloc->state().currentStory.id, loose.story.id);
    EXPECT_EQ(bloc->state().currentNotebook, writing_empty::notebook());
}

TEST_F(WritingBlocTest, EditOfSyncedPageStoresUpdatedAndKeepsTheShownStatus)
{
    const Tree t = storeTree(SyncItemStatus::synced);
    open(t.page);

    bloc->add(PageUpdated{.title = QStringLiteral("New title"), .content = QStringLiteral("One"),
                          .pageId = t.page.id, .snapshotInterval = 5000});
    bloc->add(PageUpdated{.title = QStringLiteral("New title"), .content = QStringLiteral("One two"),
                          .pageId = t.page.id, .snapshotInterval = 5000});
    settle();
    // Keys typed in a burst are written together, at most saveDelay later.
    EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 0);
    EXPECT_TRUE(seen.empty());

    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 1);
    const Page stored = *repos.pages->stored(t.page.id);
    EXPECT_EQ(stored.content, QStringLiteral("One two"));
    EXPECT_EQ(stored.title, QStringLiteral("New title"));
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(repos.pages->snapshotIntervals, QList<std::optional<int>>{5000});

    ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
    EXPECT_EQ(seen.back().currentPage.content, QStringLiteral("One two"));
    EXPECT_EQ(seen.back().currentPage.syncStatus, SyncItemStatus::synced);
    EXPECT_FALSE(bloc->hasPendingSave());
}

TEST_F(WritingBlocTest, FailedSaveStillShowsTheEdit)
{
    const Tree t = storeTree();
    open(t.page);
    repos.pages->throwIn(QStringLiteral("update"), StoreError(QStringLiteral("disk full")));
    bloc->add(PageUpdated{.title = t.page.title, .content = QStringLiteral("kept"), .pageId = t.page.id});
    advance(WritingBloc::saveDelay);
    ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
    EXPECT_EQ(bloc->state().currentPage.content, QStringLiteral("kept"));
}

TEST_F(WritingBlocTest, RestoredVersionSavesAtOnceThenReloads)
{
    const Tree t = storeTree();
    open(t.page);
    bloc->add(PageUpdated{.title = QStringLiteral("Old title"), .content = QStringLiteral("Old text"),
                          .pageId = t.page.id, .refetch = true});
    settle();
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("Old text"));
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::pageUpdated, WritingStatus::loading}));

    advance(500ms);
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::pageUpdated, WritingStatus::loading, WritingStatus::loaded}));
    EXPECT_EQ(bloc->state().currentPage.title, QStringLiteral("Old title"));
}

TEST_F(WritingBlocTest, PageSwitchWritesTheLastKeysAtOnce)
{
    const Tree a = storeTree();
    const Tree b = storeTree();
    open(a.page);
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("typed"), .pageId = a.page.id});
    bloc->add(PageFetched{.pageId = b.page.id});
    settle();
    EXPECT_EQ(repos.pages->stored(a.page.id)->content, QStringLiteral("typed"));
    // The edit shows on its page before the next one starts loading.
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::pageUpdated, WritingStatus::loading}));

    advance(500ms);
    ASSERT_EQ(bloc->state().currentPage.id, b.page.id);
    bloc->add(PageUpdated{.title = b.page.title, .content = QStringLiteral("more"), .pageId = b.page.id});
    awaitTask(bloc->flushPendingSave());
    EXPECT_EQ(repos.pages->stored(b.page.id)->content, QStringLiteral("more"))
        << "an explicit flush (window close, quit) writes at once";
}

TEST_F(WritingBlocTest, SaveFinishingAfterAnotherPageOpenedNeverReplacesIt)
{
    const Tree a = storeTree();
    const Tree b = storeTree();
    open(a.page);
    auto gate = repos.pages->hold(QStringLiteral("update"));
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("late"), .pageId = a.page.id});
    advance(WritingBloc::saveDelay); // the write starts and is held
    bloc->add(PageLoaded{.page = b.page});
    settle();
    ASSERT_EQ(bloc->state().currentPage.id, b.page.id);

    gate->open();
    settle();
    EXPECT_EQ(bloc->state().status, WritingStatus::loaded);
    EXPECT_EQ(bloc->state().currentPage.id, b.page.id);
    EXPECT_EQ(bloc->state().currentPage.content, b.page.content);
    EXPECT_EQ(repos.pages->stored(a.page.id)->content, QStringLiteral("late"));
}

TEST_F(WritingBlocTest, DeletionOfTheOpenItemsTable)
{
    struct Row {
        WritingItemType type;
        bool sameId;
        bool deleted;
    };
    const std::vector<Row> rows = {
        {WritingItemType::page, true, true},      {WritingItemType::page, false, false},
        {WritingItemType::story, true, true},     {WritingItemType::story, false, false},
        {WritingItemType::notebook, true, true},  {WritingItemType::notebook, false, false},
    };
    for (const Row &row : rows) {
        const Tree t = storeTree();
        bloc->add(PageFetched{.pageId = t.page.id});
        advance(500ms);
        seen.clear();
        const QString id = row.type == WritingItemType::page    ? t.page.id
                           : row.type == WritingItemType::story ? t.story.id
                                                                : t.notebook.id;
        bloc->add(WritingItemDeleted{.id = row.sameId ? id : QStringLiteral("other"), .type = row.type});
        settle();
        if (row.deleted)
            EXPECT_EQ(statuses(), std::vector{WritingStatus::deleted}) << int(row.type);
        else
            EXPECT_TRUE(seen.empty()) << int(row.type);
    }
}

TEST_F(WritingBlocTest, DeletedPageIsNotWrittenBackFromTheBin)
{
    const Tree t = storeTree();
    open(t.page);
    bloc->add(PageUpdated{.title = t.page.title, .content = QStringLiteral("gone"), .pageId = t.page.id});
    repos.pages->find(t.page.id)->status = -1; // the tree moved it to the recycle bin
    bloc->add(WritingItemDeleted{.id = t.page.id, .type = WritingItemType::page});
    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->stored(t.page.id)->status, -1);
    EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 0);
    EXPECT_EQ(statuses(), std::vector{WritingStatus::deleted});
}

TEST_F(WritingBlocTest, TwoEmptyEventsEmitOnce)
{
    const Tree t = storeTree();
    open(t.page);
    bloc->add(WritingItemEmpty{});
    bloc->add(WritingItemEmpty{});
    settle();
    EXPECT_EQ(statuses(), std::vector{WritingStatus::empty});
}

TEST_F(WritingBlocTest, RefreshReloadsOnlyAnOpenPage)
{
    bloc->add(PageRefreshed{});
    settle();
    EXPECT_TRUE(seen.empty());

    const Tree t = storeTree();
    open(t.page);
    bloc->add(PageRefreshed{});
    advance(500ms);
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::loading, WritingStatus::loaded}));
}

TEST_F(WritingBlocTest, DirectCallsAnswerTheirUseCases)
{
    repos.pages->throwIn(QStringLiteral("getUserRecentPage"), StoreError(QStringLiteral("locked")));
    const Page recent = awaitTask(bloc->getRecentPage(QStringLiteral("alice"), QStringLiteral("Untitled page"),
                                                      QStringLiteral("Untitled story")));
    EXPECT_EQ(recent, writing_empty::page());

    const DataResponse<bool> exported = awaitTask(bloc->exportCurrentPage());
    EXPECT_TRUE(exported.success);
    EXPECT_TRUE(repos.pages->exported.isEmpty()) << "the empty page exports nothing";
    EXPECT_TRUE(seen.empty()) << "direct calls change no state";
}
