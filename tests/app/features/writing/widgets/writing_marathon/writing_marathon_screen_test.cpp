// Writing marathons on the writing screen, with the real marathon holder over scripted
// server answers and the clock ticked by hand: set up, write, and the three ways a
// marathon ends (the countdown, a survival failure, the author's stop).
#include "app/features/writing/writing_fixture.h"

#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_result_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/timer_field/timer_field.h"
#include "fakes/manual_scheduler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>

using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

class WritingMarathonScreenTest : public WritingScreenFixture {
protected:
    // The text of the page the screen opens with.
    virtual QString pageText() const { return QString(); }
    // Where that page is: here, or kept on the server and not downloaded yet.
    virtual SyncItemStatus pageSyncStatus() const { return SyncItemStatus::synced; }

    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        PlatformServices::setScheduler(scheduler);
        // The server gives an id and a start, keeps no mode or countdown, and at the end
        // fills in the end, the minutes and the speed.
        create->answerWith([](const WritingMarathonParams &p) {
            WritingMarathon m = p.writingMarathon;
            m.id = QStringLiteral("m-1");
            m.startAt = DateTime::local(2024, 5, 1, 9, 30);
            m.mode = WritingMarathonMode::freeStyle;
            m.countdown = 0;
            return DataResponse<WritingMarathon>::ok(m);
        });
        update->answerWith([](const WritingMarathonParams &p) {
            WritingMarathon m = p.writingMarathon;
            m.endAt = DateTime::local(2024, 5, 1, 9, 31);
            m.duration = 1;
            m.speed = m.wordCount;
            return DataResponse<WritingMarathon>::ok(m);
        });
        // The marathon counts from the open page's text, as start-up wires it.
        marathons = std::make_shared<WritingMarathonBloc>(
            create, update, [this] { return writing ? writing->document()->text() : QString(); });
        injector.registerSingleton(marathons);
        writing_marathon::registerFactories();
        zen_mode::registerFactories();
        const Story story = putStory(QString());
        page = putPage(story.id,
                       {.title = QStringLiteral("Sprint"), .content = pageText(), .syncStatus = pageSyncStatus()});
        open();
        run();
        ASSERT_EQ(screen->view(), pageSyncStatus() == SyncItemStatus::onDemand ? WritingScreen::View::download
                                                                                : WritingScreen::View::editor);
    }
    void TearDown() override
    {
        for (UiSlot *slot : UiSlot::all())
            slot->clear();
        WritingScreenFixture::TearDown();
        marathons.reset();
    }

    QAbstractButton *marathonButton() const { return window->findChild<QAbstractButton *>("marathonButton"); }
    MarathonClock *clockHost() const { return window->findChild<MarathonClock *>("marathonClock"); }
    TimerField *timer() const { return clockHost() ? clockHost()->timer() : nullptr; }
    template <class W>
    W *topDialog() const
    {
        return qobject_cast<W *>(host->topDialog());
    }

    // Runs everything, noting every toast and every goal celebration shown.
    void run()
    {
        driveUntilQuiet(*delay, [this] {
            noteToast();
            QWidget *shown = host->currentToast();
            if (shown && shown != lastShown) {
                lastShown = shown;
                if (shown->objectName() == QStringLiteral("goalCelebration"))
                    ++celebrations;
            }
        });
    }

    // Opens the set-up dialog from the toolbar, fills it and starts.
    void startMarathon(int mode, const QString &words, const QString &minutes)
    {
        ASSERT_NE(marathonButton(), nullptr);
        QTest::mouseClick(marathonButton(), Qt::LeftButton);
        run();
        auto *dialog = topDialog<WritingMarathonDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->chooseMode(mode);
        if (!words.isEmpty()) {
            dialog->chooseWordGoal(WritingMarathonDialog::customChoice);
            dialog->customWordGoalField()->lineEdit()->clear();
            QTest::keyClicks(dialog->customWordGoalField()->lineEdit(), words);
        }
        if (!minutes.isEmpty()) {
            dialog->chooseTime(WritingMarathonDialog::customChoice);
            dialog->customTimeField()->lineEdit()->clear();
            QTest::keyClicks(dialog->customTimeField()->lineEdit(), minutes);
        }
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        run();
    }

    // Stops the running marathon from the toolbar's button and its confirmation.
    void stopFromTheButton()
    {
        ASSERT_NE(marathonButton(), nullptr);
        QTest::mouseClick(marathonButton(), Qt::LeftButton);
        run();
        auto *confirm = topDialog<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->message(), l10n.confirmStopMarathon());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        run();
    }

    void type(const QString &text)
    {
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(), text);
        run();
    }

    // One scheduled second, `ms` after the last.
    void tick(int times = 1, qint64 ms = 1000)
    {
        for (int i = 0; i < times; ++i) {
            clock->advanceMs(ms);
            scheduler->fire();
        }
        run();
    }

    // A setting that builds the editor again, as the settings dialog changes it.
    void changeFontSize(const QString &size)
    {
        profiles->updateDesktopSetting([&](DesktopSetting &s) { s.fontSize = size; });
        writing->add(PageRefreshed{});
        run();
    }

    Page page;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<MarathonCall> create = std::make_shared<MarathonCall>();
    std::shared_ptr<MarathonCall> update = std::make_shared<MarathonCall>();
    std::shared_ptr<WritingMarathonBloc> marathons;
    QPointer<QWidget> lastShown;
    int celebrations = 0;
    const VeluLocalizations l10n;
};

TEST_F(WritingMarathonScreenTest, ACountdownMarathonRunsFromSetUpToItsResult)
{
    startMarathon(int(WritingMarathonMode::freeStyle), QStringLiteral("3"), QStringLiteral("1"));
    ASSERT_EQ(create->calls.size(), 1);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::started);
    EXPECT_EQ(marathons->state().currentWritingMarathon.countdown, 1);
    EXPECT_TRUE(toasts.contains(l10n.writingMarathonStarted()));
    EXPECT_EQ(qobject_cast<HoverIconButton *>(marathonButton())->glyphColor(), currentTokens().accent);
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("0/3"));
    // While it runs the author stays on the page.
    EXPECT_TRUE(UiFactories::writingMarathonInProgress.make());

    tick();
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:59"));
    // The clock shows whole, inside the screen, once it has a time to show.
    const QRect clock(timer()->mapTo(screen, QPoint()), timer()->size());
    EXPECT_TRUE(screen->rect().contains(clock)) << "clock at " << clock.x() << "," << clock.y() << " "
                                                << clock.width() << "x" << clock.height();
    EXPECT_GE(timer()->width(), timer()->sizeHint().width());
    EXPECT_GE(timer()->height(), timer()->sizeHint().height());

    // The goal reached, lost and reached again: one celebration.
    type(QStringLiteral("one two three"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("3/3"));
    EXPECT_EQ(celebrations, 1);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(field(), Qt::Key_Backspace);
    run();
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("2/3"));
    type(QStringLiteral(" three"));
    EXPECT_EQ(celebrations, 1);

    tick(58);
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:01"));
    tick();
    EXPECT_EQ(timer()->text(), QString());
    EXPECT_TRUE(update->calls.isEmpty());
    tick();  // past zero: the marathon ends with the page's words

    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 3);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_FALSE(UiFactories::writingMarathonInProgress.make());
    EXPECT_TRUE(toasts.contains(l10n.writingMarathonClosed()));
    auto *result = topDialog<WritingMarathonResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->values().mid(2),
              (QStringList{QStringLiteral("1") + l10n.mins(), QStringLiteral("3"), QStringLiteral("3"),
                           QStringLiteral("3/") + l10n.min()}));
    ASSERT_NE(result->judgement(), nullptr);
    EXPECT_EQ(result->judgement()->text(), l10n.challengeCongratulations());  // exactly the goal
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("3"));

    // The next marathon celebrates again.
    StyledDialog::dismiss();
    run();
    startMarathon(int(WritingMarathonMode::freeStyle), QStringLiteral("4"), QString());
    type(QStringLiteral(" four five six"));
    EXPECT_EQ(celebrations, 1);  // the words before its start are not this marathon's
    type(QStringLiteral(" seven"));
    EXPECT_EQ(celebrations, 2);
}

TEST_F(WritingMarathonScreenTest, SurvivalEmptiesAndSavesThePageAfterAMinuteWithoutWriting)
{
    type(QStringLiteral("kept so far"));
    startMarathon(int(WritingMarathonMode::survival), QString(), QString());
    EXPECT_EQ(marathons->state().currentWritingMarathon.mode, WritingMarathonMode::survival);
    EXPECT_TRUE(timer()->isWatchingIdle());
    EXPECT_FALSE(timer()->isCountingDown());

    // Writing keeps it alive; the ticks come 0.4 s past each second of the last edit.
    tick(40);
    type(QStringLiteral(" more"));
    tick(1, 400);
    tick(58);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::started);
    EXPECT_EQ(toasts.count(l10n.timeToClearContent()), 1);
    updates->calls.clear();

    tick(2);
    EXPECT_EQ(screen->editor()->getContent(), QString());
    flush();
    ASSERT_FALSE(updates->calls.isEmpty());
    EXPECT_EQ(std::get<Page>(*updates->calls.last().item).content, QString());
    EXPECT_TRUE(toasts.contains(l10n.survivalFail()));
    // The emptied text is the newest version of the page: the chapter can be restored.
    const DataResponse<QList<PageVersion>> versions = awaitTask(pageReposity->getVersionList(screen->currentPage().id));
    ASSERT_TRUE(versions.data && !versions.data->isEmpty());
    EXPECT_EQ(versions.data->first().content, QStringLiteral("kept so far more"));
    EXPECT_EQ(versions.data->first().title, QStringLiteral("Sprint"));
    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 0);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_EQ(scheduler->liveCount(), 0);
}

TEST_F(WritingMarathonScreenTest, TheAuthorsStopEndsWithThePagesWordsAndNoGoalMeansNoJudgement)
{
    startMarathon(int(WritingMarathonMode::freeStyle), QString(), QString());
    type(QStringLiteral("alpha beta"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("2"));  // no goal, no slash
    tick(3);
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:03"));

    stopFromTheButton();

    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 2);
    EXPECT_EQ(timer()->text(), QString());
    EXPECT_EQ(scheduler->liveCount(), 0);
    auto *result = topDialog<WritingMarathonResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->judgement(), nullptr);
}

TEST_F(WritingMarathonScreenTest, AStartTheServerRefusesShowsNothingAndStartsNoClock)
{
    create->queue(DataResponse<WritingMarathon>::fail(std::make_shared<Failure>()));
    const qsizetype before = toasts.size();
    startMarathon(int(WritingMarathonMode::challenge), QString(), QString());
    ASSERT_EQ(create->calls.size(), 1);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::ready);
    EXPECT_EQ(toasts.size(), before);
    EXPECT_EQ(scheduler->liveCount(), 0);
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_FALSE(UiFactories::writingMarathonInProgress.make());
}

TEST_F(WritingMarathonScreenTest, StoppingAMarathonTheCountdownEndedSendsNoSecondResult)
{
    startMarathon(int(WritingMarathonMode::freeStyle), QString(), QStringLiteral("1"));
    QTest::mouseClick(marathonButton(), Qt::LeftButton);
    run();
    const QPointer<ConfirmDialog> confirm = topDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);

    // The countdown runs out while the author still thinks it over.
    tick(61);
    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    ASSERT_TRUE(confirm);
    confirm->confirmButton()->click();
    run();

    EXPECT_EQ(update->calls.size(), 1);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_EQ(window->findChildren<WritingMarathonResultDialog *>().size(), 1);
    EXPECT_EQ(toasts.count(l10n.writingMarathonClosed()), 1);
}

// A survival failure while zen is open empties the page, and zen's copy with it: the
// author's next key in zen is all the page then holds, not the lost text written back.
TEST_F(WritingMarathonScreenTest, ZenFollowsThePageASurvivalFailureEmptied)
{
    type(QStringLiteral("kept so far"));
    startMarathon(int(WritingMarathonMode::survival), QStringLiteral("5"), QString());
    QTest::mouseClick(window->findChild<QAbstractButton *>("zenModeButton"), Qt::LeftButton);
    run();
    const QPointer<ZenModePanel> zen = window->findChild<ZenModePanel *>("zenModePanel");
    ASSERT_NE(zen, nullptr);
    // Over the writing screen, whose clock keeps the marathon, zen offers its button.
    EXPECT_NE(zen->findChild<QWidget *>("zenMarathonButton"), nullptr);
    updates->calls.clear();

    tick(62);
    ASSERT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_TRUE(toasts.contains(l10n.survivalFail()));
    EXPECT_EQ(screen->editor()->getContent(), QString());
    flush();
    ASSERT_FALSE(updates->calls.isEmpty());
    EXPECT_EQ(std::get<Page>(*updates->calls.last().item).content, QString());

    // The result read, the author writes on in zen.
    ASSERT_NE(topDialog<WritingMarathonResultDialog>(), nullptr);
    StyledDialog::dismiss();
    run();
    ASSERT_TRUE(zen);
    ASSERT_EQ(host->topDialog(), zen.data());
    EXPECT_EQ(zen->editor()->getContent(), QString());
    RozedizeruTextField *zenField = zen->editor()->editor()->textField();
    zenField->setFocus();
    QTest::keyClicks(zenField, QStringLiteral("anew"));
    run();
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("anew"));
    flush();
    EXPECT_EQ(std::get<Page>(*updates->calls.last().item).content, QStringLiteral("anew"));
}

// A new font size builds the editor again while a marathon runs: the marathon keeps its
// clock, so the countdown still ends it and survival still watches the page.
TEST_F(WritingMarathonScreenTest, AMarathonKeepsItsClockWhenTheEditorIsBuiltAgain)
{
    // A countdown of a minute: three seconds, the rebuild, the rest.
    startMarathon(int(WritingMarathonMode::freeStyle), QString(), QStringLiteral("1"));
    tick(3);
    ASSERT_EQ(timer()->text(), QStringLiteral("00:00:57"));
    const QPointer<Rozedizeru> before = screen->editor();
    changeFontSize(QStringLiteral("large"));
    ASSERT_NE(screen->editor(), before.data()) << "the setting builds a new editor";
    ASSERT_NE(timer(), nullptr);
    EXPECT_TRUE(timer()->isVisible()) << "the clock shows";
    EXPECT_TRUE(timer()->isRunning());
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:57"));
    type(QStringLiteral("one two"));
    tick();
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:56"));
    tick(58);
    ASSERT_EQ(update->calls.size(), 1) << "the countdown ends the marathon";
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 2);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    StyledDialog::dismiss();
    run();

    // Survival: the rebuild in the middle of a silence; the page is emptied on time.
    startMarathon(int(WritingMarathonMode::survival), QString(), QString());
    tick(30);
    changeFontSize(QStringLiteral("small"));
    ASSERT_NE(timer(), nullptr);
    EXPECT_TRUE(timer()->isWatchingIdle());
    tick(32);
    EXPECT_EQ(screen->editor()->getContent(), QString());
    EXPECT_TRUE(toasts.contains(l10n.survivalFail()));
    ASSERT_EQ(update->calls.size(), 2);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_EQ(scheduler->liveCount(), 0);
}

// The open page is kept on the server and not downloaded yet: the writing screen has
// no editor and no clock to keep a marathon, so its toolbar offers none.
class WritingMarathonBeforeAnEditorTest : public WritingMarathonScreenTest {
protected:
    SyncItemStatus pageSyncStatus() const override { return SyncItemStatus::onDemand; }
};

TEST_F(WritingMarathonBeforeAnEditorTest, TheMarathonIsOfferedOnlyWhereItsClockCanRun)
{
    ASSERT_NE(marathonButton(), nullptr);
    EXPECT_FALSE(marathonButton()->isVisibleTo(window.get()));
    EXPECT_FALSE(UiFactories::marathonAvailable.make());

    // The page downloaded: the clock is there, and so is the button; the marathon runs.
    Global::isOnline = true;
    Page downloaded = page;
    downloaded.syncStatus = SyncItemStatus::synced;
    fetchPage->outcome = ScriptedFetchPage::Outcome::succeed;
    fetchPage->page = downloaded;
    screen->downloadButton()->click();
    run();
    Global::isOnline = false;
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_TRUE(marathonButton()->isVisibleTo(window.get()));
    startMarathon(int(WritingMarathonMode::freeStyle), QString(), QStringLiteral("1"));
    ASSERT_EQ(marathons->state().status, WritingMarathonStatus::started);
    tick();
    EXPECT_EQ(timer()->text(), QStringLiteral("00:00:59"));

    // The page deleted elsewhere while it runs: the button stays, so the marathon can
    // still be stopped, and goes once it ended.
    writing->add(WritingItemDeleted{.id = page.id, .type = WritingItemType::page});
    run();
    ASSERT_EQ(screen->view(), WritingScreen::View::empty);
    ASSERT_TRUE(marathonButton()->isVisibleTo(window.get()));
    stopFromTheButton();
    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(marathons->state().status, WritingMarathonStatus::finished);
    EXPECT_FALSE(marathonButton()->isVisibleTo(window.get()));
}

// A page that has words before the marathon starts.
class WritingMarathonOnAWrittenPageTest : public WritingMarathonScreenTest {
protected:
    QString pageText() const override
    {
        return QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    }
};

// Words typed after the page opened and before the marathon started are the page's, not
// the marathon's: the start count is the editor's text as it stands, not the opened one.
TEST_F(WritingMarathonOnAWrittenPageTest, WordsTypedBeforeTheStartAreNotTheMarathons)
{
    type(QStringLiteral(" thirteen fourteen"));
    ASSERT_EQ(screen->wordCount()->shownText(), QStringLiteral("14"));
    startMarathon(int(WritingMarathonMode::freeStyle), QStringLiteral("5"), QString());
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("0/5"));
    type(QStringLiteral(" a b"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("2/5"));
    EXPECT_EQ(celebrations, 0);
}

TEST_F(WritingMarathonOnAWrittenPageTest, OnlyTheWordsWrittenDuringTheMarathonCount)
{
    ASSERT_EQ(screen->wordCount()->shownText(), QStringLiteral("12"));
    startMarathon(int(WritingMarathonMode::freeStyle), QStringLiteral("5"), QString());
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("0/5"));
    EXPECT_EQ(celebrations, 0);

    type(QStringLiteral(" a b c d"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("4/5"));
    EXPECT_EQ(celebrations, 0);
    type(QStringLiteral(" e f g h"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("8/5"));
    EXPECT_EQ(celebrations, 1);

    stopFromTheButton();
    ASSERT_EQ(update->calls.size(), 1);
    EXPECT_EQ(update->calls[0].writingMarathon.wordCount, 8);
    auto *result = topDialog<WritingMarathonResultDialog>();
    ASSERT_NE(result, nullptr);
    // The server reckons the speed from the words sent (its fake: words in one minute).
    EXPECT_EQ(result->values().mid(4), (QStringList{QStringLiteral("8"), QStringLiteral("8/") + l10n.min()}));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("20"));
}
