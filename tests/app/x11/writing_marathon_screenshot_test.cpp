// Pictures of the marathon's set-up dialog (as it opens, and on challenge with its
// numbers filled) and of its result (goal missed, goal reached, no goal), in both looks
// and both languages, written to <build>/screenshots/ for a person to look at.
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_result_dialog.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/timer_field/timer_field.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_scheduler.h"
#include "fakes/ui/scripted_use_case.h"
#include "screenshot_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMovie>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

// Takes the marathon's set-up dialog through its choices and refusals, then shows its three kinds
// of result, and last runs the clock and the celebration, once for each look. The fixture swaps
// the platform's scheduler for one driven by hand, so an hour of clock time passes in a loop. Each
// look starts with prepare(), and closeAll() clears the dialogs between steps so that they do not
// pile up in the pictures.
class WritingMarathonPictures : public WindowPictures {
protected:
    void SetUp() override
    {
        WindowPictures::SetUp();
        // A skip or failure in the base SetUp() ends only that function, so it is asked here
        // whether to go on.
        if (!ready())
            return;
        PlatformServices::setScheduler(scheduler);
    }

    WritingMarathonPictures() : WindowPictures("marathon", QSize(1000, 700)) {}

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
};

// The speed is an integer division by the thirty minutes between start and end: 300 words give 10,
// 480 give 16, and 1234 give 41 with the rest dropped.
WritingMarathonResultDialog::Result result(int wordGoal, int wordCount)
{
    return {.startAt = DateTime::local(2024, 5, 1, 9, 30),
            .endAt = DateTime::local(2024, 5, 1, 10, 0),
            .duration = 30,
            .wordGoal = wordGoal,
            .wordCount = wordCount,
            .speed = wordCount / 30};
}

} // namespace

TEST_F(WritingMarathonPictures, SetUpAndResultDialogs)
{
    WritingMarathonBloc bloc(std::make_shared<MarathonCall>(), std::make_shared<MarathonCall>());
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);

        auto *setUp = new WritingMarathonDialog(&bloc, std::nullopt);
        StyledDialog::show(setUp, Qt::AlignCenter, currentTokens().dialogMaskDark);
        shoot("set-up", look);
        // Each custom number stands level with its choice, whatever the language's fonts.
        for (const auto &[choiceName, customName] : {std::pair{"wordGoal", "customWordGoal"}, {"time", "customTime"}}) {
            // The cast gives null both for a missing field and for one of another type, and the
            // check below catches either.
            auto *choice = dynamic_cast<StyledToggleField *>(setUp->form()->field(QString::fromLatin1(choiceName)));
            auto *custom = dynamic_cast<StyledTextField *>(setUp->form()->field(QString::fromLatin1(customName)));
            ASSERT_TRUE(choice && custom) << choiceName;
            // The two controls may have different parents, so both middles are mapped to the
            // window before they are compared; one pixel of rounding is allowed.
            const int choiceMiddle = choice->control()->mapTo(window.get(), choice->control()->rect().center()).y();
            const int customMiddle = custom->lineEdit()->mapTo(window.get(), custom->lineEdit()->rect().center()).y();
            EXPECT_NEAR(customMiddle, choiceMiddle, 1) << choiceName << " in " << look.language;
        }
        setUp->chooseMode(int(WritingMarathonMode::challenge));
        shoot("set-up-challenge", look);
        // Not a whole number, so start() must refuse it and leave the dialog open with its
        // message.
        setUp->form()->setValue(QStringLiteral("customTime"), QStringLiteral("3x"));
        setUp->start();
        shoot("set-up-refused", look);
        // A time the clock cannot count is refused with the same message.
        setUp->form()->setValue(QStringLiteral("customTime"), QStringLiteral("35791395"));
        setUp->start();
        ASSERT_EQ(host->topDialog(), setUp) << "stays open";
        shoot("set-up-too-long", look);
        closeAll();

        StyledDialog::show(new WritingMarathonResultDialog(result(480, 300)));
        shoot("result-missed", look);
        closeAll();
        // Exactly as many words as the goal, the border case that already counts as reached. A
        // goal of 0, further down, means none was set.
        StyledDialog::show(new WritingMarathonResultDialog(result(480, 480)));
        shoot("result-reached", look);
        closeAll();
        StyledDialog::show(new WritingMarathonResultDialog(result(0, 1234)));
        shoot("result-free", look);
        closeAll();

        // The clock and the celebration as they show on the writing screen.
        auto *column = new QVBoxLayout(window.get());
        TimerField *clock = new TimerField({}, {}, window.get());
        column->addWidget(clock, 0, Qt::AlignRight | Qt::AlignBottom);
        clock->start(0, false);
        // Each call of fire() is one tick of a second, and 3725 of them are 1 hour, 2 minutes and
        // 5 seconds.
        for (int i = 0; i < 3725; ++i)
            scheduler->fire();
        ASSERT_EQ(clock->text(), QStringLiteral("01:02:05"));
        QWidget *popper = MarathonClock::celebration();
        auto *movie = static_cast<QLabel *>(popper)->movie();
        ASSERT_NE(movie, nullptr);
        EXPECT_TRUE(movie->isValid());
        // More than one frame shows that the picture was really read as an animation.
        EXPECT_GT(movie->frameCount(), 1);
        StyledToast::showWidget(popper, 3000);
        clock->stop();
    }
}
