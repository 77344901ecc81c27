/*
 * Pins the JSON form of a Page, including its links to other pages, an author and a story. Reading
 * takes text through parse and PageModel::fromJson; a link may be a bare id, which becomes a
 * placeholder record, or an object, which is read as a whole record. Writing goes through toJson,
 * which puts links out as objects, and reparse brings the text back for round trips. The sync
 * status is neither read nor written. Malformed dates, numbers or links end in a FormatError, also
 * when they sit deep inside a linked record.
 */
#include "data/models/json_utility.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

// The exact order in which toJson writes its keys; syncStatus is left out on purpose, as it is not
// part of the JSON.
const QStringList pageKeys{"_id",     "title",   "status",         "pageView",     "shareStatus", "sharePassword",
                           "order",   "isPublished", "type",       "cover",        "content",     "created",
                           "updated", "publishContent", "publishTitle", "published", "description", "parent",
                           "author",  "story",   "children"};

TEST(PageJson, EmptyObjectGivesTheDefaultPage)
{
    const Page page = PageModel::fromJson(parse("{}"));
    EXPECT_EQ(page, Page());
    // An absent order is -1, which keeps it apart from a real position 0.
    EXPECT_EQ(page.order, -1);
    EXPECT_EQ(page.type, PageType::page);
    EXPECT_EQ(page.syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(page.parent || page.author || page.story || page.children || page.created || page.updated ||
                 page.published);
    EXPECT_EQ(PageModel::placeholder(QStringLiteral("p1")), Page{.id = QStringLiteral("p1")});
}

TEST(PageJson, ReadsAFullPageFromAnEnvelope)
{
    // The dates cover three forms: Z for UTC, no zone for local time, and an offset. The children
    // mix a bare id with a full object, since both may occur in one list.
    const Page page = PageModel::fromJson(parse(R"({"success": true, "message": "", "data": {
        "_id": "p1", "title": "Chapter", "status": -1, "pageView": 3, "shareStatus": 1, "sharePassword": "pw",
        "order": 2, "isPublished": true, "type": 1, "cover": "c.png", "content": "text",
        "created": "2024-05-06T14:03:02.123456Z", "updated": "2024-05-06T14:03:02.123",
        "publishContent": "pc", "publishTitle": "pt", "published": "2024-05-07T00:00:00.000+08:00",
        "description": "d", "syncStatus": 3,
        "parent": "p0", "author": "u1",
        "story": {"_id": "s1", "title": "Book", "notebook": "n1"},
        "children": ["p2", {"_id": "p3", "title": "child", "parent": "p1"}]}})"));
    EXPECT_EQ(page.id, QStringLiteral("p1"));
    EXPECT_EQ(page.status, -1);
    EXPECT_EQ(page.pageView, 3);
    EXPECT_EQ(page.shareStatus, 1);
    EXPECT_EQ(page.sharePassword, QStringLiteral("pw"));
    EXPECT_EQ(page.order, 2);
    EXPECT_TRUE(page.isPublished);
    EXPECT_EQ(page.type, PageType::group);
    // Six fraction digits split into 123 milliseconds and 456 microseconds.
    EXPECT_EQ(page.created, DateTime::utc(2024, 5, 6, 14, 3, 2, 123, 456));
    EXPECT_EQ(page.updated, DateTime::local(2024, 5, 6, 14, 3, 2, 123));
    // The zone is checked on its own, because text without one must not be taken for UTC.
    EXPECT_FALSE(page.updated->isUtc());
    // Midnight at +08:00 is 16:00 UTC on the day before, so the date changes from the 7th to the
    // 6th.
    EXPECT_EQ(page.published, DateTime::utc(2024, 5, 6, 16, 0, 0));
    EXPECT_EQ(page.syncStatus, SyncItemStatus::created); // whatever the sender says
    // The parent sits in a Box because a Page cannot hold another Page directly as a member.
    EXPECT_EQ(page.parent, Box<Page>(PageModel::placeholder(QStringLiteral("p0"))));
    EXPECT_EQ(page.author, UserModel::placeholder(QStringLiteral("u1")));
    ASSERT_TRUE(page.story);
    EXPECT_EQ(page.story->title, QStringLiteral("Book"));
    EXPECT_EQ(page.story->order, -1);
    // The id rule also applies inside a linked record: the story's notebook "n1" becomes a
    // notebook with just that id.
    EXPECT_EQ(page.story->notebook, Notebook{.id = QStringLiteral("n1")});
    ASSERT_TRUE(page.children);
    ASSERT_EQ(page.children->size(), 2);
    EXPECT_EQ(page.children->at(0), PageModel::placeholder(QStringLiteral("p2")));
    EXPECT_EQ(page.children->at(1).title, QStringLiteral("child"));
    EXPECT_EQ(page.children->at(1).parent, Box<Page>(PageModel::placeholder(QStringLiteral("p1"))));
}

TEST(PageJson, ReadsAReferenceAsAPlaceholderOrAWholeRecord)
{
    const Page byId = PageModel::fromJson(parse(R"({"story": "s1"})"));
    // A bare id fills in nothing but the id. The other fields are spelled out so that a
    // placeholder is seen to have order -1, not 0.
    EXPECT_EQ(byId.story, (Story{.title = QString(), .status = 0, .order = -1, .id = QStringLiteral("s1")}));
    EXPECT_FALSE(byId.story->notebook || byId.story->author || byId.story->emojiIcon);

    // A linked record may come in its own "data" envelope, which is unwrapped as at the top level.
    const Page byObject = PageModel::fromJson(parse(R"({"story": {"data": {"_id": "s1", "order": 4}}})"));
    EXPECT_EQ(byObject.story->order, 4);

    // Null and a missing key both mean no link and are not errors.
    EXPECT_EQ(JsonUtility::pageFromJson(QJsonValue()), std::nullopt);
    EXPECT_EQ(JsonUtility::pageFromJson(QJsonValue(QJsonValue::Undefined)), std::nullopt);
    EXPECT_EQ(JsonUtility::pagesFromJson(QJsonValue()), std::nullopt);
    // An empty array is a known list with no children and must stay distinct from nullopt, where
    // the children are not given at all.
    EXPECT_EQ(JsonUtility::pagesFromJson(QJsonArray()), QList<Page>());
    EXPECT_EQ(PageModel::fromJson(parse(R"({"children": []})")).children, QList<Page>());
}

TEST(PageJson, RejectsMalformedValuesAndReferences)
{
    // Type 4 is one past the last member, draft, which is 3. One bad entry fails the whole list,
    // as in ["p2", 3], and a null entry is refused although null in place of the list is accepted.
    for (const char *json :
         {R"({"_id": 1})", R"({"status": "0"})", R"({"order": 1.5})", R"({"isPublished": "true"})",
          R"({"type": "group"})", R"({"type": 4})", R"({"type": -1})", R"({"content": null, "cover": false})",
          R"({"created": "2024-05-06 soon"})", R"({"published": 1714996982})", R"({"parent": 5})",
          R"({"parent": ["p0"]})", R"({"author": true})", R"({"story": 1})", R"({"children": "p2"})",
          R"({"children": {}})", R"({"children": ["p2", 3]})", R"({"children": [null]})",
          R"({"children": [{"title": 1}]})", R"({"data": null})", R"({"story": {"data": []}})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(PageModel::fromJson(parse(json)), FormatError);
    }
}

TEST(PageJson, WritesEveryKeyInOrderWithAbsentValuesAsNull)
{
    const OrderedJsonObject json = PageModel::toJson(Page());
    EXPECT_EQ(json.keys(), pageKeys);
    // The keys must be present with null values; the comparison above has already shown that none
    // is dropped.
    for (const char *key : {"created", "updated", "published", "parent", "author", "story", "children"})
        EXPECT_TRUE(json.value(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_EQ(json.value(QStringLiteral("order")), OrderedJson(-1));
    EXPECT_FALSE(json.contains(QStringLiteral("syncStatus")));
    // A status other than the default must not bring the key in either.
    EXPECT_FALSE(PageModel::toJson(Page{.syncStatus = SyncItemStatus::deleted}).contains(QStringLiteral("syncStatus")));
    // The type is written as its number, the same form that reading expects.
    EXPECT_EQ(PageModel::toJson(Page{.type = PageType::draft}).value(QStringLiteral("type")), OrderedJson(3));
}

TEST(PageJson, WritesReferencesAsWholeObjects)
{
    // As a page read from the store: placeholders, the parent's id empty for a top-level page.
    const Page stored{.id = QStringLiteral("p1"),
                      .parent = PageModel::placeholder(QString()),
                      .author = UserModel::placeholder(QStringLiteral("u1")),
                      .story = StoryModel::placeholder(QStringLiteral("s1")),
                      .syncStatus = SyncItemStatus::updated};
    // The copy leaves stored without children, so that it can be used again below for the empty
    // list.
    const Page withChildren = stored.copyWith([](Page &p) {
        p.children = QList<Page>{PageModel::placeholder(QStringLiteral("c1"))};
    });
    const OrderedJsonObject json = PageModel::toJson(withChildren);

    // The parent placeholder has an empty id, yet it is written as a full object and not as null.
    // It equals a default page in JSON, and its own links are null, which ends the nesting there.
    const OrderedJsonObject parent = json.value(QStringLiteral("parent")).toObject();
    EXPECT_EQ(parent, PageModel::toJson(Page()));
    EXPECT_EQ(parent.value(QStringLiteral("_id")), OrderedJson(QString()));
    for (const char *key : {"parent", "author", "story", "children"})
        EXPECT_TRUE(parent.value(QString::fromLatin1(key)).isNull()) << key;

    // The author and story come out just as the same records would when written alone.
    EXPECT_EQ(json.value(QStringLiteral("author")).toObject(), UserModel::toJson(User{.id = QStringLiteral("u1")}));
    EXPECT_EQ(json.value(QStringLiteral("story")).toObject(), StoryModel::toJson(Story{.id = QStringLiteral("s1")}));
    const OrderedJsonArray children = json.value(QStringLiteral("children")).toArray();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.at(0).toObject().value(QStringLiteral("_id")), OrderedJson(QStringLiteral("c1")));
    EXPECT_TRUE(PageModel::toJson(stored.copyWith([](Page &p) { p.children = QList<Page>{}; }))
                    .value(QStringLiteral("children"))
                    .toArray()
                    .isEmpty());
    // The kind is checked as well as the emptiness, so that an empty list is known to be written
    // as [] and not as null.
    EXPECT_EQ(PageModel::toJson(stored.copyWith([](Page &p) { p.children = QList<Page>{}; }))
                  .value(QStringLiteral("children"))
                  .kind(),
              OrderedJson::Kind::array);
}

TEST(PageJson, WritesDatesWithMillisecondsAndAZoneOnlyForUtc)
{
    struct Case {
        DateTime date;
        const char *text;
    };
    // The fraction has three digits, padded with zeros, and grows to six when there are
    // microseconds: 7 milliseconds give .007, while 999 milliseconds and 1 microsecond give
    // .999001.
    const Case cases[] = {
        {DateTime::local(2024, 5, 6, 14, 3, 2, 0), "2024-05-06T14:03:02.000"},
        {DateTime::local(2024, 5, 6, 14, 3, 2, 123), "2024-05-06T14:03:02.123"},
        {DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456), "2024-05-06T14:03:02.123456"},
        {DateTime::utc(2024, 5, 6, 14, 3, 2, 7), "2024-05-06T14:03:02.007Z"},
        {DateTime::utc(1999, 12, 31, 23, 59, 59, 999, 1), "1999-12-31T23:59:59.999001Z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const OrderedJsonObject json = PageModel::toJson(Page{.created = c.date});
        EXPECT_EQ(json.value(QStringLiteral("created")), OrderedJson(QString::fromLatin1(c.text)));
        EXPECT_EQ(PageModel::fromJson(reparse(json)).created, c.date);
        // Reading must bring back the kind of time too, because a local time and a UTC time can
        // show the same digits.
        EXPECT_EQ(PageModel::fromJson(reparse(json)).created->isUtc(), c.date.isUtc());
    }
}

TEST(PageJson, RoundTripsAFullPage)
{
    // The child points back to its parent by a placeholder only. Order 0 differs from the default
    // -1, so losing it would be noticed.
    const Page child{.title = QStringLiteral("child"), .order = 0, .id = QStringLiteral("p2"),
                     .parent = PageModel::placeholder(QStringLiteral("p1"))};
    // Covers what a simple page does not: text outside ASCII, line breaks, a notebook nested in a
    // story, and both local and UTC dates.
    const Page page{.title = QStringLiteral("第一章"),
                    .status = -1,
                    .pageView = 10,
                    .shareStatus = 1,
                    .sharePassword = QStringLiteral("pw"),
                    .order = 3,
                    .children = QList<Page>{child, PageModel::placeholder(QStringLiteral("p3"))},
                    .isPublished = true,
                    .type = PageType::externalLink,
                    .cover = QStringLiteral("https://img/x.png"),
                    .id = QStringLiteral("p1"),
                    .parent = PageModel::placeholder(QString()),
                    .author = User{.id = QStringLiteral("u1"), .username = QStringLiteral("lin")},
                    .story = Story{.title = QStringLiteral("Book"),
                                   .id = QStringLiteral("s1"),
                                   .notebook = Notebook{.title = QStringLiteral("NB"), .id = QStringLiteral("n1"),
                                                        .emojiIcon = QStringLiteral("📓")},
                                   .emojiIcon = QStringLiteral("📖")},
                    .content = QStringLiteral("# Title\n\n**bold** 😀"),
                    .created = DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456),
                    .updated = DateTime::utc(2024, 5, 6, 6, 3, 2, 999),
                    .publishContent = QStringLiteral("pc"),
                    .publishTitle = QStringLiteral("pt"),
                    .published = DateTime::local(2024, 5, 7),
                    .description = QStringLiteral("d"),
                    .syncStatus = SyncItemStatus::updated};
    // Whole pages are compared, so the one expected difference, the unwritten sync status, has to
    // be set in the copy first.
    EXPECT_EQ(PageModel::fromJson(reparse(PageModel::toJson(page))),
              page.copyWith([](Page &p) { p.syncStatus = SyncItemStatus::created; }));
}

// What a hostile or broken service could send in a record: each value fails the read
// with a format error or is read within its field's range, never wrapped.
TEST(PageJson, HostileValuesFailTheReadOrAreReadWithinRange)
{
    // The integers lie just or far outside int. Wrapping would make some look valid: 4294967296
    // cut to 32 bits is 0, a proper page type, and 9007199254740993 would become status 1. 1e-300
    // is refused as a fraction, not rounded to 0. The last three rows put the bad value inside a
    // story, a child and a parent three levels down.
    const char *refused[] = {
        R"({"created": "999999-01-01T00:00:00.000Z"})", // a year whose microseconds overflow
        R"({"updated": "420001-01-01T00:00:00.000"})",  // the same as a local time
        R"({"published": "2024-01-01T24:59:59.000Z"})",
        R"({"created": "2024-01-01T00:00:00.000+99:99"})",
        R"({"created": "2024-01-01T00:00:00.000-14:01"})",
        R"({"order": 1e300})",
        R"({"order": 2147483648})",
        R"({"pageView": -2147483649})",
        R"({"status": 9007199254740993})",
        R"({"shareStatus": 20222222222222222222})",
        R"({"type": 4294967296})",
        R"({"order": 1e-300})",
        R"({"story": {"_id": "s1", "created": "10000-01-01T00:00:00.000Z"}})",
        R"({"children": [{"_id": "p2", "updated": "2024-02-30T00:00:00.000"}]})",
        R"({"parent": {"parent": {"parent": {"order": 99999999999}}}})",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_THROW(PageModel::fromJson(parse(json)), FormatError);
    }

    const Page edges = PageModel::fromJson(parse(R"({"order": 2147483647, "pageView": -2147483648,
        "status": -0.0, "created": "9999-12-31T23:59:59.999999Z", "updated": "0001-01-01T00:00:00.000",
        "published": "2024-01-01T14:00:00.000+14:00", "title": "\u0000\ud800"})"));
    EXPECT_EQ(edges.order, 2147483647);
    EXPECT_EQ(edges.pageView, -2147483648);
    // Negative zero is a whole number and reads as plain 0.
    EXPECT_EQ(edges.status, 0);
    EXPECT_EQ(edges.created, DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999));
    EXPECT_EQ(edges.updated, DateTime::local(1, 1, 1));
    // 14:00 at +14:00 is midnight UTC on the same day.
    EXPECT_EQ(edges.published, DateTime::utc(2024, 1, 1));
    // A null character and a lone surrogate count as two UTF-16 units; the text must not be cut at
    // the null.
    EXPECT_EQ(edges.title.size(), 2);
    // And it is written out again as the service reads it.
    const QJsonObject back = reparse(PageModel::toJson(edges));
    EXPECT_EQ(back.value("created").toString(), "9999-12-31T23:59:59.999999Z");
    // The year keeps four digits, 0001, which is the form it was read from.
    EXPECT_EQ(back.value("updated").toString(), "0001-01-01T00:00:00.000");
    EXPECT_EQ(back.value("order").toInteger(), 2147483647);
}

} // namespace
