/*
 * Checks how StoryModel reads a story from JSON, bare or in a data envelope, and how it writes
 * one. An author or notebook may arrive as an id string or as an object, and is written as an
 * object. Pages and sync status stay out of the JSON in both directions: they are ignored when
 * read and have no key when written. A round trip therefore keeps the other fields and resets
 * these two.
 */
#include "data/models/story_model.h"
#include "data/models/user_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(StoryJson, ReadsDefaultsAndReferences)
{
    const Story empty = StoryModel::fromJson(parse("{}"));
    EXPECT_EQ(empty, Story());
    EXPECT_EQ(empty.order, -1);
    EXPECT_FALSE(empty.emojiIcon || empty.notebook || empty.author || empty.pages);

    // The input mixes both kinds of reference: the author is a bare id, the notebook an object
    // with its own author object. It also carries pages and a syncStatus, which the checks below
    // expect to be ignored.
    const Story story = StoryModel::fromJson(parse(R"({"data": {
        "_id": "s1", "title": "Book", "status": 0, "order": 2, "emojiIcon": "",
        "created": "2024-05-06T14:03:02.123Z", "author": "u1", "syncStatus": 2, "pages": [{"_id": "p1"}],
        "notebook": {"_id": "n1", "title": "NB", "author": {"_id": "u1"}}}})"));
    EXPECT_EQ(story.emojiIcon, QString()); // an empty icon is still an icon
    EXPECT_EQ(story.order, 2);
    // An id string becomes a user with that id and defaults elsewhere.
    EXPECT_EQ(story.author, UserModel::placeholder(QStringLiteral("u1")));
    // Stops the test if there is no notebook, since the next lines look inside it.
    ASSERT_TRUE(story.notebook);
    EXPECT_EQ(story.notebook->title, QStringLiteral("NB"));
    EXPECT_EQ(story.notebook->style, QStringLiteral("mint"));
    EXPECT_EQ(story.notebook->author, User{.id = QStringLiteral("u1")});
    // The 2 in the text has no effect; the field keeps its default.
    EXPECT_EQ(story.syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(story.pages);

    // An empty string still counts as a reference, while the missing key above gave no notebook at
    // all.
    EXPECT_EQ(StoryModel::fromJson(parse(R"({"notebook": ""})")).notebook, Notebook()); // the default notebook
}

TEST(StoryJson, RejectsValuesOfTheWrongType)
{
    // A reference must be a string or an object, so the number 1 and the array are refused. A
    // wrong type inside the notebook fails the whole story, and so does an envelope whose data is
    // a string.
    for (const char *json : {R"({"title": 1})", R"({"order": "1"})", R"({"order": 0.5})", R"({"emojiIcon": 1})",
                             R"({"created": "x"})", R"({"author": 1})", R"({"notebook": []})",
                             R"({"notebook": {"style": 3}})", R"({"data": "s1"})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(StoryModel::fromJson(parse(json)), FormatError);
    }
}

TEST(StoryJson, WritesEveryKeyInOrderWithoutPagesOrSyncStatus)
{
    // Pages and sync status are set to something other than their defaults, so that leaving them
    // out is visible both in the key list and after reading back.
    const Story story{.title = QStringLiteral("Book"),
                      .pages = QList<Page>{Page{.id = QStringLiteral("p1")}},
                      .order = 1,
                      .id = QStringLiteral("s1"),
                      .author = User{.id = QStringLiteral("u1")},
                      .notebook = Notebook{.id = QStringLiteral("n1")},
                      .syncStatus = SyncItemStatus::synced};
    const OrderedJsonObject json = StoryModel::toJson(story);
    EXPECT_EQ(json.keys(), (QStringList{"_id", "title", "status", "order", "created", "updated", "emojiIcon",
                                        "author", "notebook"}));
    // An absent icon is written as null and its key is kept, so the list of keys is the same with
    // or without an icon.
    EXPECT_TRUE(json.value(QStringLiteral("emojiIcon")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("author")).toObject().value(QStringLiteral("_id")),
              OrderedJson(QStringLiteral("u1")));
    // The notebook is written in full, including a style that the test did not set.
    EXPECT_EQ(json.value(QStringLiteral("notebook")).toObject().value(QStringLiteral("style")),
              OrderedJson(QStringLiteral("mint")));
    EXPECT_TRUE(StoryModel::toJson(Story()).value(QStringLiteral("notebook")).isNull());

    // A story that holds pages comes back without them.
    EXPECT_EQ(StoryModel::fromJson(reparse(json)), story.copyWith([](Story &s) {
        // Neither field is in the text, so the reader leaves both at their defaults: no pages, and
        // created in place of synced.
        s.pages.reset();
        s.syncStatus = SyncItemStatus::created;
    }));
}

TEST(StoryJson, RoundTripsEveryField)
{
    // Pages and syncStatus are left unset because they would not survive. The rest is chosen to
    // break easily: a title and icon outside ASCII, a negative status, and times whose sole
    // fraction is 1 ms in one and 1 µs in the other.
    const Story story{.title = QStringLiteral("长篇"),
                      .status = -1,
                      .order = 7,
                      .id = QStringLiteral("s1"),
                      .author = User{.id = QStringLiteral("u1"), .email = QStringLiteral("a@b.c")},
                      .created = DateTime::local(2024, 1, 1, 0, 0, 0, 1),
                      .updated = DateTime::utc(2024, 1, 1, 0, 0, 0, 0, 1),
                      .notebook = Notebook{.title = QStringLiteral("NB"), .id = QStringLiteral("n1"),
                                           .style = QStringLiteral("rose")},
                      .emojiIcon = QStringLiteral("📖")};
    EXPECT_EQ(StoryModel::fromJson(reparse(StoryModel::toJson(story))), story);
}

} // namespace
