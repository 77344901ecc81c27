/*
 * Drives the first synchronisation from start to finish against fakes: start() opens the socket
 * and asks for the whole tree, and the tree arrives later, when the test delivers it. The use case
 * then stores notebooks, stories and pages, merges server text into pages with unsent edits and,
 * with full data, downloads each story's pages in slices. It ends with a finished marker log, a
 * new current log and a saved profile. Time stands still until a test advances the manual delay,
 * and drain() lets queued work and status events through before anything is checked.
 */
#include "domain/usecases/sync/first_sync_usecase.h"

#include "core/utils/errors.h"
#include "domain/usecases/sync/sync_messages.h"
#include "domain/usecases/sync/sync_test_support.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/fake_sync_reposity.h"
#include "fakes/fake_writing_reposities.h"
#include "fakes/manual_delay.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <QTimer>

namespace {

using namespace sync_test;
using namespace std::chrono_literals;

// The page repository with a server whose paged download of a story is scripted:
// it may count more pages than it gives. Everything else goes to the in-memory fake.
class ScriptedServerPages final : public PageReposity {
public:
    // Shares the fake that the tests inspect as writing.pages, so calls passed on from here are
    // counted there and errors armed there take effect here.
    explicit ScriptedServerPages(std::shared_ptr<FakePageReposity> local) : local_(std::move(local)) {}

    struct ServerStory {
        // Kept apart from pages.size() so that a server can promise more than it delivers.
        int reportedTotal = 0;
        QList<Page> pages;
        // A service that answers the first slice whatever the offset.
        bool ignoresOffset = false;
    };
    QHash<QString, ServerStory> server;
    // (story id, offset) of every request, in order.
    QList<QPair<QString, int>> requests;
    QList<PageListParams> requestParams;

    QCoro::Task<DataResponse<DataListResult<Page>>> getListByStorySync(PageListParams params) override
    {
        requests.append({params.storyId, params.offset});
        requestParams.append(params);
        // A story nobody scripted gives a default entry, answered as a success with no pages and a
        // total of 0.
        const ServerStory story = server.value(params.storyId);
        // mid() cuts off at the end of the list: with 25 pages and a limit of 10, offset 20 gives
        // 5 pages and offset 30 gives none, without an error.
        co_return DataResponse<DataListResult<Page>>::ok(
            DataListResult<Page>{.items = story.pages.mid(story.ignoresOffset ? 0 : params.offset, params.limit),
                                 .total = story.reportedTotal});
    }

    // From here on the calls are handed to the in-memory fake unchanged, and its task is returned
    // directly rather than awaited.
    QList<Page> getListFromJson(const QJsonArray &items) override { return local_->getListFromJson(items); }
    QCoro::Task<DataResponse<Page>> get(QString id) override { return local_->get(id); }
    QCoro::Task<DataResponse<bool>> createMany(QList<Page> items) override { return local_->createMany(items); }
    QCoro::Task<DataResponse<bool>> updateMany(QList<Page> items) override { return local_->updateMany(items); }
    QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool soft = true) override
    {
        return local_->deleteMany(ids, soft);
    }
    QCoro::Task<DataResponse<QList<Page>>> getCreatedListForSync(QString u) override
    {
        return local_->getCreatedListForSync(u);
    }
    QCoro::Task<DataResponse<QList<Page>>> getUpdatedListForSync(QString u) override
    {
        return local_->getUpdatedListForSync(u);
    }
    QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString u) override
    {
        return local_->getDeletedListForSync(u);
    }
    QCoro::Task<DataResponse<Page>> create(Page p) override { return local_->create(p); }
    QCoro::Task<DataResponse<bool>> update(Page p, std::optional<qint64> interval = std::nullopt) override
    {
        return local_->update(p, interval);
    }
    QCoro::Task<DataResponse<bool>> delete_(QString id, bool soft) override { return local_->delete_(id, soft); }
    QCoro::Task<DataResponse<bool>> deleteByStories(QList<QString> ids, bool soft) override
    {
        return local_->deleteByStories(ids, soft);
    }
    QCoro::Task<DataResponse<QList<Page>>> getListByStory(PageListParams p) override { return local_->getListByStory(p); }
    QCoro::Task<DataResponse<QList<Page>>> getListByParent(PageListParams p) override
    {
        return local_->getListByParent(p);
    }
    QCoro::Task<DataResponse<DataListResult<Page>>> search(PageListParams p) override { return local_->search(p); }
    QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(PageListParams p) override
    {
        return local_->getRestorePageList(p);
    }
    QCoro::Task<DataResponse<Page>> getUserRecentPage(QString u) override { return local_->getUserRecentPage(u); }
    QCoro::Task<DataResponse<QList<Page>>> getUserRecentPageList(QString u) override
    {
        return local_->getUserRecentPageList(u);
    }
    QCoro::Task<DataResponse<QList<PageVersion>>> getVersionList(QString id) override
    {
        return local_->getVersionList(id);
    }
    QCoro::Task<DataResponse<bool>> addVersion(QString id, QString title, QString content) override
    {
        return local_->addVersion(id, title, content);
    }
    QCoro::Task<DataResponse<bool>> clearRestorePageList(QString u) override { return local_->clearRestorePageList(u); }
    QCoro::Task<DataResponse<bool>> restore(QString id) override { return local_->restore(id); }
    QCoro::Task<DataResponse<Page>> fetchPage(QString id) override { return local_->fetchPage(id); }
    QCoro::Task<DataResponse<Page>> syncLocal(QString id) override { return local_->syncLocal(id); }
    QCoro::Task<DataResponse<bool>> export_(QString id) override { return local_->export_(id); }

private:
    std::shared_ptr<FakePageReposity> local_;
};

class FirstSync : public PlatformFixture {
protected:
    // The use case is created after the base fixture is up, and the listener is attached before
    // any run so that the first status is not missed.
    void SetUp() override
    {
        PlatformFixture::SetUp();
        useCase = std::make_unique<FirstSyncUseCase>(writing.notebooks, writing.stories, pages, sync, profiles, delay);
        subscription = useCase->status().listen([this](const SyncEvent &e) { received.append(e); });
    }
    void TearDown() override
    {
        // Ends the use case while the platform services of the base fixture still exist.
        useCase.reset();
        PlatformFixture::TearDown();
    }

    DataResponse<void> start()
    {
        // The answer covers the run up to the pull request. What happens to the tree is reported
        // later, through the status events and the logs.
        auto answer = awaitTask(useCase->call(params));
        drain();
        return answer;
    }
    // Delivers the first answer and lets every page-request pause pass.
    void answer(const QJsonValue &message)
    {
        sync->deliverPulled(message);
        // A loop, because each released pause can lead to another request and with it a new pause;
        // a single advance would leave the run half done.
        while (delay.pendingCount() > 0)
            delay.advance(FirstSyncUseCase::pageRequestPause);
        drain();
    }
    // A stored page "mine" whose edit ("one\nmine" over "one") is not sent yet.
    void putUnsentEdit()
    {
        Page stored = page(QStringLiteral("mine"), QStringLiteral("Page"), QStringLiteral("one\nmine"),
                           SyncItemStatus::updated);
        // The synced fields hold the text last exchanged with the server, the common base of a
        // merge. With "one" as base, "one\nmine" here and "one\ntheirs" on the server give
        // "one\nmine\ntheirs".
        stored.syncedTitle = QStringLiteral("Page");
        stored.syncedContent = QStringLiteral("one");
        writing.pages->put(stored);
    }
    // The statuses received so far, without a readyToPull at the front, so that tests can list
    // just what the run itself announced. They add up over several runs unless a test clears
    // received.
    QList<SyncStatus> emitted()
    {
        drain();
        auto all = statusesOf(received);
        if (!all.isEmpty() && all.first() == SyncStatus::readyToPull)
            all.removeFirst();
        return all;
    }
    // Finds the marker log of the first synchronisation, recognised by lastPulledAt 0 and the
    // user. Without one it gives a default SyncLog, so a missing marker shows up as wrong field
    // values.
    SyncLog firstLog() const
    {
        for (const auto &log : sync->logs)
            if (log.lastPulledAt == 0 && log.user && log.user->id == kUser)
                return log;
        return {};
    }

    // The order matters: pages wraps writing.pages, so writing has to be constructed first.
    FakeWritingReposities writing;
    std::shared_ptr<ScriptedServerPages> pages = std::make_shared<ScriptedServerPages>(writing.pages);
    std::shared_ptr<FakeSyncReposity> sync = std::make_shared<FakeSyncReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    ManualDelay delay;
    SyncParams params{.userId = kUser, .schemaVersion = QStringLiteral("1.0.0")};
    QList<SyncEvent> received;
    std::shared_ptr<StreamSubscription> subscription;
    std::unique_ptr<FirstSyncUseCase> useCase;
};

// Builds the changes of a pulled message in which everything counts as created; updated and
// deleted stay empty.
QJsonObject wholeTree(const QList<Notebook> &notebooks, const QList<Story> &stories, const QList<Page> &pageList)
{
    return QJsonObject{{QStringLiteral("notebooks"), changeSet(jsonList(notebooks))},
                       {QStringLiteral("stories"), changeSet(jsonList(stories))},
                       {QStringLiteral("pages"), changeSet(jsonList(pageList))}};
}

TEST_F(FirstSync, OnDemandStoresTheTreeAndLeavesTheMarkerAndTheFirstCurrentLog)
{
    // Logs of an earlier run, and of someone else.
    sync->seed(SyncLog{.status = SyncStatus::finished, .user = User{.id = kUser}, .lastPulledAt = 0});
    sync->seed(SyncLog{.status = SyncStatus::pushing, .user = User{.id = kUser}, .lastPulledAt = 70});
    const SyncLog foreign = sync->seed(SyncLog{.status = SyncStatus::finished, .user = User{.id = QStringLiteral("u2")},
                                               .lastPulledAt = 0});
    // n1 is also in the pulled tree under a new name, which tests updating a known item next to
    // creating n2.
    writing.notebooks->put(notebook(QStringLiteral("n1"), QStringLiteral("Old name"), SyncItemStatus::synced));

    ASSERT_TRUE(start().success);
    // The first synchronisation sends nothing, so it does not register for the answer to a push
    // either.
    EXPECT_FALSE(sync->hasPushedHandler);
    ASSERT_EQ(sync->pulls.size(), 1);
    EXPECT_EQ(sync->pulls[0].lastPulledAt, 0);
    EXPECT_EQ(sync->pulls[0].schemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(sync->pulls[0].userId, kUser);
    // The marker exists before the answer does and moves from pulling to finished or error.
    EXPECT_EQ(firstLog().status, SyncStatus::pulling);

    QJsonObject tree = wholeTree(
        {notebook(QStringLiteral("n1"), QStringLiteral("New name")), notebook(QStringLiteral("n2"), QStringLiteral("Two"))},
        {story(QStringLiteral("s1"), QStringLiteral("Tale"), SyncItemStatus::synced, QStringLiteral("n1"))},
        {page(QStringLiteral("p1"), QStringLiteral("Chapter"), QStringLiteral("text")),
         page(QStringLiteral("g1"), QStringLiteral("Part"), {}, SyncItemStatus::synced, PageType::group),
         page(QStringLiteral("d1"), QStringLiteral("Draft"), {}, SyncItemStatus::synced, PageType::draft)});
    // Only "created" is read by the first synchronisation.
    tree[QStringLiteral("pages")] = changeSet(tree[QStringLiteral("pages")].toObject()[QStringLiteral("created")].toArray(),
                                              jsonList(QList<Page>{page(QStringLiteral("u9"), QStringLiteral("Ignored"))}),
                                              ids({QStringLiteral("p1")}));
    // The answer's schema version differs from the 1.0.0 in params, so the checks below can tell
    // which of the two ends up in which field of the logs.
    answer(pulled(5000, tree, QStringLiteral("1.0.1")));

    EXPECT_EQ(writing.notebooks->items.size(), 2) << "a known item is updated, not duplicated";
    EXPECT_EQ(writing.notebooks->stored(QStringLiteral("n1"))->title, QStringLiteral("New name"));
    EXPECT_EQ(writing.notebooks->stored(QStringLiteral("n2"))->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(writing.stories->stored(QStringLiteral("s1"))->syncStatus, SyncItemStatus::synced);
    // Of the three page types only the ordinary page is marked onDemand; the group and the draft
    // count as synced at once.
    EXPECT_EQ(writing.pages->stored(QStringLiteral("p1"))->syncStatus, SyncItemStatus::onDemand);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("p1"))->status, 0) << "deleted ids are not read";
    EXPECT_EQ(writing.pages->stored(QStringLiteral("g1"))->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("d1"))->syncStatus, SyncItemStatus::synced);
    EXPECT_FALSE(writing.pages->stored(QStringLiteral("u9")));
    EXPECT_TRUE(pages->requests.isEmpty()) << "on demand downloads no content";

    const auto logs = sync->logsOf(kUser);
    ASSERT_EQ(logs.size(), 2) << "earlier logs are gone: the marker and one current log";
    const SyncLog marker = firstLog();
    EXPECT_EQ(marker.status, SyncStatus::finished);
    // lastPulledAt has to stay 0, since that is what identifies the marker. The server's time,
    // 5000, goes into timestamp instead.
    EXPECT_EQ(marker.lastPulledAt, 0);
    EXPECT_EQ(marker.timestamp, std::optional<qint64>(5000));
    EXPECT_EQ(marker.currentSchemaVersion, QStringLiteral("1.0.1"));
    EXPECT_EQ(marker.lastSyncedSchemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(marker.enableSchemaVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(marker.message, std::optional<QString>(QString()));
    const auto next = sync->current(kUser);
    ASSERT_TRUE(next);
    EXPECT_NE(next->id, marker.id);
    EXPECT_EQ(next->status, SyncStatus::readyToPull);
    EXPECT_EQ(next->user, User{.id = kUser});
    // The other way round from the marker: here 5000 is the point the next pull continues from,
    // and timestamp is still 0.
    EXPECT_EQ(next->lastPulledAt, 5000);
    EXPECT_EQ(next->timestamp, std::optional<qint64>(0));
    EXPECT_EQ(next->currentSchemaVersion, QStringLiteral("1.0.1"));
    EXPECT_EQ(next->lastSyncedSchemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(next->enableSchemaVersion, QStringLiteral("0.0.0"));
    EXPECT_TRUE(awaitTask(sync->checkHasFirstSynced(kUser)).success);
    // Clearing the earlier logs must stop at the user's own.
    EXPECT_TRUE(sync->logs.contains(foreign));

    ASSERT_EQ(profiles->saved.size(), 1);
    EXPECT_TRUE(profiles->saved.last().hasFirstSynced);
    EXPECT_TRUE(sync->socket()->disposed);
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::firstSyncFinished}));
}

// Signing in again on a machine whose store still holds pages with edits not sent: the
// first synchronisation merges the server's text into them (fetching it when the list
// leaves it out), or, where it cannot, keeps the server's text as a version and says
// so; nothing unsent is replaced.
TEST_F(FirstSync, StoredPagesWithUnsentEditsAreMergedOrKeepTheServersTextAsAVersion)
{
    // One stored page with an unsent edit, what the server offers for it, and what must be left.
    // An empty server text stands for a list that came without the page's text.
    struct Row {
        const char *id;
        std::optional<QString> base; // the text last exchanged, when known
        QString stored;
        QString server; // the text in the pulled list
        std::optional<QString> fetched; // the text a fetch of the page answers; none: not found
        QString expected;
        bool keptAsVersion;
        QString serverTitle = QStringLiteral("Page");
        QString expectedTitle = QStringLiteral("Page");
    };
    // The base decides between merging and keeping a version. With base "one" both sides' lines
    // can be joined; without it nothing tells which lines are new, so the stored text stays and
    // "one\ntheirs" becomes a version.
    const QList<Row> rows{
        {"merged", QStringLiteral("one"), QStringLiteral("one\nmine"), QStringLiteral("one\ntheirs"), std::nullopt,
         QStringLiteral("one\nmine\ntheirs"), false},
        {"noBase", std::nullopt, QStringLiteral("one\nmine"), QStringLiteral("one\ntheirs"), std::nullopt,
         QStringLiteral("one\nmine"), true},
        // A list without the page's text: the service's text is fetched and merged as
        // one that came with the list, so lines written there are not pushed over.
        {"noTextFetched", QStringLiteral("one"), QStringLiteral("one\nmine"), QString(), QStringLiteral("one\ntheirs"),
         QStringLiteral("one\nmine\ntheirs"), false},
        {"noTextFetchedNoBase", std::nullopt, QStringLiteral("one\nmine"), QString(), QStringLiteral("one\ntheirs"),
         QStringLiteral("one\nmine"), true},
        // The fetch fails: nothing to merge, the page keeps its text.
        {"noTextNotFetched", QStringLiteral("one"), QStringLiteral("one\nmine"), QString(), std::nullopt,
         QStringLiteral("one\nmine"), false},
        // Emptied and renamed elsewhere: the text typed here stays and goes out; so does
        // the title given there.
        {"noTextRenamedThere", QStringLiteral("one"), QStringLiteral("one\nmine"), QString(), QString(),
         QStringLiteral("one\nmine"), false, QStringLiteral("Renamed there"), QStringLiteral("Renamed there")},
    };
    QList<Page> serverPages;
    for (const Row &row : rows) {
        Page stored = page(QString::fromLatin1(row.id), QStringLiteral("Page"), row.stored, SyncItemStatus::updated);
        stored.syncedTitle = QStringLiteral("Page");
        stored.syncedContent = row.base;
        // The title belongs to the same exchange as the text, so a page without a known base has
        // neither.
        if (!row.base)
            stored.syncedTitle.reset();
        writing.pages->put(stored);
        serverPages.append(page(QString::fromLatin1(row.id), row.serverTitle, row.server));
        // fetchPage answers from this list; a row without a fetched text is left out, so its fetch
        // finds nothing.
        if (row.fetched)
            writing.pages->serverPages.append(page(QString::fromLatin1(row.id), row.serverTitle, *row.fetched));
    }
    // The counterpart to the rows: a page with nothing unsent simply takes the server's text.
    writing.pages->put(page(QStringLiteral("calm"), QStringLiteral("Calm"), QStringLiteral("as sent"),
                            SyncItemStatus::synced));
    serverPages.append(page(QStringLiteral("calm"), QStringLiteral("Calm"), QStringLiteral("server")));
    // Deleted here and not sent yet: the server's copy does not bring it back.
    writing.pages->put(page(QStringLiteral("gone"), QStringLiteral("Gone"), QStringLiteral("mine"),
                            SyncItemStatus::deleted));
    serverPages.append(page(QStringLiteral("gone"), QStringLiteral("Gone"), QStringLiteral("server")));

    ASSERT_TRUE(start().success);
    answer(pulled(5000, wholeTree({}, {}, serverPages)));
    EXPECT_EQ(writing.pages->stored(QStringLiteral("gone"))->syncStatus, SyncItemStatus::deleted);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("gone"))->content, QStringLiteral("mine"));

    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        const auto stored = writing.pages->stored(QString::fromLatin1(row.id));
        EXPECT_EQ(stored->content, row.expected);
        EXPECT_EQ(stored->title, row.expectedTitle);
        EXPECT_EQ(stored->syncStatus, SyncItemStatus::updated) << "still to be sent, not on demand";
        // The text the run got to see in the end: the fetched one if there is one, otherwise that
        // of the list. It must be among the versions only where the row says so.
        const QString serverText = row.fetched.value_or(row.server);
        const QList<PageVersion> versions = writing.pages->versions.value(QString::fromLatin1(row.id));
        const bool kept = std::any_of(versions.cbegin(), versions.cend(),
                                      [&](const PageVersion &v) { return v.content == serverText; });
        EXPECT_EQ(kept, row.keptAsVersion);
    }
    // After a merge the base moves on to the server's text, while the content also holds the lines
    // written here and the page stays to be sent.
    for (const char *id : {"merged", "noTextFetched"})
        EXPECT_EQ(writing.pages->stored(QString::fromLatin1(id))->syncedContent,
                  std::optional<QString>(QStringLiteral("one\ntheirs")))
            << id;
    // The four are the rows whose id begins with noText. The merged and noBase rows had their text
    // in the list, and calm and gone have no unsent text to merge.
    EXPECT_EQ(writing.pages->callCount(QStringLiteral("fetchPage")), 4)
        << "only the unsent pages the list brought without text are fetched";
    EXPECT_EQ(writing.pages->stored(QStringLiteral("calm"))->content, QStringLiteral("server"));
    ASSERT_EQ(emitted().last(), SyncStatus::firstSyncFinished);
    // The two are noBase and noTextFetchedNoBase.
    EXPECT_EQ(received.last().keptVersions, 2) << "the screen says that two pages kept the server's text apart";
}

// A fetch that goes wrong on the way (no connection, an error status) costs the page no
// text and the first synchronisation no progress.
// Pages with unsent edits that each take a turn's worth of merging: each is written as
// it is merged and the event loop runs before the next, which is read again after.
TEST_F(FirstSync, LongPagesWithUnsentEditsAreMergedATurnAtATime)
{
    // Long enough that merging one page uses up a turn, which forces the pause between the two
    // pages.
    const QString body = turnOfText();
    const QString theirs = QStringLiteral("Theirs.\n");
    QList<Page> serverPages;
    for (const QString &id : {QStringLiteral("first"), QStringLiteral("second")}) {
        Page stored = page(id, QStringLiteral("Page"), QStringLiteral("Mine.\n") + body, SyncItemStatus::updated);
        stored.syncedTitle = QStringLiteral("Page");
        stored.syncedContent = body;
        writing.pages->put(stored);
        serverPages.append(page(id, QStringLiteral("Page"), body + theirs));
    }
    const QString typed = QStringLiteral("Mine.\nTyped during the sync.\n") + body;
    // Changes the stored page from the event loop, behind the back of the run. typed is captured
    // by reference, so it has to live until the timer has fired.
    QTimer::singleShot(0, [&] { writing.pages->find(QStringLiteral("second"))->content = typed; });

    ASSERT_TRUE(start().success);
    // Delivered directly and not through answer(), which would release the delay at once and hide
    // the state between the two pages.
    sync->deliverPulled(pulled(5000, wholeTree({}, {}, serverPages)));
    drain();
    EXPECT_EQ(writing.pages->stored(QStringLiteral("first"))->content, QStringLiteral("Mine.\n") + body + theirs);
    // At this point the first page is already written and the second is untouched except for the
    // typed line.
    EXPECT_EQ(writing.pages->stored(QStringLiteral("second"))->content, typed);
    // One delay for two pages: it lies between them, and none follows the last.
    EXPECT_EQ(delay.requested, std::vector<std::chrono::milliseconds>{0ms});
    delay.advance(0ms);
    drain();

    const auto second = writing.pages->stored(QStringLiteral("second"));
    // The merge has to start from the text typed meanwhile. A copy read together with the first
    // page would lose "Typed during the sync.".
    EXPECT_EQ(second->content, typed + theirs);
    EXPECT_EQ(second->syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(second->syncedContent, std::optional<QString>(body + theirs));
    EXPECT_EQ(emitted().last(), SyncStatus::firstSyncFinished);
}

// The text of an unsent page is fetched from the service: the author goes on typing
// meanwhile, into that page and into one the list brought before it, and neither edit is
// written over by what the first synchronisation read before the fetch.
TEST_F(FirstSync, EditsSavedWhileAnUnsentPagesTextIsFetchedAreKept)
{
    putUnsentEdit();
    writing.pages->put(page(QStringLiteral("calm"), QStringLiteral("Calm"), QStringLiteral("as sent"),
                            SyncItemStatus::synced));
    writing.pages->serverPages.append(
        page(QStringLiteral("mine"), QStringLiteral("Page"), QStringLiteral("one\ntheirs")));
    // The hook runs in the middle of fetchPage and changes both pages as an author would, after
    // the run may have read them and before it writes.
    writing.pages->whileRunning.insert(QStringLiteral("fetchPage"), [&] {
        Page *calm = writing.pages->find(QStringLiteral("calm"));
        calm->content = QStringLiteral("typed during the fetch");
        calm->syncStatus = SyncItemStatus::updated;
        writing.pages->find(QStringLiteral("mine"))->content = QStringLiteral("one\nmine\nmore");
    });

    ASSERT_TRUE(start().success);
    // calm comes before mine in the list, so it is handled before the fetch starts; mine has no
    // text in the list, which is what triggers the fetch.
    answer(pulled(5000, wholeTree({}, {}, {page(QStringLiteral("calm"), QStringLiteral("Calm"), QStringLiteral("server")),
                                           page(QStringLiteral("mine"), QStringLiteral("Page"))})));

    const auto calm = writing.pages->stored(QStringLiteral("calm"));
    // calm was synced when the run began, and the server's text would have replaced it. The edit
    // turned it into an unsent page, so that write must not happen any more.
    EXPECT_EQ(calm->content, QStringLiteral("typed during the fetch"));
    EXPECT_EQ(calm->syncStatus, SyncItemStatus::updated);
    // Merged from the text as it is after the fetch: base "one", "one\nmine\nmore" here and
    // "one\ntheirs" there.
    EXPECT_EQ(writing.pages->stored(QStringLiteral("mine"))->content, QStringLiteral("one\nmine\nmore\ntheirs"));
    EXPECT_EQ(emitted().last(), SyncStatus::firstSyncFinished);
}

TEST_F(FirstSync, AnUnsentPageWhoseTextCannotBeFetchedKeepsItsOwnAndTheRunFinishes)
{
    putUnsentEdit();
    // The text is there to be had, so the thrown error alone is the reason it does not arrive.
    writing.pages->serverPages.append(
        page(QStringLiteral("mine"), QStringLiteral("Page"), QStringLiteral("one\ntheirs")));
    writing.pages->throwIn(QStringLiteral("fetchPage"), HttpError(QStringLiteral("no connection")));

    ASSERT_TRUE(start().success);
    answer(pulled(5000, wholeTree({}, {}, {page(QStringLiteral("mine"), QStringLiteral("Renamed there")),
                                           page(QStringLiteral("other"), QStringLiteral("Other"))})));

    const auto kept = writing.pages->stored(QStringLiteral("mine"));
    EXPECT_EQ(kept->content, QStringLiteral("one\nmine"));
    // The base stays at "one" because no server text was taken over; moving it on would make a
    // later merge start from a text this page has not seen.
    EXPECT_EQ(kept->syncedContent, std::optional<QString>(QStringLiteral("one")));
    // The title came with the list and was not edited here, so it is taken over even though the
    // text is missing.
    EXPECT_EQ(kept->title, QStringLiteral("Renamed there"));
    EXPECT_EQ(kept->syncStatus, SyncItemStatus::updated);
    EXPECT_TRUE(writing.pages->stored(QStringLiteral("other"))) << "the rest of the tree goes in";
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::firstSyncFinished}));
    EXPECT_EQ(received.last().keptVersions, 0);
}

TEST_F(FirstSync, ThousandsOfPulledPagesAreStoredASliceAtATime)
{
    // Two full slices and one page over, so storing needs three slices, the last with a single
    // page.
    const int count = 2 * int(sync_messages::sliceSize) + 1;
    QList<Page> pulledPages;
    for (int i = 0; i < count; ++i)
        pulledPages.append(page(QStringLiteral("p%1").arg(i), QStringLiteral("Page"), QStringLiteral("text")));
    // One is known already: it is refreshed, in the slice it arrives in.
    writing.pages->put(page(QStringLiteral("p%1").arg(count - 1), QStringLiteral("Old"), {}, SyncItemStatus::synced));

    ASSERT_TRUE(start().success);
    answer(pulled(5000, wholeTree({}, {}, pulledPages)));

    // One createMany for each slice; storing everything in one go would count 1.
    EXPECT_EQ(writing.pages->callCount(QStringLiteral("createMany")), 3);
    ASSERT_EQ(writing.pages->items.size(), count);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("p%1").arg(count - 1))->title, QStringLiteral("Page"));
    for (const Page &stored : writing.pages->items)
        EXPECT_EQ(stored.syncStatus, SyncItemStatus::onDemand) << stored.id.toStdString();
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::firstSyncFinished}));
}

TEST_F(FirstSync, FullDataDownloadsEveryStorysPagesInPagesOfTen)
{
    struct Row {
        const char *name;
        int reportedTotal;
        int available;
        QList<int> offsets;
        bool ignoresOffset = false;
    };
    // The run ends once it has as many pages as the total promises. With 12 pages of a counted 25,
    // offsets 0 and 10 bring 10 and 2 pages, then 20, 30 and 40 bring nothing and end it. With no
    // pages at all there is one request more than three, as the empty first slice is not counted
    // among the three.
    const Row rows[] = {
        {"25 pages", 25, 25, {0, 10, 20}},
        {"exactly 10", 10, 10, {0}},
        {"11 pages", 11, 11, {0, 10}},
        {"no pages", 0, 0, {0}},
        {"the server gives fewer than it counts", 25, 12, {0, 10, 20, 30, 40}},
        // Three empty slices in a row end a total the pages never reach, the largest too.
        {"a total far beyond its pages", 2000000000, 12, {0, 10, 20, 30, 40}},
        {"the largest total and no pages", std::numeric_limits<int>::max(), 0, {0, 10, 20, 30}},
        // The same slice every time: the first that brings no page not seen before ends it.
        {"a service that ignores the offset", 50, 25, {0, 10}, true},
        {"a service that ignores the offset and counts far beyond its pages", 2000000000, 25, {0, 10}, true},
    };
    params.isFullData = true;
    for (const auto &row : rows) {
        // The fakes are shared by all rows, so requests, delays, stored pages and events are
        // emptied first; otherwise the lists compared below would hold those of earlier rows.
        SCOPED_TRACE(row.name);
        pages->requests.clear();
        pages->server.clear();
        delay.requested.clear();
        writing.pages->items.clear();
        received.clear();
        // The same pages go into the pulled tree below, since a download is written only into
        // pages the store already has.
        ScriptedServerPages::ServerStory onServer{.reportedTotal = row.reportedTotal, .ignoresOffset = row.ignoresOffset};
        for (int i = 0; i < row.available; ++i)
            onServer.pages.append(page(QStringLiteral("p%1").arg(i), QStringLiteral("T%1").arg(i),
                                       QStringLiteral("body %1").arg(i)));
        pages->server.insert(QStringLiteral("s1"), onServer);

        ASSERT_TRUE(start().success);
        // Delivered without answer(), which would let the pauses pass uncounted.
        sync->deliverPulled(pulled(5000, wholeTree({}, {story(QStringLiteral("s1"), QStringLiteral("Tale"))},
                                                   onServer.pages)));
        // Each further request is followed by a pause that leaves the event loop free.
        int pauses = 0;
        while (delay.pendingCount() > 0) {
            EXPECT_TRUE(emitted().endsWith(SyncStatus::pulling)) << "still working, yet the test runs";
            delay.advance(FirstSyncUseCase::pageRequestPause);
            ++pauses;
        }
        drain();

        QList<int> offsets;
        for (const auto &[storyId, offset] : pages->requests) {
            EXPECT_EQ(storyId, QStringLiteral("s1"));
            offsets.append(offset);
        }
        EXPECT_EQ(offsets, row.offsets);
        // Pauses lie between requests: offsets 0, 10 and 20 make two of them, and a single request
        // makes none.
        EXPECT_EQ(pauses, row.offsets.size() - 1);
        for (const auto &pause : delay.requested)
            EXPECT_EQ(pause, 100ms);
        // The story, the offset and the limit are the whole request; the other filters must stay
        // empty or the server could narrow the list.
        for (const auto &p : pages->requestParams) {
            EXPECT_EQ(p.limit, 10);
            EXPECT_TRUE(p.userId.isEmpty());
            EXPECT_TRUE(p.keyword.isEmpty());
            EXPECT_TRUE(p.parentId.isEmpty());
        }
        EXPECT_EQ(emitted().last(), SyncStatus::firstSyncFinished);
    }
}

// With full data the page's text comes with the download: merged there into a stored
// page with an edit not sent, which stays to be sent.
TEST_F(FirstSync, FullDataMergesADownloadedTextIntoAnUnsentEdit)
{
    putUnsentEdit();
    // The download carries the text and the tree below lists the same page without it, so "theirs"
    // can reach the page only through the download.
    pages->server.insert(QStringLiteral("s1"),
                         ScriptedServerPages::ServerStory{
                             .reportedTotal = 1,
                             .pages = {page(QStringLiteral("mine"), QStringLiteral("Page"), QStringLiteral("one\ntheirs"))}});
    params.isFullData = true;

    ASSERT_TRUE(start().success);
    answer(pulled(5000, wholeTree({}, {story(QStringLiteral("s1"), QStringLiteral("Tale"))},
                                  {page(QStringLiteral("mine"), QStringLiteral("Page"))})));

    const auto merged = writing.pages->stored(QStringLiteral("mine"));
    EXPECT_EQ(merged->content, QStringLiteral("one\nmine\ntheirs"));
    EXPECT_EQ(merged->syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(emitted().last(), SyncStatus::firstSyncFinished);
}

TEST_F(FirstSync, FullDataWritesEachDownloadedPageSyncedAndLive)
{
    params.isFullData = true;
    // On the server: a notebook with a story, and a story in the default notebook.
    const Notebook n1 = notebook(QStringLiteral("n1"), QStringLiteral("Book"));
    const Story s1 = story(QStringLiteral("s1"), QStringLiteral("In book"), SyncItemStatus::synced, QStringLiteral("n1"));
    const Story s0 = story(QStringLiteral("s0"), QStringLiteral("Loose"));
    const Page p1 = page(QStringLiteral("p1"), QStringLiteral("One"), {}, SyncItemStatus::synced, PageType::page,
                         QStringLiteral("s1"));
    const Page p0 = page(QStringLiteral("p0"), QStringLiteral("Zero"), {}, SyncItemStatus::synced, PageType::page,
                         QStringLiteral("s0"));
    // The scripted copy of p1 has blanks around its title and a status of -1. The checks below
    // expect the title trimmed and the status back at 0, whatever the server sent.
    pages->server.insert(QStringLiteral("s1"),
                         {.reportedTotal = 2,
                          .pages = {p1.copyWith([](Page &p) {
                                        p.title = QStringLiteral("  One, full  ");
                                        p.content = QStringLiteral("first body");
                                        p.status = -1;
                                    }),
                                    page(QStringLiteral("stranger"), QStringLiteral("Not stored"), QStringLiteral("?"))}});
    pages->server.insert(QStringLiteral("s0"),
                         {.reportedTotal = 1, .pages = {p0.copyWith([](Page &p) { p.content = QStringLiteral("zero body"); })}});

    start();
    answer(pulled(5000, wholeTree({n1}, {s1, s0}, {p1, p0})));

    EXPECT_EQ(pages->requests, (QList<QPair<QString, int>>{{QStringLiteral("s1"), 0}, {QStringLiteral("s0"), 0}}))
        << "the notebook's stories first, the default notebook's last";
    const auto one = writing.pages->stored(QStringLiteral("p1"));
    EXPECT_EQ(one->title, QStringLiteral("One, full"));
    EXPECT_EQ(one->content, QStringLiteral("first body"));
    EXPECT_EQ(one->status, 0);
    EXPECT_EQ(one->syncStatus, SyncItemStatus::synced);
    const auto zero = writing.pages->stored(QStringLiteral("p0"));
    EXPECT_EQ(zero->content, QStringLiteral("zero body"));
    EXPECT_EQ(zero->syncStatus, SyncItemStatus::synced);
    EXPECT_FALSE(writing.pages->stored(QStringLiteral("stranger"))) << "a page the store lacks is not written";
    // No recorded write names a snapshot interval, so a download does not ask for one as an edit
    // might.
    EXPECT_EQ(writing.pages->snapshotIntervals, (QList<std::optional<qint64>>{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::firstSyncFinished}));
}

TEST_F(FirstSync, AFirstAnswerOfTheWrongShapeMarksTheFirstLogAndKeepsWhatWasStored)
{
    const QJsonObject tree = wholeTree({notebook(QStringLiteral("n1"), QStringLiteral("Book"))}, {}, {});
    // A change set that lacks the one list the first synchronisation reads.
    QJsonObject noCreated = changeSet();
    noCreated.remove(QStringLiteral("created"));
    struct Row {
        const char *name;
        QJsonValue message;
        bool notebookStored;
    };
    // The last row differs in when it fails: the tree is stored before the schema version is found
    // to be no text, so n1 stays in the store although the run ends in an error.
    const Row rows[] = {
        {"not a map", QJsonArray(), false},
        {"no timestamp", QJsonObject{{QStringLiteral("changes"), tree}}, false},
        {"changes not a map", QJsonObject{{QStringLiteral("timestamp"), 1}, {QStringLiteral("changes"), 3}}, false},
        {"a kind without created",
         pulled(5000, QJsonObject{{QStringLiteral("stories"), noCreated}}), false},
        {"schema version that is no text",
         [&] {
             // Starts from a valid message and breaks a single field, so nothing else can be the
             // cause of the error.
             QJsonObject m = pulled(5000, tree);
             m.insert(QStringLiteral("schemaVersion"), 2);
             return m;
         }(),
         true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The notebook of an earlier row would make notebookStored look true, and received has to
        // hold the events of one run only.
        writing.notebooks->items.clear();
        profiles->saved.clear();
        received.clear();
        ASSERT_TRUE(start().success);
        answer(row.message);

        EXPECT_EQ(bool(writing.notebooks->stored(QStringLiteral("n1"))), row.notebookStored);
        const SyncLog first = firstLog();
        EXPECT_EQ(first.status, SyncStatus::error);
        EXPECT_EQ(first.message, std::optional<QString>(QStringLiteral("onPulled error")));
        // The one log is the marker in its error state. Without a current log no later pull can
        // continue from a tree that was not taken in completely.
        EXPECT_EQ(sync->logsOf(kUser).size(), 1) << "no current log is made";
        EXPECT_TRUE(profiles->saved.isEmpty());
        EXPECT_FALSE(sync->socket()->disposed) << "the socket stays open";
        ASSERT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::error}));
        ASSERT_TRUE(received.last().failure);
        // The announced failure carries the error that stopped the run, not just the status.
        EXPECT_TRUE(received.last().failure->error);
    }
}

TEST_F(FirstSync, StartFailuresAnswerTheirTextAndAnnounceError)
{
    // An empty user id is refused before the sync repository is touched, so there is neither a log
    // nor a status event.
    params.userId.clear();
    auto answer = start();
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.failure->message, QStringLiteral("用户校验失败"));
    EXPECT_TRUE(emitted().isEmpty());
    EXPECT_TRUE(sync->calls.isEmpty());

    params.userId = kUser;
    sync->failOn.insert(QStringLiteral("create"));
    answer = start();
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.failure->message, QStringLiteral("创建日志失败"));
    // Without a log the run stops before connecting, but from this step on a failure is announced
    // as a status as well.
    EXPECT_EQ(emitted(), QList<SyncStatus>{SyncStatus::error});
    EXPECT_FALSE(sync->wasCalled(QStringLiteral("connect")));

    sync->failOn.clear();
    // The connection attempt itself succeeds here and merely brings no socket, which must count as
    // a failure too.
    sync->connectWithoutSocket = true;
    answer = start();
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.failure->message, QStringLiteral("connect fail"));
    // received is not cleared in between, so this list holds the error of the failed log and that
    // of the failed connection.
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::error, SyncStatus::error}));
    EXPECT_TRUE(sync->pulls.isEmpty());
}

TEST_F(FirstSync, AFailedPullMarksTheFirstLogAndSocketTroubleIsAnnounced)
{
    sync->throwIn(QStringLiteral("pull"), HttpError(QStringLiteral("socket gone")));
    // start() still answers success although the pull throws: by then the failure is reported
    // through the marker log and the status event.
    ASSERT_TRUE(start().success);
    EXPECT_EQ(firstLog().status, SyncStatus::error);
    EXPECT_EQ(firstLog().message, std::optional<QString>(QStringLiteral("pull error")));
    ASSERT_EQ(emitted(), QList<SyncStatus>{SyncStatus::error});
    ASSERT_TRUE(received.last().failure);
    EXPECT_EQ(received.last().failure->type, ErrorType::common);

    sync->socket()->deliver(QStringLiteral("connect_timeout"));
    sync->socket()->deliver(QStringLiteral("connect_error"));
    // One error from the pull and one for each socket event. The socket events carry no failure,
    // as the next check shows, so listeners must not count on finding one with an error status.
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::error, SyncStatus::error, SyncStatus::error}));
    EXPECT_FALSE(received.last().failure);
}

} // namespace
