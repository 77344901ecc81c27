// The marathon set-up dialog as an author uses it: the choices fill and clear the custom
// fields, and start hands the holder what was chosen.
#include "app/widgets/widget_fixture.h"

#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_button.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"

#include <QLabel>
#include <QLineEdit>

using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

// Opens the real dialog over scripted use cases, so a test can read exactly what a start would
// send. A fatal failure in SetUp() makes the test framework skip the test body, so tests can use
// the dialog without checking it first.
class WritingMarathonDialogTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        bloc = std::make_shared<WritingMarathonBloc>(create, std::make_shared<MarathonCall>());
        profiles = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(),
                                                  std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                  std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
        // The profile holder is registered and given its user before the dialog opens; the author
        // sent with a marathon is expected to be this "alice".
        injector.registerSingleton(profiles);
        Profile profile;
        profile.user.id = QStringLiteral("alice");
        profiles->updateProfile(ProfileParams{.profile = profile});
        writing_marathon::showStartDialog(bloc.get());
        settle();
        dialog = qobject_cast<WritingMarathonDialog *>(host->topDialog());
        ASSERT_NE(dialog, nullptr);
    }

    void choose(StyledToggleField *field, int index)
    {
        // Clicks the middle of a segment, counted from 0, so the choice passes through the
        // control's own mouse handling.
        SegmentedControl *control = field->control();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
    }
    QVariant value(const char *name) const { return dialog->form()->currentValue(QString::fromLatin1(name)); }
    void pressStart()
    {
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        settle();
    }

    // Starts are answered with a failure, which is enough because the tests only read the recorded
    // calls. The dialog closes on a valid start even so.
    std::shared_ptr<MarathonCall> create = std::make_shared<MarathonCall>(DataResponse<WritingMarathon>::fail());
    std::shared_ptr<WritingMarathonBloc> bloc;
    std::shared_ptr<ProfileCubit> profiles;
    // Becomes null when the dialog is destroyed; the tests use that to tell a closed dialog from
    // one that stayed.
    QPointer<WritingMarathonDialog> dialog;
};

TEST_F(WritingMarathonDialogTest, ChallengeFillsGoalAndTimeThenSurvivalClearsThem)
{
    // Mode 1 is the challenge and mode 2 survival. The challenge moves both choices to custom (1)
    // and fills in 480 words and 30 minutes.
    choose(dialog->modeChoice(), 1);
    EXPECT_EQ(value("wordGoal").toInt(), 1);
    EXPECT_EQ(value("customWordGoal").toString(), QStringLiteral("480"));
    EXPECT_EQ(value("time").toInt(), 1);
    EXPECT_EQ(value("customTime").toString(), QStringLiteral("30"));
    EXPECT_EQ(dialog->wordGoalChoice()->control()->selected(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog->customTimeField()->lineEdit());
    // Still editable.
    QTest::keyClick(dialog->customTimeField()->lineEdit(), Qt::Key_5);
    // The key lands after the filled-in "30" and gives "305", so the preset text is neither
    // selected nor replaced.
    EXPECT_EQ(value("customTime").toString(), QStringLiteral("305"));

    choose(dialog->modeChoice(), 2);
    EXPECT_EQ(value("mode").toInt(), 2);
    for (const char *choice : {"wordGoal", "time"})
        EXPECT_EQ(value(choice).toInt(), 0) << choice;
    for (const char *custom : {"customWordGoal", "customTime"})
        EXPECT_EQ(value(custom).toString(), QString()) << custom;
    EXPECT_EQ(dialog->timeChoice()->control()->selected(), 0);
}

TEST_F(WritingMarathonDialogTest, EachCustomChoiceFillsItsFieldAndTakesTheFocus)
{
    choose(dialog->wordGoalChoice(), 1);
    EXPECT_EQ(value("customWordGoal").toString(), QStringLiteral("480"));
    EXPECT_EQ(QApplication::focusWidget(), dialog->customWordGoalField()->lineEdit());
    // Choosing a word goal leaves the time alone. Likewise, setting the goal back to 0 further
    // down clears only the goal and keeps the 30 minutes.
    EXPECT_EQ(value("customTime").toString(), QString());
    choose(dialog->timeChoice(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog->customTimeField()->lineEdit());
    choose(dialog->wordGoalChoice(), 0);
    EXPECT_EQ(value("customWordGoal").toString(), QString());
    EXPECT_EQ(value("customTime").toString(), QStringLiteral("30"));
}

TEST_F(WritingMarathonDialogTest, AllFreeStartsWithoutGoalOrCountdownForTheSignedInAuthor)
{
    pressStart();
    ASSERT_EQ(create->calls.size(), 1);
    const WritingMarathon &sent = create->calls[0].writingMarathon;
    EXPECT_EQ(sent.id, QString());
    // With no choice made, both numbers go out as 0, which stands for no goal and no countdown.
    EXPECT_EQ(sent.wordGoal, 0);
    EXPECT_EQ(sent.countdown, 0);
    EXPECT_EQ(sent.mode, WritingMarathonMode::freeStyle);
    ASSERT_TRUE(sent.author.has_value());
    EXPECT_EQ(sent.author->id, QStringLiteral("alice"));
    EXPECT_FALSE(dialog);
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(WritingMarathonDialogTest, ChosenNumbersAndModeAreWhatStarts)
{
    choose(dialog->modeChoice(), 1);
    // The challenge has already put 480 in the field, so it is emptied first; the filter then
    // drops the x and "12x0" becomes 120. The time is not touched and goes out as the preset 30.
    dialog->customWordGoalField()->lineEdit()->clear();
    QTest::keyClicks(dialog->customWordGoalField()->lineEdit(), QStringLiteral("12x0"));  // letters never get in
    pressStart();
    ASSERT_EQ(create->calls.size(), 1);
    const WritingMarathon &sent = create->calls[0].writingMarathon;
    EXPECT_EQ(sent.wordGoal, 120);
    EXPECT_EQ(sent.countdown, 30);
    EXPECT_EQ(sent.mode, WritingMarathonMode::challenge);
}

TEST_F(WritingMarathonDialogTest, ANonNumericCustomValueIsRefusedAndTheDialogStays)
{
    // One value has a letter, the other a decimal point: only whole numbers pass. A refusal keeps
    // the dialog open, so the second round uses the same one.
    for (const char *bad : {"12a", "1.5"}) {
        SCOPED_TRACE(bad);
        // Pasted or set text passes the typing filter; the check catches it.
        dialog->form()->setValue(QStringLiteral("customTime"), QString::fromLatin1(bad));
        pressStart();
        EXPECT_TRUE(create->calls.isEmpty());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(host->dialogCount(), 1);
        EXPECT_EQ(dialog->customTimeField()->errorText(), VeluLocalizations().numeric());
    }
}

// The countdown is entered in minutes but must fit as seconds: 35791394 * 60 = 2147483640 is still
// within 2147483647, while 35791395 * 60 = 2147483700 is not. The word goal may go up to
// 2147483647 itself.
TEST_F(WritingMarathonDialogTest, NumbersTheClockOrTheMarathonCannotHoldAreRefused)
{
    // The clock counts seconds in 32 bits and the goal is a 32-bit number.
    const struct {
        const char *field;
        // 4294967296 is 2 to the power of 32 and would become 0 if cut to 32 bits, which would
        // pass as no countdown; the twenty nines do not even fit in 64 bits.
        const char *typed;
        bool starts;
    } table[] = {
        {"customWordGoal", "2147483648", false},
        {"customWordGoal", "99999999999999999999", false},
        {"customTime", "35791395", false},
        {"customTime", "4294967296", false},
        {"customTime", "35791394", true},
        {"customWordGoal", "2147483647", true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.field) + " " + row.typed);
        // The four refused rows share the dialog from SetUp(). The fifth row starts and closes it,
        // so the sixth needs a new one.
        if (!dialog) {
            writing_marathon::showStartDialog(bloc.get());
            settle();
            dialog = qobject_cast<WritingMarathonDialog *>(host->topDialog());
            ASSERT_NE(dialog, nullptr);
        }
        const QString name = QString::fromLatin1(row.field);
        StyledTextField *field =
            name == QLatin1String("customTime") ? dialog->customTimeField() : dialog->customWordGoalField();
        // Both fields are emptied, or a refused number from an earlier row would also block the
        // start of this one.
        dialog->form()->setValue(QStringLiteral("customTime"), QString());
        dialog->form()->setValue(QStringLiteral("customWordGoal"), QString());
        QTest::keyClicks(field->lineEdit(), QString::fromLatin1(row.typed));
        // Recorded calls add up over the rows, so each row is judged by the difference.
        const qsizetype before = create->calls.size();
        pressStart();
        if (!row.starts) {
            EXPECT_EQ(create->calls.size(), before);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(field->errorText(), VeluLocalizations().numeric());
            continue;
        }
        ASSERT_EQ(create->calls.size(), before + 1);
        const WritingMarathon &sent = create->calls.last().writingMarathon;
        // The countdown is sent in minutes, just as typed; the limit in seconds only decides
        // whether it is accepted.
        EXPECT_EQ(name == QLatin1String("customTime") ? sent.countdown : sent.wordGoal,
                  QString::fromLatin1(row.typed).toInt());
    }
}
