/*
 * Exercises SyncReposityImpl's connect, pull and push over a live socket to a test server. Each
 * test first connects, handing in callbacks for the answers, because pull and push travel on the
 * socket that connect opens. It then sends through the reposity and runs the event loop until the
 * server's log or a callback shows the outcome. Expectations are mostly read from that log, so
 * they cover what reached the service and not just what the client handed over.
 */
#include "core/utils/build_config.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/sync_client.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/remote/socket/sync_server_control.h"
#include "data/reposities/sync_reposity_impl.h"
#include "support/async.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

const QString kChannelUser = QStringLiteral("65f1a2b3c4d5e6f708192a3b");

// Taking the token by value puts a copy in the coroutine frame, so it does not depend on the
// lambda's capture or the caller's string staying alive.
QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

QCoro::Task<void> ignoreToken(QString)
{
    co_return;
}

class SyncReposityChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<ObjectStoreDataSource>(
            ObjectStore::open(dir.path(), QUuid::createUuid().toString(QUuid::Id128)));
        const QString token = control.token(kChannelUser);
        client = std::make_shared<SyncClient>(
            server.baseUrl(), [token] { return fixedToken(token); }, [](QString t) { return ignoreToken(t); });
        reposity = std::make_unique<SyncReposityImpl>(*store, client);
    }

    // Waits for exactly one push, then returns its "changes" field. The field is JSON kept as
    // text, which lets tests compare key order; parsing it into a QJsonObject would sort the keys
    // and lose that.
    QString pushedChanges()
    {
        // EXPECT is used because the ASSERT macros return without a value and so need a void
        // function.
        EXPECT_TRUE(waitUntil([&] { return control.events("push").size() == 1; }));
        return control.events("push").at(0)["data"]["changes"].toString();
    }

    // The order of the members matters: control is built from server, and destruction runs
    // backwards, so the reposity goes before the store it was given by reference, and the server
    // goes last.
    TestServer server;
    SyncServerControl control{server};
    QTemporaryDir dir;
    std::unique_ptr<ObjectStoreDataSource> store;
    std::shared_ptr<SyncClient> client;
    std::unique_ptr<SyncReposityImpl> reposity;
};

TEST_F(SyncReposityChannelTest, ConnectAnswersTheClientsSocketAndPullIsForwarded)
{
    QList<QJsonValue> pulled;
    const auto response =
        awaitTask(reposity->connect([&](const QJsonValue &m) { pulled.append(m); }, kChannelUser));
    ASSERT_TRUE(response.success);
    // The first test is for the optional, the second for the pointer inside it; both must hold
    // before the dereferences below.
    ASSERT_TRUE(response.data && *response.data);
    EXPECT_EQ(*response.data, client->socket());
    EXPECT_EQ((*response.data)->userId(), kChannelUser);

    awaitTask(reposity->pull(1715000000123LL, "1.0.0", kChannelUser));
    // An answer can come only after the request has arrived, so the log is read below without a
    // second wait.
    ASSERT_TRUE(waitUntil([&] { return pulled.size() == 1; }));
    // Comparing the whole object also catches an extra field. The time needs 64 bits:
    // 1715000000123 is far above the 32-bit limit.
    EXPECT_EQ(control.events("pull").at(0)["data"],
              QJsonObject({{"userId", kChannelUser}, {"lastPulledAt", 1715000000123LL}, {"schemaVersion", "1.0.0"}}));
}

TEST_F(SyncReposityChannelTest, PushWithoutChangesSendsThreeEmptyListsPerKind)
{
    awaitTask(reposity->connect([](const QJsonValue &) {}, kChannelUser, [](const QJsonValue &) {}));
    awaitTask(reposity->push(42, {}, {}, {}, kChannelUser));
    // Compared as raw text: the kinds must come in this order, and each list must be present even
    // when it is empty.
    EXPECT_EQ(pushedChanges(), QStringLiteral(R"({"notebooks":{"created":[],"updated":[],"deleted":[]},)"
                                              R"("stories":{"created":[],"updated":[],"deleted":[]},)"
                                              R"("pages":{"created":[],"updated":[],"deleted":[]}})"));
    EXPECT_EQ(control.events("push").at(0)["data"]["lastPulledAt"], 42);
}

TEST_F(SyncReposityChannelTest, PushOrdersTheDocumentNotebooksStoriesPagesWithEachItemAsItsModelJson)
{
    QList<QJsonValue> pushed;
    awaitTask(reposity->connect([](const QJsonValue &) {}, kChannelUser, [&](const QJsonValue &m) { pushed.append(m); }));

    const User author{.id = kChannelUser};
    // Microseconds, an emoji and, further down, Chinese text and a line break make the comparison
    // sensitive to lost precision, encoding and escaping.
    const Notebook notebook{.author = author, .title = "Notes", .id = "64b000000000000000000001",
                            .created = DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456),
                            .emojiIcon = QString::fromUtf8("📓"), .syncStatus = SyncItemStatus::created};
    const Story story{.title = "故事", .order = 2, .id = "64b000000000000000000002", .author = author,
                      .notebook = Notebook{.id = notebook.id}, .syncStatus = SyncItemStatus::updated};
    const Page group{.title = "Part", .order = 0, .type = PageType::group, .id = "64b000000000000000000003",
                     .story = Story{.id = story.id}, .syncStatus = SyncItemStatus::updated};
    Page page{.title = "Chapter", .id = "64b000000000000000000004", .content = "第一章\n**bold**",
              .syncStatus = SyncItemStatus::created};
    // The parent is a page carrying only an id, held in a Box because a Page cannot directly
    // contain another Page.
    page.parent = Box<Page>(Page{.id = group.id});
    page.story = Story{.id = story.id};

    // Arguments come notebooks, pages, stories.
    awaitTask(reposity->push(1715000000999LL,
                             SyncChange<Notebook>{.created = {notebook}, .deleted = {"64b0000000000000000000aa"}},
                             SyncChange<Page>{.updated = {group}, .created = {page}},
                             SyncChange<Story>{.updated = {story}}, kChannelUser));

    const auto json = [](const auto &toJson, const auto &item) { return QString::fromUtf8(toJson(item).toJson()); };
    // The placeholders follow the document and not the argument order: %3 is the created page and
    // %4 the updated group. Passing all four to one arg call replaces them in a single pass, so a
    // "%1" inside an item's JSON would not be expanded.
    const QString expected =
        QStringLiteral(R"({"notebooks":{"created":[%1],"updated":[],"deleted":["64b0000000000000000000aa"]},)"
                       R"("stories":{"created":[],"updated":[%2],"deleted":[]},)"
                       R"("pages":{"created":[%3],"updated":[%4],"deleted":[]}})")
            .arg(json(NotebookModel::toJson, notebook), json(StoryModel::toJson, story),
                 json(PageModel::toJson, page), json(PageModel::toJson, group));
    EXPECT_EQ(pushedChanges(), expected);

    // The service takes the document as it is and acknowledges each item.
    ASSERT_TRUE(waitUntil([&] { return pushed.size() == 1; }));
    const QJsonObject answer = pushed.at(0).toObject();
    EXPECT_EQ(answer["changesApplied"], true);
    EXPECT_EQ(answer["changes"]["pages"]["created"].toArray().at(0)["content"], page.content);
    EXPECT_EQ(answer["changes"]["stories"]["updated"].toArray().at(0)["title"], story.title);
    EXPECT_EQ(answer["changes"]["notebooks"]["deleted"].toArray(), QJsonArray{"64b0000000000000000000aa"});
}

TEST_F(SyncReposityChannelTest, PushAndPullOfAnotherUserAreDropped)
{
    awaitTask(reposity->connect([](const QJsonValue &) {}, kChannelUser, [](const QJsonValue &) {}));
    // Without a live connection the log would stay empty for the wrong reason, so the test waits
    // for it before sending.
    ASSERT_TRUE(waitUntil([&] { return client->socket()->isConnected(); }));
    // The change holds one deletion, so the push cannot be dropped merely for being empty; only
    // the user id differs from the connected one.
    awaitTask(reposity->push(1, SyncChange<Notebook>{.deleted = {"x"}}, {}, {}, "0123456789abcdef01234567"));
    awaitTask(reposity->pull(1, "1.0.0", "0123456789abcdef01234567"));
    runFor(300);
    // Asking without an event name covers push and pull in one check.
    EXPECT_TRUE(control.events().isEmpty());
}

} // namespace
