/*
 * Tests the create, update, delete and get use cases that serve notebooks, stories and pages
 * alike. Each call names a WritingItemType, and that type decides which of the three repositories
 * is used; for create and update the item handed over must be of the same kind. The use cases of
 * the fixture share one set of fake repositories, which the tests fill first and then read back,
 * either as stored items or as counts of calls. Refusals and unknown ids come back in the
 * response, while mismatched items and store errors are thrown.
 */
#include "core/utils/errors.h"
#include "core/utils/object_id.h"
#include "domain/usecases/writing/create_writing_item_usecase.h"
#include "domain/usecases/writing/delete_writing_item_usecase.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kItemUser = QStringLiteral("u1");

class WritingItemUseCases : public PlatformFixture {
protected:
    // Which fake holds how many items and was called for an operation.
    struct Counts {
        qsizetype notebooks, stories, pages;
    };
    // Asks all three fakes how often `op` was called, so a test can see both that the right
    // repository was used and that the other two were left alone.
    Counts calls(const QString &op) const
    {
        return {repos.notebooks->callCount(op), repos.stories->callCount(op), repos.pages->callCount(op)};
    }

    FakeWritingReposities repos;
    CreateWritingItemUseCase create{repos.notebooks, repos.stories, repos.pages};
    UpdateWritingItemUseCase update{repos.notebooks, repos.stories, repos.pages};
    DeleteWritingItemUseCase remove{repos.notebooks, repos.stories, repos.pages};
    GetWritingItemUseCase get{repos.notebooks, repos.stories, repos.pages};
};

TEST_F(WritingItemUseCases, CreateStoresTheItemInTheRepositoryOfItsType)
{
    // `expected` gives the number of create calls per repository; each row has a single 1, in the
    // place of its own type.
    struct Case {
        WritingItemType type;
        WritingItem item;
        Counts expected;
    };
    const Case cases[] = {
        {WritingItemType::notebook, Notebook{.author = User{.id = kItemUser}, .title = QStringLiteral(" Drafts ")},
         {1, 0, 0}},
        {WritingItemType::story, Story{.title = QStringLiteral("Chapter"), .author = User{.id = kItemUser}}, {0, 1, 0}},
        {WritingItemType::page, Page{.title = QStringLiteral("Scene"), .author = User{.id = kItemUser}}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(enumText(c.type).toStdString());
        // New fakes for each row keep the counts separate. Without them the story row would see
        // {1, 1, 0} instead of {0, 1, 0}.
        repos = FakeWritingReposities();
        CreateWritingItemUseCase useCase{repos.notebooks, repos.stories, repos.pages};

        const auto response = awaitTask(useCase.call({.type = c.type, .item = c.item}));

        ASSERT_TRUE(response.success);
        ASSERT_TRUE(response.data.has_value());
        // WritingItem is a variant, and equal indexes mean that the answer holds the same kind of
        // item as the one handed in.
        EXPECT_EQ(response.data->index(), c.item.index());
        // The items above have no id, so a valid one here must have been assigned during creation.
        // The generic lambda works because all three kinds have an `id`.
        const QString id = std::visit([](const auto &stored) { return stored.id; }, *response.data);
        EXPECT_TRUE(ObjectId::isValid(id)) << id.toStdString();
        const Counts made = calls(QStringLiteral("create"));
        EXPECT_EQ(made.notebooks, c.expected.notebooks);
        EXPECT_EQ(made.stories, c.expected.stories);
        EXPECT_EQ(made.pages, c.expected.pages);
    }
}

TEST_F(WritingItemUseCases, CreateRefusesAnItemOfAnotherKindAndStoresNothing)
{
    // Three rows pair a type with an item of another kind; the last leaves the item out, which is
    // refused in the same way.
    const WritingItemParams cases[] = {
        {.type = WritingItemType::notebook, .item = Page{.title = QStringLiteral("p")}},
        {.type = WritingItemType::story, .item = Notebook{.title = QStringLiteral("n")}},
        {.type = WritingItemType::page, .item = Story{.title = QStringLiteral("s")}},
        {.type = WritingItemType::page},
    };
    for (const auto &params : cases) {
        // A mismatch is a caller's mistake and is thrown rather than answered as a failure. It has
        // to be noticed before a repository is touched, as the empty stores and the empty page
        // call list below confirm.
        EXPECT_THROW(awaitTask(create.call(params)), std::invalid_argument);
        EXPECT_THROW(awaitTask(update.call(params)), std::invalid_argument);
    }
    EXPECT_TRUE(repos.notebooks->items.isEmpty());
    EXPECT_TRUE(repos.stories->items.isEmpty());
    EXPECT_TRUE(repos.pages->items.isEmpty());
    EXPECT_TRUE(repos.pages->calls.isEmpty());
}

TEST_F(WritingItemUseCases, UpdateHandsAPageItsSnapshotIntervalAndTheOthersNone)
{
    repos.notebooks->items = {
        Notebook{.author = User{.id = kItemUser}, .title = QStringLiteral("N"), .id = QStringLiteral("n1")}};
    repos.stories->items = {Story{.title = QStringLiteral("S"), .id = QStringLiteral("s1")}};
    repos.pages->items = {Page{.title = QStringLiteral("P"), .id = QStringLiteral("p1"),
                               .syncStatus = SyncItemStatus::synced}};

    const Notebook notebook{.title = QStringLiteral("Renamed"), .id = QStringLiteral("n1"),
                            .syncStatus = SyncItemStatus::updated};
    // The blanks around the title are deliberate: the stored title must read "Retitled".
    const Story story{.title = QStringLiteral(" Retitled "), .id = QStringLiteral("s1"),
                      .syncStatus = SyncItemStatus::updated};
    const Page page{.title = QStringLiteral("P"), .id = QStringLiteral("p1"), .content = QStringLiteral("text"),
                    .syncStatus = SyncItemStatus::updated};

    EXPECT_TRUE(awaitTask(update.call({.type = WritingItemType::notebook, .item = notebook})).success);
    EXPECT_TRUE(awaitTask(update.call({.type = WritingItemType::story, .item = story})).success);
    // The same page is saved twice, first with an interval and then without. The fake must have
    // recorded 5000 and then nullopt, which shows that the use case passes the value through and
    // adds no default of its own.
    EXPECT_TRUE(
        awaitTask(update.call({.type = WritingItemType::page, .item = page, .snapshotInterval = 5000})).success);
    EXPECT_TRUE(awaitTask(update.call({.type = WritingItemType::page, .item = page})).success);

    EXPECT_EQ(repos.notebooks->stored(QStringLiteral("n1"))->title, QStringLiteral("Renamed"));
    EXPECT_EQ(repos.stories->stored(QStringLiteral("s1"))->title, QStringLiteral("Retitled"));
    const auto storedPage = repos.pages->stored(QStringLiteral("p1"));
    EXPECT_EQ(storedPage->content, QStringLiteral("text"));
    EXPECT_EQ(storedPage->syncStatus, SyncItemStatus::updated);
    // Absent means the repository's own 60000 ms.
    EXPECT_EQ(repos.pages->snapshotIntervals, (QList<std::optional<qint64>>{5000, std::nullopt}));

    // A page that is not stored is the repository's answer, not an error.
    const Page unknown{.id = QStringLiteral("missing")};
    EXPECT_FALSE(awaitTask(update.call({.type = WritingItemType::page, .item = unknown})).success);
}

TEST_F(WritingItemUseCases, DeleteGoesToTheRepositoryOfItsTypeWithTheSoftDeleteFlag)
{
    // Puts back a small tree: page p1 in story s1, which is in notebook n1. The links matter,
    // since deleting for good is expected to follow them downwards.
    auto fill = [this] {
        repos.notebooks->items = {Notebook{.title = QStringLiteral("N"), .id = QStringLiteral("n1")}};
        repos.stories->items = {Story{.title = QStringLiteral("S"), .id = QStringLiteral("s1"),
                                      .notebook = Notebook{.id = QStringLiteral("n1")}}};
        repos.pages->items = {Page{.title = QStringLiteral("P"), .id = QStringLiteral("p1"),
                                   .story = Story{.id = QStringLiteral("s1")}}};
    };
    struct Case {
        const char *name;
        WritingItemParams params;
        bool success;
        // What is left: the status of each record, -2 when it is gone.
        int notebook, story, page;
    };
    // Works with each of the three repositories. -2 can stand for "gone" because the records here
    // only have the status 0 (in use) or -1 (in the recycle bin).
    auto statusOf = [](const auto &repo, const char *id) {
        const auto item = repo->stored(QString::fromLatin1(id));
        return item ? item->status : -2;
    };
    // The first row does not set isSoftDelete and ends at -1, so the recycle bin is the default.
    // With the flag off, the story takes its page along (0, -2, -2) and the notebook takes both
    // (-2, -2, -2). Note that a page without an id succeeds and changes nothing, while an unknown
    // story is a failure.
    const Case cases[] = {
        {"page into the recycle bin", {.type = WritingItemType::page, .id = QStringLiteral("p1")}, true, 0, 0, -1},
        {"story for good, with its pages",
         {.type = WritingItemType::story, .id = QStringLiteral("s1"), .isSoftDelete = false}, true, 0, -2, -2},
        {"notebook for good, with everything in it",
         {.type = WritingItemType::notebook, .id = QStringLiteral("n1"), .isSoftDelete = false}, true, -2, -2, -2},
        {"page without an id finds nothing", {.type = WritingItemType::page}, true, 0, 0, 0},
        {"unknown story", {.type = WritingItemType::story, .id = QStringLiteral("nope")}, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows may have removed records, so the tree is rebuilt before each deletion.
        fill();
        const auto response = awaitTask(remove.call(c.params));
        EXPECT_EQ(response.success, c.success);
        EXPECT_EQ(statusOf(repos.notebooks, "n1"), c.notebook);
        EXPECT_EQ(statusOf(repos.stories, "s1"), c.story);
        EXPECT_EQ(statusOf(repos.pages, "p1"), c.page);
    }
    // Only the two rows of type page call the page repository's delete_, including the one without
    // an id. Pages that go with their story or notebook are removed without a further call to it.
    EXPECT_EQ(repos.pages->calls.count(QStringLiteral("delete_")), 2);
}

TEST_F(WritingItemUseCases, GetReadsFromTheRepositoryOfItsTypeAndAnswersNoDataForAnUnknownId)
{
    // All three records share the id "x", so only the type can lead to the right one.
    repos.notebooks->items = {Notebook{.title = QStringLiteral("N"), .id = QStringLiteral("x")}};
    repos.stories->items = {Story{.title = QStringLiteral("S"), .id = QStringLiteral("x")}};
    repos.pages->items = {Page{.title = QStringLiteral("P"), .id = QStringLiteral("x")}};

    const auto notebook = awaitTask(get.call({.type = WritingItemType::notebook, .id = QStringLiteral("x")}));
    const auto story = awaitTask(get.call({.type = WritingItemType::story, .id = QStringLiteral("x")}));
    const auto page = awaitTask(get.call({.type = WritingItemType::page, .id = QStringLiteral("x")}));
    // std::get throws if the variant holds another kind, so these lines check the kind as well as
    // the title.
    EXPECT_EQ(std::get<Notebook>(*notebook.data).title, QStringLiteral("N"));
    EXPECT_EQ(std::get<Story>(*story.data).title, QStringLiteral("S"));
    EXPECT_EQ(std::get<Page>(*page.data).title, QStringLiteral("P"));

    for (const auto type : {WritingItemType::notebook, WritingItemType::story, WritingItemType::page}) {
        // No id is given, and none of the stored records has an empty one. An item that is not
        // found counts as success without data, so callers must look at `data` before using it.
        const auto missing = awaitTask(get.call({.type = type}));
        EXPECT_TRUE(missing.success);
        EXPECT_FALSE(missing.data.has_value());
    }
}

TEST_F(WritingItemUseCases, StoreErrorsReachTheCaller)
{
    // Each repository fails in a different operation, so three calls cover three use cases and all
    // three types. The ids need not exist, because the fake throws as soon as the operation is
    // reached.
    repos.pages->throwIn(QStringLiteral("get"), StoreError(QStringLiteral("disk full")));
    repos.stories->throwIn(QStringLiteral("delete_"), StoreError(QStringLiteral("disk full")));
    repos.notebooks->throwIn(QStringLiteral("create"), StoreError(QStringLiteral("disk full")));
    EXPECT_THROW(awaitTask(get.call({.type = WritingItemType::page, .id = QStringLiteral("p")})), StoreError);
    EXPECT_THROW(awaitTask(remove.call({.type = WritingItemType::story, .id = QStringLiteral("s")})), StoreError);
    EXPECT_THROW(awaitTask(create.call({.type = WritingItemType::notebook, .item = Notebook()})), StoreError);
}

} // namespace
