/*
 * Runs the create and update use cases against a fake reposity and checks what they pass on and
 * what they answer on their own. Each test builds its own fake, so no records carry over.
 * awaitTask() turns a call into a finished answer or a thrown error before the fake's records are
 * looked at.
 */
#include "core/utils/errors.h"
#include "domain/usecases/writing_marathon/create_writing_marathon_usecase.h"
#include "domain/usecases/writing_marathon/update_writing_marathon_usecase.h"
#include "fakes/fake_writing_marathon_reposity.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace {

TEST(WritingMarathonUseCases, ACreatedMarathonComesBackWithItsIdAndCanThenBeUpdated)
{
    // Both use cases share this fake, so the update meets the marathon the creation has just
    // stored.
    auto marathons = std::make_shared<FakeWritingMarathonReposity>();
    CreateWritingMarathonUseCase create{marathons};
    UpdateWritingMarathonUseCase update{marathons};

    const WritingMarathon started{.wordGoal = 500, .author = User{.id = QStringLiteral("u1")},
                                  .mode = WritingMarathonMode::challenge, .countdown = 25};
    const auto created = awaitTask(create.call({.writingMarathon = started}));
    ASSERT_TRUE(created.success);
    ASSERT_FALSE(created.data->id.isEmpty());

    // The copy keeps the id given at creation, without which the update would be refused.
    const WritingMarathon finished = created.data->copyWith([](WritingMarathon &m) { m.wordCount = 620; });
    const auto updated = awaitTask(update.call({.writingMarathon = finished}));
    EXPECT_TRUE(updated.success);
    EXPECT_EQ(updated.data, finished);
    EXPECT_EQ(marathons->updates, QList<WritingMarathon>{finished}); // sent unchanged
}

TEST(WritingMarathonUseCases, AMarathonNeverCreatedOnTheServerIsRefusedWithoutARequest)
{
    auto marathons = std::make_shared<FakeWritingMarathonReposity>();
    UpdateWritingMarathonUseCase update{marathons};
    // The id stays empty, which marks a marathon as never created: the answer has neither success
    // nor failure and hands the input back.
    const WritingMarathon local{.wordGoal = 300, .wordCount = 120};

    const auto response = awaitTask(update.call({.writingMarathon = local}));

    EXPECT_FALSE(response.success);
    EXPECT_FALSE(response.failure);
    EXPECT_EQ(response.data, local);
    EXPECT_TRUE(marathons->calls.isEmpty());
}

TEST(WritingMarathonUseCases, ServerRefusalsAndErrorsComeBackAsTheyCame)
{
    auto marathons = std::make_shared<FakeWritingMarathonReposity>();
    CreateWritingMarathonUseCase create{marathons};
    UpdateWritingMarathonUseCase update{marathons};

    const auto unknown = awaitTask(update.call({.writingMarathon = WritingMarathon{.id = QStringLiteral("m9")}}));
    EXPECT_FALSE(unknown.success);
    ASSERT_TRUE(unknown.failure);
    EXPECT_EQ(unknown.failure->errorCode, 404);

    marathons->throwIn(QStringLiteral("create"), HttpError(QStringLiteral("offline")));
    marathons->throwIn(QStringLiteral("update"), HttpError(QStringLiteral("offline")));
    EXPECT_THROW(awaitTask(create.call({})), HttpError);
    // The id must be set here: without one the update is answered before the reposity is called,
    // and the error prepared above would not be thrown.
    EXPECT_THROW(awaitTask(update.call({.writingMarathon = WritingMarathon{.id = QStringLiteral("m1")}})),
                 HttpError);
}

} // namespace
