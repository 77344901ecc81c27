// Pictures of the sign-in and first-sync screens in both looks and both languages,
// written to <build>/screenshots/ for a person to look at (the "x11" test group).
#include "app/app/screen_registry.h"
#include "app/core/di/ui_factories.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/auth/widgets/compact_screen_box.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/pages/first_sync_screen.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"
#include "screenshot_fixture.h"


namespace {

// Draws the sign-in and first-sync screens as a user with a remembered login would see them, saves
// the pictures and checks a few of their pixels and sizes. SetUp fills the injector with a loaded
// profile and with blocs over scripted use cases, and the screens are then built without
// arguments. Each test applies the look, sets the current location, constructs its screen and
// hands it to shoot(), in that order. The look and the location are process-wide, so TearDown
// resets both.
class CompactScreenShot : public UiFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.user.username = QStringLiteral("Ada 洛夫莱斯");
        p.lastLoginName = QStringLiteral("ada@example.org");
        p.rememberPassword = true;
        p.localPassword = QStringLiteral("s3cret-pw");
        // 3600 * 1000 ms is one hour before the fixture's clock, so the last login is equally old
        // on every run.
        p.lastLogined = clock->now().addMilliseconds(-3600 * 1000);
        getProfile->setDefault(DataResponse<Profile>::ok(p));
        // Awaited so that the cubit already holds the profile when a screen is built from it.
        awaitTask(profile->getProfile());
        injector.registerSingleton(profile);
        injector.registerSingleton(auth);
        injector.registerSingleton(sync);
        registerScreens();
    }

    void TearDown() override
    {
        UiFactories::currentLocation.set({});
        resetScreenshotLook();
        UiFixture::TearDown();
    }

    // Takes a screen that is already built, so the look has to be applied before the call. The
    // name becomes part of the picture's file name, and the returned path serves for messages.
    QString shoot(QWidget &screen, const char *name)
    {
        const auto [language, dark] = GetParam();
        screen.resize(LoginScreen::windowSize);
        screen.show();
        // Lets pending layout and paint events run, so that the picture shows the final
        // arrangement.
        processEvents();
        const QImage shot = screen.grab().toImage();
        const QString file = screenshotFile(QString::fromLatin1(name), language, dark);
        saveScreenshot(shot, file);
        expectPictureLooksRight(&screen, file);
        // The box shows in its own colour.
        auto *box = screen.findChild<CompactScreenBox *>();
        // A point 6 px below the top of the box, halfway across: (150, 6) for a box 300 px wide.
        // The colours must match exactly, so anything drawn over this spot fails the check.
        const QPoint inside = box->mapTo(&screen, QPoint(box->width() / 2, 6));
        EXPECT_EQ(shot.pixelColor(inside), box->boxColor()) << file.toStdString();
        return file;
    }

    void applyLook()
    {
        const auto [language, dark] = GetParam();
        applyScreenshotLook(language, dark);
    }

    // Declared before profile because members are initialised in this order and the cubit's
    // initialiser uses it.
    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    // No answers are set for the use cases of this bloc and of the sync cubit below: the tests
    // only draw the screens and press nothing.
    std::shared_ptr<AuthenticationBloc> auth = std::make_shared<AuthenticationBloc>(
        std::make_shared<ScriptedUseCase<bool>>(), std::make_shared<ScriptedUseCase<User, LoginParams>>(),
        std::make_shared<ScriptedUseCase<bool>>(), std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>());
    std::shared_ptr<SyncCubit> sync = std::make_shared<SyncCubit>(
        std::make_shared<ScriptedUseCase<SyncTask, SyncParams>>(), std::make_shared<ScriptedUseCase<void, SyncParams>>(),
        std::make_shared<ScriptedUseCase<void, SyncParams>>(), std::nullopt, std::nullopt);
};

TEST_P(CompactScreenShot, Login)
{
    // Comes before the screen is constructed, so that its texts and colours are made in the chosen
    // language and look.
    applyLook();
    UiFactories::currentLocation.set([] { return QStringLiteral("/login"); });
    LoginScreen screen;
    shoot(screen, "login_screen");
    // The remember-password row has room for its whole label in both languages.
    auto *remember = screen.findChild<QWidget *>(QStringLiteral("rememberPassword"));
    EXPECT_GE(remember->width(), remember->sizeHint().width());
}

TEST_P(CompactScreenShot, FirstSync)
{
    applyLook();
    UiFactories::currentLocation.set([] { return QStringLiteral("/first-sync"); });
    FirstSyncScreen screen;
    shoot(screen, "first_sync_screen");
}

INSTANTIATE_TEST_SUITE_P(Looks, CompactScreenShot,
                         screenshotLooks());

} // namespace
