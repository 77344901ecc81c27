// The page repository's server calls against the local test service: fetching one page,
// uploading a stored page's text, and reading a story's pages slice by slice.
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/local/temp_store.h"
#include "data/remote/clients/rest_fixture.h"
#include "core/utils/object_id.h"
#include "data/reposities/page_reposity_impl.h"
#include "fakes/fake_file_dialogs.h"

namespace {

using resttest::LoggedRequest;
using resttest::RestFixture;

// The repository works on a temporary store and on the page client of the base fixture. A test can
// thus check both sides: the service through control and the request log, and the local rows
// through source or temp.store.
class PageReposityServerTest : public RestFixture {
protected:
    void SetUp() override
    {
        // The base is set up first, because the api used below comes from it.
        RestFixture::SetUp();
        source = std::make_unique<ObjectStoreDataSource>(temp.store);
        pages = std::make_unique<PageReposityImpl>(*source, api->page, std::make_shared<FakeFileDialogs>());
        user = seedUser();
    }
    void TearDown() override
    {
        // The repository was built on *source, so it is released before it, and both go before the
        // base is torn down.
        pages.reset();
        source.reset();
        RestFixture::TearDown();
    }

    // Pages of one story as the service keeps them, with their order.
    QJsonArray servicePages(const QString &storyId, int count)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(QJsonObject{{QStringLiteral("_id"), ObjectId::generate()},
                                    {QStringLiteral("title"), QStringLiteral("Chapter %1").arg(i)},
                                    {QStringLiteral("content"), QStringLiteral("text %1").arg(i)},
                                    {QStringLiteral("order"), i},
                                    {QStringLiteral("story"), QJsonObject{{QStringLiteral("_id"), storyId}}},
                                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), user.id}}}});
        }
        // A further call adds to the service's pages and does not replace them; the slice test
        // relies on this when it seeds a second story. The ids are made here, so callers take them
        // from the returned list.
        control("POST", QStringLiteral("/data/") + user.id, QJsonObject{{QStringLiteral("pages"), list}});
        return list;
    }

    // Declared before source and pages, so it is destroyed after them and its store outlives
    // everything that works on it.
    TempStore temp;
    std::unique_ptr<ObjectStoreDataSource> source;
    std::unique_ptr<PageReposityImpl> pages;
    SeededUser user;
};

TEST_F(PageReposityServerTest, FetchReadsTheServicePageAndStoresNothing)
{
    const QString storyId = ObjectId::generate();
    const QJsonArray seeded = servicePages(storyId, 1);
    const QString id = seeded.first().toObject().value(QStringLiteral("_id")).toString();

    const DataResponse<Page> fetched = awaitTask(pages->fetchPage(id));
    ASSERT_TRUE(fetched.success);
    ASSERT_TRUE(fetched.data);
    EXPECT_EQ(fetched.data->id, id);
    EXPECT_EQ(fetched.data->content, QStringLiteral("text 0"));
    // Fetching leaves the local store alone, so a caller that wants to keep the page has to store
    // it.
    EXPECT_FALSE(source->pages().getById(id));

    // A page the service does not have is a refusal with the service's message.
    const DataResponse<Page> missing = awaitTask(pages->fetchPage(ObjectId::generate()));
    EXPECT_FALSE(missing.success);
    // An answered refusal comes back as a failure, whereas a service that cannot be reached makes
    // fetchPage throw. The ASSERT protects the message read below.
    ASSERT_TRUE(missing.failure);
    EXPECT_EQ(missing.failure->message, QStringLiteral("page not found"));
}

TEST_F(PageReposityServerTest, SyncLocalSendsOnlyTheStoredTextAndAnswersTheStoredPage)
{
    const QString storyId = ObjectId::generate();
    const QString id = servicePages(storyId, 1).first().toObject().value(QStringLiteral("_id")).toString();
    // The local copy shares the id of the service's page but differs in title, text and order, so
    // each check can tell which side a value came from.
    Page local = storedPage(id, storyId);
    local.title = QStringLiteral("本地标题");
    local.content = QStringLiteral("typed offline\nsecond line");
    local.order = 7;
    temp.store->writeTxn([&] { temp.store->pages().put(local); });
    // The log starts afresh, so the request read below can only come from syncLocal.
    clearLog();

    const DataResponse<Page> answer = awaitTask(pages->syncLocal(id));
    EXPECT_TRUE(answer.success);
    ASSERT_TRUE(answer.data);
    // The answer is the locally stored page with its order 7, although the request did not carry
    // that order.
    EXPECT_EQ(answer.data->order, 7);

    const LoggedRequest sent = lastRequest();
    EXPECT_EQ(sent.method, QStringLiteral("POST"));
    EXPECT_EQ(sent.path, QStringLiteral("/pages/") + id + QStringLiteral("/local"));
    const QJsonObject body = sent.body.toObject();
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), local.title);
    EXPECT_EQ(body.value(QStringLiteral("content")).toString(), local.content);
    // The local order 7 must not reach the service, so the body holds -1. The id is empty in the
    // body as well, because it travels in the path.
    EXPECT_EQ(body.value(QStringLiteral("order")).toInt(), -1);
    EXPECT_EQ(body.value(QStringLiteral("_id")).toString(), QString());

    const QJsonArray servicePagesNow = control("GET", QStringLiteral("/data/") + user.id).toObject().value(QStringLiteral("pages")).toArray();
    // There is still exactly one page, so the upload changed the existing one and did not add a
    // second.
    ASSERT_EQ(servicePagesNow.size(), 1);
    EXPECT_EQ(servicePagesNow.first().toObject().value(QStringLiteral("content")).toString(), local.content);
}

TEST_F(PageReposityServerTest, AStorysPagesComeSliceBySliceWithTheirTotal)
{
    const QString storyId = ObjectId::generate();
    servicePages(storyId, 23);
    servicePages(ObjectId::generate(), 4); // another story's pages stay out

    QStringList titles;
    // The offsets 0, 10 and 20 give 10, 10 and 3 pages, and the short slice ends the loop. A count
    // divisible by ten would take one more, empty slice. A failed call leaves the test through the
    // ASSERT, so the loop cannot run forever.
    for (int offset = 0;; offset += 10) {
        PageListParams params;
        params.storyId = storyId;
        params.offset = offset;
        params.limit = 10;
        const DataResponse<DataListResult<Page>> slice = awaitTask(pages->getListByStorySync(params));
        ASSERT_TRUE(slice.success);
        EXPECT_EQ(slice.data->total, 23);
        for (const Page &p : slice.data->items)
            titles.append(p.title);
        if (slice.data->items.size() < 10)
            break;
    }
    ASSERT_EQ(titles.size(), 23);
    // The first and last title show that the order holds across the slices.
    EXPECT_EQ(titles.first(), QStringLiteral("Chapter 0"));
    EXPECT_EQ(titles.last(), QStringLiteral("Chapter 22"));

    // A broken answer is an empty, successful slice.
    script(QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QStringLiteral("<html>")}});
    PageListParams params;
    params.storyId = storyId;
    params.limit = 10;
    const DataResponse<DataListResult<Page>> broken = awaitTask(pages->getListByStorySync(params));
    // The body is not JSON, yet the call reports success, so a total of 0 is no proof that the
    // story has no pages.
    EXPECT_TRUE(broken.success);
    EXPECT_TRUE(broken.data->items.isEmpty());
    EXPECT_EQ(broken.data->total, 0);
}

} // namespace
