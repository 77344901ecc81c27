#include "writing_bloc_fixture.h"

#include "app/features/editor/rozedizeru/text_editing_controller.h"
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
    EXPECT_EQ(bloc->document()->text(), t.page.content);
    EXPECT_TRUE(state.currentPage.content.isEmpty()) << "the text is the document's alone";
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
    EXPECT_EQ(repos.pages->snapshotIntervals, QList<std::optional<qint64>>{5000});

    ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
    EXPECT_EQ(bloc->document()->text(), QStringLiteral("One two"));
    EXPECT_EQ(seen.back().currentPage.syncStatus, SyncItemStatus::synced);
    EXPECT_FALSE(bloc->document()->hasUnsaved());
}

// A write the store refuses or throws on is no save: the edit stays waiting and is
// written again after a growing pause, a newer edit taking its place, until the store
// answers success. The screen is told once per failing streak.
TEST_F(WritingBlocTest, AFailedSaveIsKeptAndRetriedUntilTheStoreTakesIt)
{
    enum class Fault { refuses, throws };
    for (const Fault fault : {Fault::refuses, Fault::throws}) {
        SCOPED_TRACE(fault == Fault::refuses ? "refuses" : "throws");
        const Tree t = storeTree();
        open(t.page);
        delay->requested.clear();
        repos.pages->calls.clear();
        const auto breakStore = [&] {
            if (fault == Fault::refuses)
                repos.pages->failOn.insert(QStringLiteral("update"));
            else
                repos.pages->throwIn(QStringLiteral("update"), StoreError(QStringLiteral("disk full")));
        };
        const auto mendStore = [&] {
            repos.pages->failOn.remove(QStringLiteral("update"));
            repos.pages->throwOn.remove(QStringLiteral("update"));
        };
        std::vector<PageSaveState> saves;
        const SubscriptionId listening = bloc->saveStatus()->subscribe(
            bloc.get(), [&](const PageSaveState &, const PageSaveState &next) { saves.push_back(next); });
        const quint64 streak = bloc->saveStatus()->state().streak;

        breakStore();
        bloc->add(PageUpdated{.title = t.page.title, .content = QStringLiteral("kept"), .pageId = t.page.id});
        advance(WritingBloc::saveDelay);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 1);
        EXPECT_TRUE(seen.empty()) << "a failed write shows no saved edit";
        EXPECT_TRUE(bloc->document()->hasUnsaved());
        EXPECT_EQ(repos.pages->stored(t.page.id)->content, t.page.content);
        ASSERT_TRUE(bloc->saveStatus()->state().failing);

        // Each retry waits longer; a newer edit replaces the waiting one without a write
        // of its own.
        advance(500ms);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 2);
        bloc->add(PageUpdated{.title = QStringLiteral("Newer"), .content = QStringLiteral("kept, and more"),
                              .pageId = t.page.id});
        advance(WritingBloc::saveDelay);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 2);
        advance(1000ms - WritingBloc::saveDelay);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 3);
        advance(2000ms);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 4);
        EXPECT_EQ(delay->requested,
                  (std::vector<std::chrono::milliseconds>{WritingBloc::saveDelay, 500ms, 1000ms, 2000ms, 4000ms}));

        mendStore();
        advance(4000ms);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 5);
        EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("kept, and more"));
        EXPECT_EQ(repos.pages->stored(t.page.id)->title, QStringLiteral("Newer"));
        EXPECT_FALSE(bloc->document()->hasUnsaved());
        ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
        EXPECT_EQ(seen.back().currentPage.title, QStringLiteral("Newer"));
        // One failing streak, then saved.
        ASSERT_EQ(saves.size(), 2u);
        EXPECT_TRUE(saves[0].failing);
        EXPECT_EQ(saves[0].streak, streak + 1);
        EXPECT_FALSE(saves[1].failing);
        EXPECT_EQ(saves[1].streak, streak + 1);

        // Nothing is retried once saved; a later failure starts a new streak.
        advance(30000ms);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), 5);
        breakStore();
        bloc->add(PageUpdated{.title = QStringLiteral("Newer"), .content = QStringLiteral("again"),
                              .pageId = t.page.id});
        advance(WritingBloc::saveDelay);
        EXPECT_TRUE(bloc->saveStatus()->state().failing);
        EXPECT_EQ(bloc->saveStatus()->state().streak, streak + 2);
        mendStore();
        advance(500ms);
        EXPECT_FALSE(bloc->document()->hasUnsaved());
        bloc->saveStatus()->unsubscribe(listening);
        seen.clear();
    }
}

TEST(PageSaverTest, RetryPausesDoubleUpToHalfAMinute)
{
    using std::chrono::milliseconds;
    const std::pair<int, milliseconds> table[] = {
        {1, 500ms}, {2, 1000ms}, {3, 2000ms}, {6, 16000ms}, {7, 30000ms}, {8, 30000ms}, {1000, 30000ms},
    };
    for (const auto &[failures, pause] : table)
        EXPECT_EQ(PageSaver::retryPause(failures), pause) << failures;
}

// While the edit cannot be written, nothing reads the page again or opens another over
// it: a page switch, a restored version and a reload each stay refused (and counted for
// the screen's toast); once the store answers, they work again.
TEST_F(WritingBlocTest, NothingReplacesTheOpenPageOverAnUnsavedEdit)
{
    const Tree a = storeTree();
    const Tree b = storeTree();
    open(a.page);
    repos.pages->failOn.insert(QStringLiteral("update"));
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("typed"), .pageId = a.page.id});
    advance(WritingBloc::saveDelay);
    ASSERT_TRUE(bloc->saveStatus()->state().failing);
    const quint64 refusals = bloc->saveStatus()->state().refusals;

    bloc->add(PageFetched{.pageId = b.page.id});
    settle();
    bloc->add(PageLoaded{.page = b.page});
    settle();
    bloc->add(PageUpdated{.title = QStringLiteral("Old title"), .content = QStringLiteral("Old text"),
                          .pageId = a.page.id, .refetch = true});
    settle();
    EXPECT_FALSE(awaitTask(bloc->document()->stored()));
    EXPECT_TRUE(seen.empty()) << "no loading, no other page, no restored text";
    EXPECT_EQ(bloc->state().currentPage.id, a.page.id);
    EXPECT_EQ(bloc->saveStatus()->state().refusals, refusals + 4);
    EXPECT_EQ(repos.pages->stored(a.page.id)->content, a.page.content);

    // The store answers again: the edit is written, then a switch goes through.
    repos.pages->failOn.remove(QStringLiteral("update"));
    advance(30000ms);
    EXPECT_EQ(repos.pages->stored(a.page.id)->content, QStringLiteral("typed"));
    EXPECT_FALSE(bloc->saveStatus()->state().failing);
    bloc->add(PageFetched{.pageId = b.page.id});
    advance(500ms);
    EXPECT_EQ(bloc->state().currentPage.id, b.page.id);
}

// An edit of the editor brings no text: the text is read from the document when the
// write starts (the latest one), whichever editor showed it went meanwhile.
TEST_F(WritingBlocTest, AnEditorsEditIsReadFromTheDocumentWhenWritten)
{
    const Tree t = storeTree();
    open(t.page);
    TextEditingController *text = bloc->document()->controller();
    text->setText(QStringLiteral("first key"));
    bloc->add(PageUpdated{.title = t.page.title, .pageId = t.page.id});
    settle();
    EXPECT_TRUE(bloc->document()->text().isDetached()) << "the waiting edit holds no reference to the text";
    text->setText(QStringLiteral("first key, second key"));
    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("first key, second key"));
    ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
    EXPECT_TRUE(seen.back().currentPage.content.isEmpty())
        << "the state does not take the document's text (the next key would copy it)";

    // Keys after the edit are in its write: it takes the text as it is when it starts.
    bloc->add(PageUpdated{.title = t.page.title, .pageId = t.page.id});
    text->setText(QStringLiteral("the last text"));
    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("the last text"));
    EXPECT_EQ(bloc->document()->text(), QStringLiteral("the last text"));

    // Without the page open in the document nothing is written: an empty text would
    // replace the page's.
    const qsizetype writes = repos.pages->callCount(QStringLiteral("update"));
    bloc->add(WritingItemDeleted{.id = t.page.id, .type = WritingItemType::page});
    bloc->add(PageUpdated{.title = t.page.title, .pageId = t.page.id});
    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), writes);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("the last text"));
    EXPECT_FALSE(bloc->document()->hasUnsaved());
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

// A restore replaces the text only once the edit waiting to be written is stored and
// the text as it stands is kept as a version; when it cannot be kept, nothing is restored.
TEST_F(WritingBlocTest, ARestoreKeepsTheTextItReplacesAsTheNewestVersion)
{
    const Tree t = storeTree();
    open(t.page);
    // A version taken a moment ago: the snapshot interval takes no other of the typing.
    ASSERT_TRUE(awaitTask(repos.pages->addVersion(t.page.id, t.page.title, t.page.content)).success);
    QString typed = QStringLiteral("It was a dark night. A sentence typed just now.");
    type(typed);
    ASSERT_TRUE(bloc->document()->hasUnsaved());

    // Each restore tells whether it was made (the dialog's toast follows it).
    std::vector<bool> outcomes;
    const auto told = [&outcomes](bool restored) { outcomes.push_back(restored); };
    bloc->add(PageUpdated{.title = QStringLiteral("Old title"), .content = QStringLiteral("Old text"),
                          .pageId = t.page.id, .refetch = true, .restored = told});
    settle();
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("Old text"));
    const QList<PageVersion> versions = repos.pages->versions.value(t.page.id);
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions.last().title, t.page.title);
    EXPECT_EQ(versions.last().content, typed) << "the replaced text can be restored again";

    // A store that does not keep the version: the text stays and nothing is read again.
    typed = QStringLiteral("Old text, and more typing.");
    type(typed);
    advance(WritingBloc::saveDelay);
    advance(500ms);
    repos.pages->failOn.insert(QStringLiteral("addVersion"));
    seen.clear();
    bloc->add(PageUpdated{.title = QStringLiteral("Older"), .content = QStringLiteral("Older text"),
                          .pageId = t.page.id, .refetch = true, .restored = told});
    advance(500ms);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, typed);
    EXPECT_EQ(repos.pages->versions.value(t.page.id).size(), 2);
    EXPECT_TRUE(seen.empty()) << "no restored text, no reload";

    // The text as it stands is the one kept.
    repos.pages->failOn.remove(QStringLiteral("addVersion"));
    bloc->add(PageUpdated{.title = QStringLiteral("Older"), .content = QStringLiteral("Older text"),
                          .pageId = t.page.id, .refetch = true, .restored = told});
    advance(500ms);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("Older text"));

    // A version of a page no longer open is not written into the open one.
    const Tree other = storeTree();
    bloc->add(PageUpdated{.title = QStringLiteral("Elsewhere"), .content = QStringLiteral("Another page's text"),
                          .pageId = other.page.id, .refetch = true, .restored = told});
    advance(500ms);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("Older text"));
    EXPECT_EQ(repos.pages->stored(other.page.id)->content, other.page.content);
    EXPECT_EQ(outcomes, (std::vector{true, false, true, false}));
    ASSERT_EQ(repos.pages->versions.value(t.page.id).size(), 3);
    EXPECT_EQ(repos.pages->versions.value(t.page.id).last().content, typed);
    EXPECT_EQ(repos.pages->versions.value(t.page.id).last().title, QStringLiteral("Old title"));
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
    awaitTask(bloc->document()->stored());
    EXPECT_EQ(repos.pages->stored(b.page.id)->content, QStringLiteral("more"))
        << "an explicit flush (window close, quit) writes at once";
}

// Choosing another notebook writes the open page's last keys first; while they cannot be
// written the page stays open with them. A deleted notebook takes the page to the bin:
// nothing of it is written back.
TEST_F(WritingBlocTest, ChoosingAnotherNotebookWritesTheLastKeysFirst)
{
    const Tree a = storeTree();
    open(a.page);
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("typed"), .pageId = a.page.id});
    bloc->add(WritingItemEmpty{.saveFirst = true});
    settle();
    EXPECT_EQ(repos.pages->stored(a.page.id)->content, QStringLiteral("typed"));
    EXPECT_EQ(bloc->state().status, WritingStatus::empty);

    open(a.page);
    repos.pages->failOn.insert(QStringLiteral("update"));
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("typed, not written"), .pageId = a.page.id});
    bloc->add(WritingItemEmpty{.saveFirst = true});
    settle();
    EXPECT_TRUE(bloc->state().showsPage());
    EXPECT_TRUE(bloc->document()->hasUnsaved());
    EXPECT_EQ(bloc->document()->text(), QStringLiteral("typed, not written"));

    bloc->add(WritingItemEmpty{});
    settle();
    EXPECT_EQ(bloc->state().status, WritingStatus::empty);
    EXPECT_FALSE(bloc->document()->hasUnsaved());
}

// A write in flight is no save yet: the switch waits for its answer, then opens the
// other page, which the finished write does not replace.
TEST_F(WritingBlocTest, PageSwitchWaitsForTheWriteInFlight)
{
    const Tree a = storeTree();
    const Tree b = storeTree();
    open(a.page);
    auto gate = repos.pages->hold(QStringLiteral("update"));
    bloc->add(PageUpdated{.title = a.page.title, .content = QStringLiteral("late"), .pageId = a.page.id});
    advance(WritingBloc::saveDelay); // the write starts and is held
    bloc->add(PageLoaded{.page = b.page});
    settle();
    EXPECT_EQ(bloc->state().currentPage.id, a.page.id);
    EXPECT_TRUE(bloc->document()->hasUnsaved());

    gate->open();
    settle();
    EXPECT_EQ(statuses(), (std::vector{WritingStatus::pageUpdated, WritingStatus::loaded}));
    EXPECT_EQ(bloc->state().currentPage.id, b.page.id);
    EXPECT_EQ(bloc->document()->text(), b.page.content);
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
