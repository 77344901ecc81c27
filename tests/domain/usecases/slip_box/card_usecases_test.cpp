/*
 * Checks the four card use cases for creating a card, finding one by title, and keeping one
 * unsaved card per author. They share a single fake repository, so what one use case stores
 * another can read, as saveDraft and getDraft do. The tests also check that the repository's
 * failures and exceptions reach the caller as they are.
 */
#include "core/utils/errors.h"
#include "domain/usecases/slip_box/create_card_usecase.h"
#include "domain/usecases/slip_box/get_card_by_title_usecase.h"
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"
#include "fakes/fake_card_reposity.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const User kAda{.id = QStringLiteral("u1")};

class CardUseCases : public PlatformFixture {
protected:
    std::shared_ptr<FakeCardReposity> cards = std::make_shared<FakeCardReposity>();
    // Each use case is initialised from cards, which therefore has to be declared first.
    CreateCardUseCase create{cards};
    GetCardByTitleUseCase byTitle{cards};
    GetTemporaryCardUseCase getDraft{cards};
    SaveTemporaryCardUseCase saveDraft{cards};
};

TEST_F(CardUseCases, CreationAnswersTheCardAsTheServerStoredIt)
{
    const Card card{.title = QStringLiteral("Idea"), .author = kAda, .content = QStringLiteral("body")};
    const auto response = awaitTask(create.call({.card = card}));
    ASSERT_TRUE(response.success);
    // The card was sent without an id, so a filled one shows that the answer is the stored card
    // and not the one passed in.
    EXPECT_FALSE(response.data->id.isEmpty());
    EXPECT_EQ(response.data->title, QStringLiteral("Idea"));
    EXPECT_EQ(cards->serverCards.size(), 1);
}

TEST_F(CardUseCases, LookUpByTitleAsksForTheAuthorsCardWithThatExactTitle)
{
    cards->serverCards = {Card{.title = QStringLiteral("Idea"), .id = QStringLiteral("c1"), .author = kAda},
                          Card{.title = QStringLiteral("Other"), .id = QStringLiteral("c2"),
                               .author = User{.id = QStringLiteral("u2")}}};
    struct Case {
        const char *title;
        std::optional<User> author;
        const char *found; // "" for none
    };
    // The second row fails on upper and lower case alone. "Other" exists, but for u2, so it is not
    // found for u1. Without an author the lookup still goes out, with an empty user id, and finds
    // nothing.
    const Case cases[] = {
        {"Idea", kAda, "c1"},
        {"idea", kAda, ""},
        {"Other", kAda, ""},
        {"Idea", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const Card query{.title = QString::fromLatin1(c.title), .author = c.author};
        const auto response = awaitTask(byTitle.call({.card = query}));
        EXPECT_TRUE(response.success);
        // Finding nothing is a success without data, which is mapped to an empty id here to match
        // the "" in the table.
        EXPECT_EQ(response.data ? response.data->id : QString(), QString::fromLatin1(c.found));
        EXPECT_EQ(cards->titleLookups.last(),
                  qMakePair(c.author ? c.author->id : QString(), QString::fromLatin1(c.title)));
    }
}

TEST_F(CardUseCases, TheUnsavedCardIsKeptPerAuthorAndTheLatestSaveWins)
{
    // An author without an unsaved card gets a default Card as data, not a failure.
    EXPECT_EQ(awaitTask(getDraft.call(kAda.id)).data, Card());

    for (const char *title : {"first", "second"}) {
        const auto saved = awaitTask(
            saveDraft.call(Card{.title = QString::fromLatin1(title), .author = kAda, .content = QStringLiteral("x")}));
        EXPECT_TRUE(saved.success);
    }
    const auto draft = awaitTask(getDraft.call(kAda.id));
    EXPECT_TRUE(draft.success);
    EXPECT_EQ(draft.data->title, QStringLiteral("second"));
    EXPECT_EQ(draft.data->content, QStringLiteral("x"));
    EXPECT_EQ(awaitTask(getDraft.call(QStringLiteral("u2"))).data, Card());
}

TEST_F(CardUseCases, RefusalsAndErrorsComeBackAsTheRepositoryMadeThem)
{
    const auto refusal = makeFailure({.message = QStringLiteral("duplicate title"), .errorCode = 40001});
    cards->failure = refusal;
    // Here the fake answers with a failure, and the use cases must pass on that same failure
    // instead of building their own.
    cards->failOn = {QStringLiteral("create"), QStringLiteral("getByTitle")};
    const auto created = awaitTask(create.call({.card = Card{.author = kAda}}));
    EXPECT_FALSE(created.success);
    EXPECT_EQ(created.failure, refusal);
    EXPECT_EQ(awaitTask(byTitle.call({.card = Card{.author = kAda}})).failure, refusal);

    // "create" is still in failOn at this point, and the thrown error is the one expected to come
    // through.
    cards->throwIn(QStringLiteral("create"), HttpError(QStringLiteral("offline")));
    cards->throwIn(QStringLiteral("saveTemporaryCard"), StoreError(QStringLiteral("preferences")));
    EXPECT_THROW(awaitTask(create.call({.card = Card()})), HttpError);
    EXPECT_THROW(awaitTask(saveDraft.call(Card())), StoreError);
}

} // namespace
