// Pictures of the marathon's set-up dialog (as it opens, and on challenge with its
// numbers filled) and of its result (goal missed, goal reached, no goal), in both looks
// and both languages, written to <build>/screenshots/ for a person to look at.
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/widgets/writing_marathon/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_result_dialog.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/form.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/timer_field/timer_field.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_delay.h"
#include "fakes/manual_scheduler.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "screenshot_checks.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMovie>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Look {
    const char *name;
    bool dark;
    const char *language;
    const char *locale;
};
const Look looks[] = {{"light", false, "en", "en_US"}, {"dark", true, "en", "en_US"},
                      {"light", false, "zh", "zh_CN"}, {"dark", true, "zh", "zh_CN"}};

using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

class WritingMarathonPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << "the x11 group needs an X server (xcb), got "
                                                            << QGuiApplication::platformName().toStdString();
            GTEST_SKIP() << "needs an X server; run through the x11 test group";
        }
        Motion::scale = 0;
        PlatformServices::setDelay(std::make_shared<ManualDelay>());
        PlatformServices::setScheduler(scheduler);
        dir = QStringLiteral(VELUMARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
    }
    void TearDown() override
    {
        window.reset();
        PlatformServices::reset();
        Motion::scale = 1;
        applyTheme(DefaultTheme().lightTheme());
    }

    void prepare(const Look &look)
    {
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(look.locale))));
        const DefaultTheme theme;
        applyTheme(look.dark ? theme.darkTheme() : theme.lightTheme());
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->resize(1000, 700);
        window->move(0, 0);
        host = new OverlayHost(window.get());
        QCursor::setPos(1275, 795);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QImage shoot(const QString &scene, const Look &look)
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/marathon-%2-%3-%4.png")
                                 .arg(dir, scene, QString::fromLatin1(look.name), QString::fromLatin1(look.language));
        const QImage picture = window->grab().toImage();
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_GT(sampledPixelsUnlikeTheCorner(picture), 500) << path.toStdString();
        return picture;
    }

    void closeAll()
    {
        host->dismissAllDialogs();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    QString dir;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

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
    for (const Look &look : looks) {
        prepare(look);

        auto *setUp = new WritingMarathonDialog(&bloc, std::nullopt);
        StyledDialog::show(setUp, Qt::AlignCenter, currentTokens().dialogMaskDark);
        shoot("set-up", look);
        setUp->chooseMode(int(WritingMarathonMode::challenge));
        shoot("set-up-challenge", look);
        setUp->form()->setValue(QStringLiteral("customTime"), QStringLiteral("3x"));
        setUp->start();
        shoot("set-up-refused", look);
        closeAll();

        StyledDialog::show(new WritingMarathonResultDialog(result(480, 300)));
        shoot("result-missed", look);
        closeAll();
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
        for (int i = 0; i < 3725; ++i)
            scheduler->fire();
        ASSERT_EQ(clock->text(), QStringLiteral("01:02:05"));
        QWidget *popper = MarathonClock::celebration();
        auto *movie = static_cast<QLabel *>(popper)->movie();
        ASSERT_NE(movie, nullptr);
        EXPECT_TRUE(movie->isValid());
        EXPECT_GT(movie->frameCount(), 1);
        StyledToast::showWidget(popper, 3000);
        clock->stop();
    }
}
