// The marathon holder over scripted server answers: a start the server refuses, the
// result sent at the end, and an end whose sending fails.
#include "app/core/di/ui_factories.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"
#include "core/utils/errors.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

namespace {

// The marathon as picked before a start. It sets no id and no start time, so a test can tell what
// the server added from what was chosen.
WritingMarathon chosen(WritingMarathonMode mode, int countdown, int wordGoal)
{
    WritingMarathon marathon;
    marathon.mode = mode;
    marathon.countdown = countdown;
    marathon.wordGoal = wordGoal;
    return marathon;
}

// The server's record: an id and a start, and neither mode nor countdown.
WritingMarathon created(int wordGoal)
{
    WritingMarathon marathon;
    marathon.id = QStringLiteral("m-1");
    marathon.wordGoal = wordGoal;
    marathon.startAt = DateTime::utc(2024, 5, 1, 9, 30);
    marathon.duration = 0;
    return marathon;
}

} // namespace

class WritingMarathonBlocTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The lambda reads pageText through this each time the bloc asks, so a test can change the
        // page after the bloc is built. create and update are the very objects the tests script
        // and inspect.
        bloc = std::make_shared<WritingMarathonBloc>(create, update, [this] { return pageText; });
        injector.registerSingleton(bloc);
        writing_marathon::registerFactories();
    }

    // Brings the bloc to a running marathon with goal 500. The ASSERT leaves only this helper when
    // it fails; the calling test goes on with its own checks.
    void startOne()
    {
        create->queue(DataResponse<WritingMarathon>::ok(created(500)));
        awaitTask(bloc->addAndWait(
            WritingMarathonStarted{.writingMarathon = chosen(WritingMarathonMode::survival, 30, 500)}));
        ASSERT_EQ(bloc->state().status, WritingMarathonStatus::started);
    }

    // Built with the fixture, so they exist before SetUp hands them to the bloc. GoogleTest makes
    // a new fixture for each test, so recorded calls never carry over from one test to another.
    std::shared_ptr<MarathonCall> create = std::make_shared<MarathonCall>();
    std::shared_ptr<MarathonCall> update = std::make_shared<MarathonCall>();
    std::shared_ptr<WritingMarathonBloc> bloc;
    QString pageText;  // the open page's text
};

TEST_F(WritingMarathonBlocTest, AnAcceptedStartKeepsTheChosenModeAndCountdown)
{
    EXPECT_EQ(bloc->state(), writingMarathonInitial());
    startOne();
    const WritingMarathon &running = bloc->state().currentWritingMarathon;
    EXPECT_EQ(running.id, QStringLiteral("m-1"));
    // The running marathon is a merge: the id comes from the server's record, while mode and
    // countdown, which that record leaves unset, must come from the request.
    EXPECT_EQ(running.mode, WritingMarathonMode::survival);
    EXPECT_EQ(running.countdown, 30);
    EXPECT_EQ(create->calls.size(), 1);
    EXPECT_EQ(create->calls[0].writingMarathon, chosen(WritingMarathonMode::survival, 30, 500));
    EXPECT_TRUE(UiFactories::writingMarathonInProgress.make());
    EXPECT_EQ(UiFactories::marathonWordGoal.make(), 500);
}

TEST_F(WritingMarathonBlocTest, AStartTheServerRefusesEmitsNothing)
{
    // Attached before the starts, so any state they emit would be counted.
    StateRecorder<WritingMarathonBloc> states(*bloc);
    create->queue(DataResponse<WritingMarathon>::fail(std::make_shared<Failure>()));
    create->queue(DataResponse<WritingMarathon>::ok());  // a success without a marathon
    create->throwNext(HttpError(QStringLiteral("server down"), 500));
    // One start for each scripted outcome: a failed answer, a success without data and a thrown
    // error. Awaiting each one finishes it before the next is added.
    for (int i = 0; i < 3; ++i)
        awaitTask(bloc->addAndWait(WritingMarathonStarted{.writingMarathon = chosen({}, 0, 0)}));
    // Three recorded calls show that every start reached the server, so the count of 0 states
    // below does not come from starts dropped early.
    EXPECT_EQ(create->calls.size(), 3);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(bloc->state().status, WritingMarathonStatus::ready);
    EXPECT_FALSE(UiFactories::writingMarathonInProgress.make());
    EXPECT_EQ(UiFactories::marathonWordGoal.make(), 0);
}

TEST_F(WritingMarathonBlocTest, StopThenFinishSendsTheWordsAndTakesTheServersResult)
{
    startOne();
    // Recorded only after the start, so the count of 2 further down is the stop and the finish
    // alone.
    StateRecorder<WritingMarathonBloc> states(*bloc);
    awaitTask(bloc->addAndWait(WritingMarathonStopped{}));
    EXPECT_EQ(bloc->state().status, WritingMarathonStatus::stopped);
    EXPECT_FALSE(UiFactories::writingMarathonInProgress.make());

    // Built on created(), which sets neither mode nor countdown. Comparing the last state with the
    // whole record shows that a finish takes the server's answer as it is, where a start keeps the
    // chosen values.
    WritingMarathon stored = created(500);
    stored.wordCount = 612;
    // The figures agree with each other: 09:30 to 09:55 is 25 minutes, and 612 words over 25
    // minutes is 24.48, given as 24.
    stored.duration = 25;
    stored.speed = 24;
    stored.endAt = DateTime::utc(2024, 5, 1, 9, 55);
    update->queue(DataResponse<WritingMarathon>::ok(stored));
    awaitTask(bloc->addAndWait(WritingMarathonFinished{.wordCount = 612}));

    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(update->calls[0].writingMarathon.id, QStringLiteral("m-1"));
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 612);
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.last().status, WritingMarathonStatus::finished);
    EXPECT_EQ(states.last().currentWritingMarathon, stored);
}

// However the last sending ends, the marathon ends: left started, every navigation and
// every page tap would be refused until the program restarts.
TEST_F(WritingMarathonBlocTest, AFinishWhoseSendingFailsStillEndsTheMarathon)
{
    struct Row {
        const char *name;
        std::function<void(MarathonCall &)> script;
    };
    // The first row fails through an answer, the other two through exceptions of different types,
    // so the finish has to cope with both paths.
    const std::vector<Row> rows = {
        {"refused", [](MarathonCall &u) { u.queue(DataResponse<WritingMarathon>::fail(std::make_shared<Failure>())); }},
        {"offline", [](MarathonCall &u) { u.throwNext(HttpError(QStringLiteral("network unreachable"))); }},
        {"unreadable answer", [](MarathonCall &u) { u.throwNext(FormatError(QStringLiteral("not a marathon"))); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one bloc, so from the second row on this also shows that a finished
        // marathon can be followed by a new one.
        startOne();
        // A copy, since the finish replaces the state. A failed sending must leave the marathon's
        // data exactly as it stood after the start.
        const WritingMarathon asStarted = bloc->state().currentWritingMarathon;
        row.script(*update);
        awaitTask(bloc->addAndWait(WritingMarathonFinished{.wordCount = 0}));
        EXPECT_EQ(bloc->state().status, WritingMarathonStatus::finished);
        EXPECT_EQ(bloc->state().currentWritingMarathon, asStarted);
        EXPECT_FALSE(UiFactories::writingMarathonInProgress.make());
    }
}

TEST_F(WritingMarathonBlocTest, AMarathonCountsFromThePagesCountAtItsStart)
{
    // The start count is 3, so 11 words at the end send 11 - 3 = 8, 3 send 0, and 1 would give -2
    // but is held at 0.
    const struct {
        int pageWordsAtEnd;
        int sent;
    } rows[] = {{11, 8}, {3, 0}, {1, 0}};  // a page shorter than at the start sends 0
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pageWordsAtEnd);
        pageText = QStringLiteral("alpha, beta gamma");  // 3 words and a punctuation run
        startOne();
        pageText = QStringLiteral("changed later");  // read once, at the start
        EXPECT_EQ(UiFactories::marathonStartCount.make(false), 3);
        // With true the punctuation run counts as well: 3 words and the comma make 4. So
        // writtenCount(10) is 10 - 3 = 7, and with true 10 - 4 = 6.
        EXPECT_EQ(UiFactories::marathonStartCount.make(true), 4);
        EXPECT_EQ(bloc->writtenCount(10), 7);
        EXPECT_EQ(bloc->writtenCount(10, true), 6);
        // The call list grows over the rows; emptied here, index 0 is this row's sending.
        update->calls.clear();
        awaitTask(bloc->addAndWait(WritingMarathonFinished{.wordCount = row.pageWordsAtEnd}));
        ASSERT_EQ(update->calls.size(), 1);
        EXPECT_EQ(update->calls[0].writingMarathon.wordCount, row.sent);
        EXPECT_EQ(UiFactories::marathonStartCount.make(false), 0) << "none runs";
    }
}
