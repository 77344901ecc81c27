/*
 * Runs the slip box cubit with scripted card creation and title lookup, while the unsaved card
 * goes through the real use cases into an in-memory card store. The tests check that exceptions
 * end as failed answers and that the kept card is separate for each user.
 */
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"
#include "fakes/fake_card_reposity.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <stdexcept>

namespace {

class SlipBoxCubitTest : public UiFixture {
protected:
    std::shared_ptr<FakeCardReposity> cards = std::make_shared<FakeCardReposity>();
    std::shared_ptr<ScriptedUseCase<Card, CardParams>> create = std::make_shared<ScriptedUseCase<Card, CardParams>>();
    std::shared_ptr<ScriptedUseCase<Card, CardParams>> byTitle =
        std::make_shared<ScriptedUseCase<Card, CardParams>>(DataResponse<Card>::ok());
    SlipBoxCubit slipBox{create, std::make_shared<GetTemporaryCardUseCase>(cards),
                         std::make_shared<SaveTemporaryCardUseCase>(cards), byTitle};
};

TEST_F(SlipBoxCubitTest, AnOperationThatThrowsAnswersAFailure)
{
    create->throwNext(std::runtime_error("broken"));
    // Both throws are queued before either call, each on its own use case, so the two operations
    // fail independently.
    byTitle->throwNext(std::runtime_error("broken"));
    EXPECT_FALSE(awaitTask(slipBox.createCard(Card{})).success);
    const DataResponse<Card> lookup = awaitTask(slipBox.getByTitle(QStringLiteral("u1"), QStringLiteral("t")));
    EXPECT_FALSE(lookup.success);
    EXPECT_FALSE(lookup.data.has_value());
    // A failure leaves the state as it started.
    EXPECT_EQ(slipBox.state(), SlipBoxState{});
}

TEST_F(SlipBoxCubitTest, TheKeptCardIsPerUserAndALaterSaveReplacesAnEarlierOne)
{
    // With nothing saved, the answer is a default card rather than no data.
    EXPECT_EQ(awaitTask(slipBox.getTemporaryCard(QStringLiteral("u1"))).data, Card());
    const auto draft = [](const char *user, const char *content) {
        Card card;
        card.author = User{.id = QString::fromLatin1(user)};
        card.content = QString::fromLatin1(content);
        return card;
    };
    slipBox.saveTemporaryCard(draft("u1", "first"));
    slipBox.saveTemporaryCard(draft("u1", "second"));
    slipBox.saveTemporaryCard(draft("u2", "other"));
    // The saves are started without being awaited, so the events must run before the store is
    // read.
    processEvents();
    EXPECT_EQ(awaitTask(slipBox.getTemporaryCard(QStringLiteral("u1"))).data->content, QStringLiteral("second"));
    EXPECT_EQ(awaitTask(slipBox.getTemporaryCard(QStringLiteral("u2"))).data->content, QStringLiteral("other"));
}

} // namespace
