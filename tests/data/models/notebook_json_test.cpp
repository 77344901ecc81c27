/*
 * Pins how a Notebook is read from JSON and written back. Reading goes from parse to
 * NotebookModel::fromJson, with or without an envelope, and ends in a record or a FormatError.
 * Writing goes through toJson, whose key order is checked before reparse feeds the text to
 * fromJson again. The sync status takes no part in either direction, so a notebook that was read
 * starts as created.
 */
#include "data/models/notebook_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(NotebookJson, ReadsWithTheMintStyleAndNoIconByDefault)
{
    // The 3 in the text is ignored: syncStatus still comes out as created below.
    const Notebook n = NotebookModel::fromJson(parse(R"({"_id": "n1", "title": "NB", "syncStatus": 3})"));
    EXPECT_EQ(n.style, QStringLiteral("mint"));
    EXPECT_FALSE(n.emojiIcon);
    EXPECT_EQ(n.syncStatus, SyncItemStatus::created);
    EXPECT_EQ(NotebookModel::fromJson(parse("{}")), Notebook());
    EXPECT_EQ(NotebookModel::placeholder(QStringLiteral("n1")), Notebook{.id = QStringLiteral("n1")});

    const Notebook full = NotebookModel::fromJson(parse(R"({"success": true, "data": {"_id": "n1",
        "style": "rose", "emojiIcon": "📓", "author": {"_id": "u1", "username": "lin"},
        "updated": "2024-05-06T14:03:02.000+00:00"}})"));
    // The +00:00 offset is read as UTC. Fields the text leaves out, such as title, must equal
    // their defaults here.
    EXPECT_EQ(full, (Notebook{.author = User{.id = QStringLiteral("u1"), .username = QStringLiteral("lin")},
                              .id = QStringLiteral("n1"),
                              .updated = DateTime::utc(2024, 5, 6, 14, 3, 2),
                              .emojiIcon = QStringLiteral("📓"),
                              .style = QStringLiteral("rose")}));
}

TEST(NotebookJson, RejectsValuesOfTheWrongType)
{
    // A wrong type inside the nested author fails the whole notebook, just as one at the top level
    // does.
    for (const char *json : {R"({"_id": null, "title": []})", R"({"status": "live"})", R"({"style": 1})",
                             R"({"emojiIcon": {}})", R"({"updated": true})", R"({"author": 3})",
                             R"({"author": {"_id": 3}})", R"({"data": null})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(NotebookModel::fromJson(parse(json)), FormatError);
    }
}

TEST(NotebookJson, WritesEveryKeyInOrderAndRoundTrips)
{
    const Notebook n{.author = User{.id = QStringLiteral("u1")},
                     .title = QStringLiteral("笔记本"),
                     .status = -1,
                     .id = QStringLiteral("n1"),
                     .created = DateTime::local(2024, 5, 6, 14, 3, 2, 5, 6),
                     .emojiIcon = QStringLiteral("📓"),
                     .style = QStringLiteral("sky"),
                     .syncStatus = SyncItemStatus::deleted};
    const OrderedJsonObject json = NotebookModel::toJson(n);
    EXPECT_EQ(json.keys(), (QStringList{"_id", "title", "status", "created", "updated", "emojiIcon", "style",
                                        "author"}));
    EXPECT_TRUE(json.value(QStringLiteral("updated")).isNull());
    // A local time is written without a zone, and 5 milliseconds with 6 microseconds become the
    // fraction .005006.
    EXPECT_EQ(json.value(QStringLiteral("created")), OrderedJson(QStringLiteral("2024-05-06T14:03:02.005006")));
    EXPECT_EQ(json.value(QStringLiteral("author")).kind(), OrderedJson::Kind::object);
    // The notebook was marked deleted, but the status is not among the written keys, so it comes
    // back as created.
    EXPECT_EQ(NotebookModel::fromJson(reparse(json)),
              n.copyWith([](Notebook &c) { c.syncStatus = SyncItemStatus::created; }));
    // Absent optional values are written as null and keep their keys.
    EXPECT_TRUE(NotebookModel::toJson(Notebook()).value(QStringLiteral("emojiIcon")).isNull());
    EXPECT_TRUE(NotebookModel::toJson(Notebook()).value(QStringLiteral("author")).isNull());
}

} // namespace
