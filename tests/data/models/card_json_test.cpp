/*
 * Checks how cards and tags are turned into JSON and read back, and that the two directions are
 * not mirror images. Writing reduces authors, parents, roots and tags to their ids and packs the
 * tag ids into a string. Reading accepts a reference as an id or as a whole object, but takes tags
 * only as a real array. Malformed input must throw a FormatError rather than fall back to a
 * default.
 */
#include "data/models/card_model.h"
#include "data/models/json_utility.h"
#include "data/models/tag_model.h"

#include "model_json_test_support.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

// Has a username so that tests can see it disappear: written JSON carries only "u1".
const User author{.id = QStringLiteral("u1"), .username = QStringLiteral("lin")};

// The keys are compared as lists, so their order counts as well as their presence. The two times,
// parent and root are left out when empty, while author is still written, as null, and cTags as
// the text "[]".
TEST(CardJson, WritesOptionalKeysOnlyWhenPresent)
{
    struct Case {
        const char *name;
        Card card;
        QStringList keys;
    };
    const QStringList bare{"_id", "title", "status", "style", "content", "isTop", "author", "cTags"};
    const Case cases[] = {
        {"empty card", Card(), bare},
        {"root without parent", Card{.root = Card{.id = QStringLiteral("r1")}},
         {"_id", "title", "status", "style", "content", "isTop", "author", "root", "cTags"}},
        {"everything",
         Card{.created = DateTime::local(2024, 1, 1), .updated = DateTime::local(2024, 1, 2),
              .root = Card{.id = QStringLiteral("r1")}, .parent = Card{.id = QStringLiteral("p1")}},
         {"_id", "title", "status", "created", "updated", "style", "content", "isTop", "author", "parent", "root",
          "cTags"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardModel::toJson(c.card).keys(), c.keys);
    }
    // The exact bytes pin down the default values too, among them the style "white".
    EXPECT_EQ(CardModel::toJson(Card()).toJson(),
              QByteArray(R"({"_id":"","title":"","status":0,"style":"white","content":"","isTop":false,)"
                         R"("author":null,"cTags":"[]"})"));
}

// The root's content is set only to show that nothing but its id is written.
TEST(CardJson, WritesReferencesAsIdsAndTagsAsAJsonTextInAString)
{
    const Card card{.title = QStringLiteral("t"),
                    .id = QStringLiteral("c1"),
                    .author = author,
                    .created = DateTime::utc(2024, 5, 6, 14, 3, 2, 123),
                    .isTop = true,
                    .root = Card{.id = QStringLiteral("r1"), .content = QStringLiteral("not sent")},
                    .parent = Card{.id = QStringLiteral("p1")},
                    .tags = QList<Tag>{Tag{.title = QStringLiteral("a"), .id = QStringLiteral("t1")},
                                       Tag{.id = QStringLiteral("t2")}}};
    const OrderedJsonObject json = CardModel::toJson(card);
    EXPECT_EQ(json.value(QStringLiteral("author")), OrderedJson(QStringLiteral("u1")));
    EXPECT_EQ(json.value(QStringLiteral("parent")), OrderedJson(QStringLiteral("p1")));
    EXPECT_EQ(json.value(QStringLiteral("root")), OrderedJson(QStringLiteral("r1")));
    // The value is a string that holds JSON text, not an array.
    EXPECT_EQ(json.value(QStringLiteral("cTags")), OrderedJson(QStringLiteral(R"(["t1","t2"])")));
    EXPECT_EQ(json.value(QStringLiteral("created")), OrderedJson(QStringLiteral("2024-05-06T14:03:02.123Z")));

    // No tag list and an empty one look the same once written, so the difference between them is
    // lost on the wire.
    EXPECT_EQ(JsonUtility::tagsToJson(std::nullopt), QStringLiteral("[]"));
    EXPECT_EQ(JsonUtility::tagsToJson(QList<Tag>{}), QStringLiteral("[]"));
    // A quote inside an id has to be escaped, or the text in the string would no longer be valid
    // JSON.
    EXPECT_EQ(JsonUtility::tagsToJson(QList<Tag>{Tag{.id = QStringLiteral("a\"b")}}), QStringLiteral(R"(["a\"b"])"));
}

// The card sits inside a "data" object, which fromJson unwraps. The parent is given as an id and
// the root as an object, and the root's own author is again an id; tags mix both forms in one
// array.
TEST(CardJson, ReadsReferencesGivenAsIdsOrObjects)
{
    const Card card = CardModel::fromJson(parse(R"({"success": true, "data": {
        "_id": "c1", "title": "t", "status": 1, "content": "body", "isTop": true,
        "created": "2024-05-06T14:03:02.123Z",
        "author": {"_id": "u1", "username": "lin"},
        "parent": "p1",
        "root": {"_id": "r1", "title": "root", "author": "u1", "cTags": null},
        "cTags": ["t1", {"_id": "t2", "title": "b", "author": "u1"}]}})"));
    EXPECT_EQ(card.id, QStringLiteral("c1"));
    // The input has no style, so the card's default is used.
    EXPECT_EQ(card.style, QStringLiteral("white"));
    EXPECT_EQ(card.created, DateTime::utc(2024, 5, 6, 14, 3, 2, 123));
    EXPECT_EQ(card.author, author);
    EXPECT_EQ(card.parent, Box<Card>(CardModel::placeholder(QStringLiteral("p1"))));
    ASSERT_TRUE(card.root);
    EXPECT_EQ(card.root->title, QStringLiteral("root"));
    EXPECT_EQ(card.root->author, User{.id = QStringLiteral("u1")});
    // A cTags of null reads as no tag list at all, not as an empty one.
    EXPECT_FALSE(card.root->tags);
    ASSERT_TRUE(card.tags);
    EXPECT_EQ(*card.tags, (QList<Tag>{Tag{.id = QStringLiteral("t1")},
                                      Tag{.title = QStringLiteral("b"), .id = QStringLiteral("t2"),
                                          .author = User{.id = QStringLiteral("u1")}}}));

    // An empty object gives a default card, and null for a reference or for the tags has the same
    // effect as leaving the key out.
    const Card bare = CardModel::fromJson(parse("{}"));
    EXPECT_EQ(bare, Card());
    EXPECT_FALSE(bare.tags || bare.author || bare.root || bare.parent);
    EXPECT_EQ(CardModel::fromJson(parse(R"({"author": null, "parent": null, "cTags": null})")), Card());
}

// A value of the wrong type is not converted: "0" is no status and 1 is no isTop. Errors inside a
// nested root or a single tag reject the whole card. A cTags string is refused as well, although
// that is the form toJson writes.
TEST(CardJson, RejectsMalformedValuesAndReferences)
{
    for (const char *json : {R"({"status": "0"})", R"({"isTop": 1})", R"({"style": null, "title": 3})",
                             R"({"author": 5})", R"({"author": ["u1"]})", R"({"parent": true})", R"({"root": 1})",
                             R"({"root": {"created": "soon"}})", R"({"cTags": "[\"t1\"]"})", R"({"cTags": {}})",
                             R"({"cTags": ["t1", 2]})", R"({"cTags": [null]})", R"({"data": []})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(CardModel::fromJson(parse(json)), FormatError);
    }
}

// A reference known only by its id becomes a card with default values elsewhere, so its style is
// "white" and not empty.
TEST(CardJson, PlaceholderHoldsOnlyTheId)
{
    EXPECT_EQ(CardModel::placeholder(QStringLiteral("c9")), Card{.id = QStringLiteral("c9")});
    EXPECT_EQ(CardModel::placeholder(QStringLiteral("c9")).style, QStringLiteral("white"));
}

// A tag may come inside "data" just as a card may. Its status must be a whole number, so 0.5 is
// refused.
TEST(TagJson, ReadsWithItsOwnDefaultsAndWritesEveryKey)
{
    EXPECT_EQ(TagModel::fromJson(parse("{}")).style, QString()); // not a card's "white"
    EXPECT_EQ(TagModel::fromJson(parse(R"({"data": {"_id": "t1", "style": "mint", "author": {"_id": "u1"}}})")),
              (Tag{.id = QStringLiteral("t1"), .author = User{.id = QStringLiteral("u1")},
                   .style = QStringLiteral("mint")}));
    for (const char *json : {R"({"title": 1})", R"({"status": 0.5})", R"({"author": false})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(TagModel::fromJson(parse(json)), FormatError);
    }

    const Tag tag{.title = QStringLiteral("a"), .status = 1, .id = QStringLiteral("t1"), .author = author,
                  .created = DateTime::local(2024, 3, 4, 5, 6, 7, 8), .style = QStringLiteral("mint")};
    // Unlike a card, a tag writes `updated` as null when it is empty. A local time is written
    // without the closing Z that a UTC time gets, and 8 milliseconds become ".008".
    EXPECT_EQ(TagModel::toJson(tag).toJson(),
              QByteArray(R"({"_id":"t1","title":"a","status":1,"created":"2024-03-04T05:06:07.008",)"
                         R"("updated":null,"style":"mint","author":"u1"})"));
    EXPECT_EQ(TagModel::toJson(Tag()).value(QStringLiteral("author")), OrderedJson());
}

TEST(CardJson, RoundTripsThroughTheWireForm)
{
    // Sent references carry only ids, so the card's own fields come back and its
    // references come back as id-only records.
    const Card card{.title = QStringLiteral("标题"),
                    .status = 0,
                    .id = QStringLiteral("c1"),
                    .author = author,
                    .content = QStringLiteral("line\n\"quoted\""),
                    .created = DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456),
                    .updated = DateTime::utc(2024, 5, 7),
                    .isTop = true,
                    .root = Card{.title = QStringLiteral("dropped"), .id = QStringLiteral("r1")},
                    .style = QStringLiteral("yellow")};
    const QJsonObject received = reparse(CardModel::toJson(card));
    // What the service answers: the tag ids as a real array.
    QJsonObject answer = received;
    // The card has no tags, so toJson wrote the string "[]", which fromJson would reject.
    // Replacing it with an array makes the object readable and gives the result one tag.
    answer.insert(QStringLiteral("cTags"), QJsonArray{QStringLiteral("t1")});
    // The expected card is the one sent, apart from what the ids cannot carry: the author loses
    // the username and the root its title. Both times must come back equal, one given as local
    // time and one as UTC.
    EXPECT_EQ(CardModel::fromJson(answer), card.copyWith([](Card &c) {
        c.author = User{.id = QStringLiteral("u1")};
        c.root = Card{.id = QStringLiteral("r1")};
        c.tags = QList<Tag>{Tag{.id = QStringLiteral("t1")}};
    }));
}

} // namespace
