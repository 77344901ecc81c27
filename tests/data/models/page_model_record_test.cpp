/*
 * Pins how a Page is turned into a StoredRow and back. serialize puts one value at each property
 * position and keeps only the ids of linked records; deserialize rebuilds the page with
 * placeholders around those ids, and deserializeProp reads a single position without building
 * them. An absent value is a std::monostate in the row. The tests use fixed positions, so they
 * must change together with the order of properties in the record. getId, which derives the key
 * from the id, is checked last.
 */
#include "core/utils/errors.h"
#include "data/models/page_model.h"
#include "data/models/page_model_record.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"

#include <gtest/gtest.h>

namespace {

// Positions of the "Page" properties used below.
constexpr int authorAt = 0, childrenAt = 1, createdAt = 4, orderAt = 8, parentAt = 10, storyAt = 17,
              syncStatusAt = 18, typeAt = 20;

// Builds a page with its links set. The linked records carry titles and a name on purpose, so that
// the round trip can show that these are dropped.
Page fullPage()
{
    User author;
    author.id = QStringLiteral("a00000000000000000000001");
    author.username = QStringLiteral("writer");
    Story story;
    story.id = QStringLiteral("s00000000000000000000001");
    story.title = QStringLiteral("A story");
    Page parent;
    parent.id = QStringLiteral("p00000000000000000000000");
    parent.title = QStringLiteral("Group");
    Page first, second;
    // The first child has the higher id, ending in 2, so a list sorted by id would be noticed.
    first.id = QStringLiteral("c00000000000000000000002");
    first.title = QStringLiteral("kept out of the record");
    second.id = QStringLiteral("c00000000000000000000001");

    Page p;
    p.id = QStringLiteral("p00000000000000000000001");
    p.title = QStringLiteral("标题 with 😀");
    p.status = -1;
    p.pageView = 12;
    p.shareStatus = 1;
    p.sharePassword = QStringLiteral("secret");
    p.order = 3;
    p.children = QList<Page>{first, second};
    p.isPublished = true;
    p.type = PageType::group;
    p.cover = QStringLiteral("https://img/c.png");
    p.parent = parent;
    p.author = author;
    p.story = story;
    p.content = QStringLiteral("line one\nline two");
    // One date is UTC and the next is local, both with microseconds, to show what happens to the
    // zone and to the precision.
    p.created = DateTime::utc(2024, 5, 6, 14, 3, 2, 123, 456);
    p.updated = DateTime::local(2024, 5, 7, 8, 0, 0, 0, 1);
    p.publishContent = QStringLiteral("published text");
    p.publishTitle = QStringLiteral("published title");
    p.published = DateTime::local(2024, 5, 8);
    p.description = QStringLiteral("about");
    p.syncStatus = SyncItemStatus::synced;
    return p;
}

TEST(PageModelRecord, RoundTripKeepsEveryPropertyAndReadsReferencesAsPlaceholders)
{
    const Page page = fullPage();
    const Page read = PageModel::deserialize(PageModel::serialize(page));

    // Starts from the original and changes only what a row cannot carry: the linked records shrink
    // to their ids, and the UTC date becomes local.
    Page expected = page;
    expected.author = UserModel::placeholder(page.author->id);
    expected.story = StoryModel::placeholder(page.story->id);
    expected.parent = PageModel::placeholder(page.parent->id);
    expected.children = QList<Page>{PageModel::placeholder(QStringLiteral("c00000000000000000000002")),
                                    PageModel::placeholder(QStringLiteral("c00000000000000000000001"))};
    // Dates come back in local time, to the microsecond.
    expected.created = page.created->toLocal();
    EXPECT_EQ(read, expected) << read.toString().toStdString();
    EXPECT_FALSE(read.created->isUtc());
    // The zone changes but the moment does not: both count the same microseconds since the epoch.
    EXPECT_EQ(read.created->microsecondsSinceEpoch(), page.created->microsecondsSinceEpoch());
}

TEST(PageModelRecord, AbsentReferencesAreWrittenAbsentAndStoredAsEmptyIdsOnTheWayBack)
{
    Page page;
    page.id = QStringLiteral("p00000000000000000000001");
    const StoredRow first = PageModel::serialize(page);
    // A link that is not set is stored as monostate, not as an empty id.
    for (int at : {authorAt, parentAt, storyAt})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(first[at])) << at;
    // Children are the exception: a missing list is stored as an empty one, so the two cannot be
    // told apart in the row.
    EXPECT_EQ(std::get<QStringList>(first[childrenAt]), QStringList());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(first[createdAt]));

    const Page read = PageModel::deserialize(first);
    // After reading, the links are set even though the row had none. Code that looks for a
    // top-level page must therefore test the id for being empty, not only the optional.
    ASSERT_TRUE(read.author && read.parent && read.story && read.children);
    EXPECT_EQ(read.author->id, QString());
    EXPECT_EQ(read.parent->id, QString());
    EXPECT_EQ(read.story->id, QString());
    EXPECT_TRUE(read.children->isEmpty());
    EXPECT_FALSE(read.created || read.updated || read.published);

    // Read and put back unchanged: "" for each reference and an empty list of children.
    const StoredRow second = PageModel::serialize(read);
    // Reading and writing is not neutral for such a row: monostate has become an empty string, so
    // the two rows differ although nobody edited the page.
    for (int at : {authorAt, parentAt, storyAt})
        EXPECT_EQ(std::get<QString>(second[at]), QString()) << at;
    EXPECT_EQ(std::get<QStringList>(second[childrenAt]), QStringList());
}

TEST(PageModelRecord, ARowWithEveryPropertyAbsentReadsTheDefaults)
{
    // The row holds 22 default-constructed values, which are monostate, so each property has to
    // fall back by itself.
    const Page read = PageModel::deserialize(StoredRow(22));
    Page expected;
    expected.author = UserModel::placeholder(QString());
    expected.parent = PageModel::placeholder(QString());
    expected.story = StoryModel::placeholder(QString());
    expected.children = QList<Page>();
    EXPECT_EQ(read, expected) << read.toString().toStdString();
    EXPECT_EQ(read.order, -1);
    EXPECT_EQ(read.type, PageType::page);
    EXPECT_FALSE(read.isPublished);
}

TEST(PageModelRecord, StoredPositionsReadAsEnumerationMembers)
{
    struct Case {
        qint64 stored;
        SyncItemStatus syncStatus;
        PageType type;
    };
    // One number is stored for both enumerations, which differ in length: 4 is onDemand for the
    // sync status but past the end for the type, which falls back to page. Unknown and negative
    // numbers give the first member.
    const Case cases[] = {
        {0, SyncItemStatus::created, PageType::page},
        {1, SyncItemStatus::updated, PageType::group},
        {2, SyncItemStatus::deleted, PageType::externalLink},
        {3, SyncItemStatus::synced, PageType::draft},
        {4, SyncItemStatus::onDemand, PageType::page},
        {7, SyncItemStatus::created, PageType::page},
        {9, SyncItemStatus::created, PageType::page},
        {-1, SyncItemStatus::created, PageType::page},
    };
    for (const Case &c : cases) {
        StoredRow row(22);
        row[syncStatusAt] = c.stored;
        row[typeAt] = c.stored;
        const Page read = PageModel::deserialize(row);
        EXPECT_EQ(read.syncStatus, c.syncStatus) << c.stored;
        EXPECT_EQ(read.type, c.type) << c.stored;
        // The single read applies the same fallback and returns the corrected position: for a
        // stored 7 it gives 0, not 7.
        EXPECT_EQ(std::get<qint64>(PageModel::deserializeProp(row, syncStatusAt)), enumPosition(c.syncStatus))
            << c.stored;
    }
}

TEST(PageModelRecord, SinglePropertyReadGivesStoredIdsWithoutPlaceholders)
{
    StoredRow row(22);
    // Here an absent parent stays absent, while deserialize would give a placeholder with an empty
    // id.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageModel::deserializeProp(row, parentAt)));
    // Children and order still get their defaults, an empty list and -1.
    EXPECT_EQ(std::get<QStringList>(PageModel::deserializeProp(row, childrenAt)), QStringList());
    EXPECT_EQ(std::get<qint64>(PageModel::deserializeProp(row, orderAt)), -1);

    row[parentAt] = QStringLiteral("p00000000000000000000009");
    // The ids are deliberately unsorted, as the stored order has to be kept.
    row[childrenAt] = QStringList{QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(std::get<QString>(PageModel::deserializeProp(row, parentAt)), QStringLiteral("p00000000000000000000009"));
    EXPECT_EQ(std::get<QStringList>(PageModel::deserializeProp(row, childrenAt)),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(PageModel::deserialize(row).parent->id, QStringLiteral("p00000000000000000000009"));

    // Positions outside the row, negative ones included, must end in a StoreError. The try block
    // is used instead of EXPECT_THROW so that the message can be compared too.
    for (int position : {27, -1, 100}) {
        try {
            PageModel::deserializeProp(row, position);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "position " << position << " was read";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unknown property with id %1").arg(position));
        }
    }
}

TEST(PageModelRecord, KeyIsTheHashOfTheCurrentId)
{
    Page page;
    page.id = QStringLiteral("a");
    // The exact number is pinned because a change in the hash would give the same id a different
    // key.
    EXPECT_EQ(PageModel::getId(page), 590647783936702426LL);
    // The key follows the id at the time of the call, and an empty id is hashed like any other
    // instead of being refused.
    page.id.clear();
    EXPECT_EQ(PageModel::getId(page), 3750763034362895579LL);
}

} // namespace
