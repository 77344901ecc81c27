/*
 * Creates and updates writing marathons through the repository and compares the answers with what
 * was sent. Each update starts from the marathon that create returned, because its id becomes part
 * of the PUT path. The tests cover which fields travel to the service, which ones the service
 * fills in, and how an unknown or missing id is reported.
 */
#include "data/remote/clients/rest_fixture.h"
#include "data/reposities/writing_maraton_reposity_impl.h"

using namespace resttest;

class WritingMarathonReposityTest : public RestFixture {
protected:
    void SetUp() override
    {
        // Sets up api, which the repository below is built from.
        RestFixture::SetUp();
        reposity = std::make_unique<WritingMaratonReposityImpl>(*api);
    }
    std::unique_ptr<WritingMaratonReposityImpl> reposity;
};

// The service keeps the marathon; what comes back is what it read, so the local
// mode and countdown are never echoed.
TEST_F(WritingMarathonReposityTest, CreateAndUpdateReturnTheServicesMarathon)
{
    const SeededUser user = seedUser();
    WritingMarathon marathon;
    // Together with the end at 10:00 set further down, this start gives the 30 minutes that
    // duration and speed are checked against.
    marathon.startAt = DateTime::local(2024, 5, 1, 9, 30);
    marathon.wordGoal = 800;
    marathon.author = User{.id = user.id};
    marathon.mode = WritingMarathonMode::challenge;
    marathon.countdown = 30;
    const DataResponse<WritingMarathon> created = awaitTask(reposity->create(marathon));
    ASSERT_TRUE(created.success);
    ASSERT_TRUE(created.data);
    // No id was set before the call, so these 24 characters were assigned by the service.
    EXPECT_EQ(created.data->id.size(), 24);
    EXPECT_EQ(created.data->wordGoal, 800);
    EXPECT_EQ(created.data->startAt, marathon.startAt);
    // Challenge and 30 went in, yet the answer holds freeStyle and 0, the defaults of a new
    // WritingMarathon.
    EXPECT_EQ(created.data->mode, WritingMarathonMode::freeStyle);
    EXPECT_EQ(created.data->countdown, 0);
    // Read the request before calling update, since lastRequest then describes the PUT instead.
    const QJsonObject sent = lastRequest().body.toObject();
    EXPECT_FALSE(sent.contains(QStringLiteral("mode")));
    EXPECT_FALSE(sent.contains(QStringLiteral("countdown")));

    // Copying the answer keeps the service's id and start time; a marathon built afresh would have
    // no id to update.
    WritingMarathon finished = *created.data;
    finished.wordCount = 910;
    finished.endAt = DateTime::local(2024, 5, 1, 10, 0);
    finished.status = 1;
    const DataResponse<WritingMarathon> updated = awaitTask(reposity->update(finished));
    EXPECT_EQ(lastRequest().method, QStringLiteral("PUT"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/writing-marathons/") + created.data->id);
    ASSERT_TRUE(updated.success);
    EXPECT_EQ(updated.data->wordCount, 910);
    EXPECT_EQ(updated.data->endAt, finished.endAt);
    EXPECT_EQ(updated.data->status, 1);
    // The service works out the minutes and the speed.
    EXPECT_EQ(updated.data->duration, 30);
    // The quotient is 30.33, and the expected speed is the whole number 30.
    EXPECT_EQ(updated.data->speed, 30);  // 910 words in 30 minutes
}

// A marathon sent without a start or an end gets the service's own times, as the
// result dialog shows them.
TEST_F(WritingMarathonReposityTest, TheServiceTimesAMarathonSentWithoutTimes)
{
    const SeededUser user = seedUser();
    WritingMarathon marathon;
    marathon.author = User{.id = user.id};
    const DataResponse<WritingMarathon> created = awaitTask(reposity->create(marathon));
    ASSERT_TRUE(created.data);
    ASSERT_TRUE(created.data->startAt);
    WritingMarathon finished = *created.data;
    finished.wordCount = 12;
    const DataResponse<WritingMarathon> updated = awaitTask(reposity->update(finished));
    ASSERT_TRUE(updated.data);
    ASSERT_TRUE(updated.data->endAt);
    // Phrased as "not before" so that an end equal to the start also passes.
    EXPECT_FALSE(*updated.data->endAt < *created.data->startAt);
    EXPECT_EQ(updated.data->duration, 0);
    // Both calls fall within the same minute, so the duration is 0. The expected speed is then the
    // word count itself, 12, with no division by zero minutes.
    EXPECT_EQ(updated.data->speed, 12);
}

TEST_F(WritingMarathonReposityTest, UnknownMarathonIsAFailureAnswer)
{
    seedUser();
    WritingMarathon marathon;
    // Has the 24 characters of a service id but belongs to no marathon created in this test, so
    // the request is sent and the service answers with a failure.
    marathon.id = QStringLiteral("65f0a1b2c3d4e5f601234567");
    const DataResponse<WritingMarathon> response = awaitTask(reposity->update(marathon));
    EXPECT_FALSE(response.success);
    ASSERT_TRUE(response.failure);
    EXPECT_EQ(response.failure->message, QStringLiteral("marathon not found"));
    // A failed update still carries a value: a marathon with an empty id. Callers have to look at
    // success, not at whether data is present.
    ASSERT_TRUE(response.data);
    EXPECT_TRUE(response.data->id.isEmpty());

    // A marathon the service never made has no id to address.
    EXPECT_THROW(awaitTask(reposity->update(WritingMarathon())), FormatError);
}
