/*
 * Covers the two paths of CardReposityImpl: cards created and looked up through the REST service,
 * and unsaved cards kept as JSON text in the preferences. The service tests use the fixture to
 * seed users, script answers and inspect the last request. The preference tests share the fake
 * store with the reposity's data source, so they can plant raw text before a read and examine the
 * exact text after a write.
 */
#include "data/datasources/local/preferences_data_source.h"
#include "data/remote/clients/rest_fixture.h"
#include "data/reposities/card_reposity_impl.h"

using namespace resttest;

class CardReposityTest : public RestFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the objects built below use its api and credentials.
        RestFixture::SetUp();
        prefs = std::make_shared<FakePreferencesStore>();
        preferences = std::make_unique<PreferencesDataSource>(prefs, credentials);
        reposity = std::make_unique<CardReposityImpl>(*api, *preferences);
    }

    // Builds a service answer. Undefined, unlike null, means that the "data" key is left out:
    // envelope(false) has only success, message and errorCode, while a JSON null would still be
    // inserted.
    static QJsonObject envelope(bool success, const QJsonValue &data = QJsonValue::Undefined)
    {
        QJsonObject body{{QStringLiteral("success"), success}, {QStringLiteral("message"), QStringLiteral("service says")},
                         {QStringLiteral("errorCode"), 3}};
        if (!data.isUndefined())
            body.insert(QStringLiteral("data"), data);
        return body;
    }

    std::shared_ptr<FakePreferencesStore> prefs;
    std::unique_ptr<PreferencesDataSource> preferences;
    std::unique_ptr<CardReposityImpl> reposity;
};

TEST_F(CardReposityTest, CreateSendsTheCardAndReturnsTheOneTheServiceMade)
{
    const SeededUser user = seedUser();
    Card card;
    card.title = QStringLiteral("Idea");
    card.content = QStringLiteral("A line worth keeping");
    card.author = User{.id = user.id};
    card.tags = QList<Tag>{Tag{.id = QStringLiteral("t1")}, Tag{.id = QStringLiteral("t2")}};
    const DataResponse<Card> created = awaitTask(reposity->create(card));
    ASSERT_TRUE(created.success);
    ASSERT_TRUE(created.data);
    // The card was sent without an id, so the 24 characters must come from the answer.
    EXPECT_EQ(created.data->id.size(), 24);
    EXPECT_EQ(created.data->title, card.title);
    EXPECT_TRUE(created.data->created);
    ASSERT_TRUE(created.data->tags);
    EXPECT_EQ(created.data->tags->size(), 2);
    // The tags travel as the JSON text of their ids.
    EXPECT_EQ(lastRequest().body.toObject().value(QStringLiteral("cTags")).toString(), QStringLiteral("[\"t1\",\"t2\"]"));
    EXPECT_EQ(lastRequest().body.toObject().value(QStringLiteral("author")).toString(), user.id);
}

// A failure answer without a card is a lookup without data that still carries the
// service's failure; only a failure answer that brings a card is a failure.
TEST_F(CardReposityTest, GetByTitleTellsAMissingCardFromARefusal)
{
    const SeededUser user = seedUser();
    const QJsonObject card{{QStringLiteral("_id"), QStringLiteral("c00000000000000000000001")},
                           {QStringLiteral("title"), QStringLiteral("Seeded")},
                           {QStringLiteral("author"), user.id}};
    // The three flags are independent, since success is not simply the absence of a failure:
    // "failure without data" expects success and a failure together.
    struct Case {
        const char *name;
        QJsonObject answer; // empty: the service's own answer
        bool success;
        bool data;
        bool failure;
    };
    const QList<Case> cases = {
        {"found", {}, true, true, false},
        {"failure without data", envelope(false), true, false, true},
        {"success with an empty id", envelope(true, QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}}), true, false, false},
        {"failure that carries a card", envelope(false, card), false, true, true},
    };
    // Stored once in the service, this card is what the unscripted "found" case gets back.
    control("POST", QStringLiteral("/cards"), card);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted only when the case has an answer. The lookup after the loop expects the
        // service's own reply again, so it relies on the last script having been used up.
        if (!c.answer.isEmpty())
            script(QJsonObject{{QStringLiteral("body"), c.answer}});
        const DataResponse<Card> response = awaitTask(reposity->getByTitle(user.id, QStringLiteral("Seeded")));
        EXPECT_EQ(response.success, c.success);
        EXPECT_EQ(response.data.has_value(), c.data);
        // The guard keeps the cases without a card from dereferencing an empty optional.
        if (c.data) {
            EXPECT_EQ(response.data->id, QStringLiteral("c00000000000000000000001"));
        }
        EXPECT_EQ(bool(response.failure), c.failure);
        if (c.failure) {
            EXPECT_EQ(response.failure->message, QStringLiteral("service says"));
        }
    }
    // The service's own "not found" answer.
    const DataResponse<Card> missing = awaitTask(reposity->getByTitle(user.id, QStringLiteral("Nothing")));
    EXPECT_TRUE(missing.success);
    EXPECT_FALSE(missing.data);
    ASSERT_TRUE(missing.failure);
    EXPECT_EQ(missing.failure->message, QStringLiteral("card not found"));
}

TEST_F(CardReposityTest, UnsavedCardIsKeptPerUserInThePreferences)
{
    Card draft;
    draft.author = User{.id = QStringLiteral("65f0a1b2c3d4e5f601234567")};
    draft.title = QStringLiteral("半成品");
    draft.content = QStringLiteral("line one\n\"quoted\"");
    // Set to a value other than the default to show that it is not kept: the stored text has only
    // author, title and content, and the card read back has isTop false.
    draft.isTop = true;
    awaitTask(reposity->saveTemporaryCard(draft));
    const QString key = QStringLiteral("temporary_card:65f0a1b2c3d4e5f601234567");
    ASSERT_TRUE(prefs->values.contains(key));
    // The exact text is the format that later reads depend on: author as a bare id, this key
    // order, and the line break and quotes escaped.
    EXPECT_EQ(prefs->values.value(key),
              QStringLiteral("{\"author\":\"65f0a1b2c3d4e5f601234567\",\"title\":\"半成品\",\"content\":\"line one\\n\\\"quoted\\\"\"}"));

    const DataResponse<Card> read = awaitTask(reposity->getTemporaryCard(QStringLiteral("65f0a1b2c3d4e5f601234567")));
    EXPECT_TRUE(read.success);
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.data->title, draft.title);
    EXPECT_EQ(read.data->content, draft.content);
    ASSERT_TRUE(read.data->author);
    EXPECT_EQ(read.data->author->id, draft.author->id);
    EXPECT_FALSE(read.data->isTop);

    // Without an author the bare prefix is the key.
    Card anonymous;
    anonymous.title = QStringLiteral("t");
    awaitTask(reposity->saveTemporaryCard(anonymous));
    EXPECT_EQ(prefs->values.value(QStringLiteral("temporary_card:")),
              QStringLiteral("{\"author\":\"\",\"title\":\"t\",\"content\":\"\"}"));
}

TEST_F(CardReposityTest, UnreadableUnsavedCardGivesTheEmptyCard)
{
    const QString user = QStringLiteral("65f0a1b2c3d4e5f601234567");
    const QString key = QStringLiteral("temporary_card:") + user;
    // The list runs from an absent key and text that is not JSON to valid JSON of the wrong shape,
    // such as an array, a number as title or an array as author. nullopt means that there is no
    // entry at all.
    const QList<std::optional<QString>> stored = {
        std::nullopt, QStringLiteral(""), QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("\"text\""),
        QStringLiteral("{\"title\":5}"), QStringLiteral("{\"author\":[]}"), QStringLiteral("{\"data\":null}"),
    };
    for (const std::optional<QString> &text : stored) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<none>")).toStdString());
        // Removing the key first keeps the previous round's text from being read in a round that
        // stores nothing.
        prefs->values.remove(key);
        if (text)
            prefs->values.insert(key, *text);
        const DataResponse<Card> read = awaitTask(reposity->getTemporaryCard(user));
        EXPECT_TRUE(read.success);
        ASSERT_TRUE(read.data);
        // The whole card is compared, so a half-read one, with some fields taken before the bad
        // one, would fail here.
        EXPECT_EQ(*read.data, Card());
        EXPECT_EQ(read.data->style, QStringLiteral("white"));
    }
    // A store that fails to read has to look the same to the caller as one without a usable card.
    prefs->failReads = true;
    EXPECT_EQ(awaitTask(reposity->getTemporaryCard(user)).data, Card());
}
