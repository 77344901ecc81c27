#include "app/core/localization/locale_cubit.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/profile/profile_cubit.h"
#include "domain/usecases/auth/get_profile_usecase.h"
#include "domain/usecases/auth/save_profile_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/fake_sync_reposity.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

namespace {

// The profile holder over the real profile use cases and in-memory repositories, with
// the theme and locale holders persisting through it.
class ProfileCubitTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        profiles->profile = stored();
        cubit = injector.registerSingleton(std::make_shared<ProfileCubit>(
            std::make_shared<GetProfileUseCase>(profiles, sync), std::make_shared<SaveProfileUseCase>(profiles, users),
            std::make_shared<ScriptedUseCase<ImageQuota, QString>>()));
        cubit->setOpacityApplier([this](double o) { opacities.append(o); });
        awaitTask(cubit->getProfile());
        profiles->saved.clear();
    }

    static Profile stored()
    {
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.locale = QStringLiteral("en_US");
        DesktopSetting s;
        s.fontFamily = QStringLiteral("serif");
        p.desktopSetting = s;
        return p;
    }

    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeSyncReposity> sync = std::make_shared<FakeSyncReposity>();
    std::shared_ptr<ProfileCubit> cubit;
    QList<double> opacities;

    // Every read and save of the stored profile waits until pump() lets it go.
    void holdStorage()
    {
        gates = {profiles->hold(QStringLiteral("getProfile")), profiles->hold(QStringLiteral("saveProfile"))};
    }
    // Lets the held operations go, one at a time, until none waits; then opens the gates.
    void pump()
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto &gate : gates) {
                if (gate->waitingCount() > 0) {
                    gate->open();
                    gate->close();
                    moved = true;
                }
            }
        }
        for (const auto &gate : gates)
            gate->open();
    }
    QList<std::shared_ptr<FakeGate>> gates;
};

TEST_F(ProfileCubitTest, ASettingChangeThenAThemeToggleAndALocaleChangeAllReachMemoryAndStorage)
{
    auto theme = injector.registerSingleton(std::make_shared<ThemeCubit>(std::make_shared<DefaultTheme>(),
                                                                         AppThemes::light, QString(), injector));
    auto locale = injector.registerSingleton(std::make_shared<LocaleCubit>(injector, LocaleCubit::split("en_US")));
    // Every read and save waits for the test, so all three are in flight together.
    holdStorage();

    cubit->updateDesktopSetting([](DesktopSetting &s) { s.editorWidth = QStringLiteral("wide"); });
    theme->toggle();
    locale->changeLocale(QStringLiteral("zh_CN"));
    pump();
    awaitTask(cubit->drain());

    for (const Profile &p : {cubit->state(), *profiles->profile}) {
        ASSERT_TRUE(p.desktopSetting);
        EXPECT_EQ(p.desktopSetting->editorWidth, QStringLiteral("wide"));
        EXPECT_EQ(p.appTheme, 1);
        EXPECT_EQ(p.desktopSetting->theme, 1); // the theme travels inside the settings
        EXPECT_EQ(p.locale, QStringLiteral("zh_CN"));
    }
    // The theme's save sent the settings to the server; the locale's did not.
    ASSERT_FALSE(users->sentSettings.isEmpty());
    EXPECT_EQ(users->sentSettings.last().second.theme, 1);
}

TEST_F(ProfileCubitTest, AReadAnsweredAfterANewerUpdateDoesNotTakeItBack)
{
    // A read issued after an update sees what the update stored; one issued before an
    // update and answered after it does not take the screen back.
    holdStorage();
    auto before = cubit->getProfile();
    Profile changed = cubit->state();
    changed.showSideMenu = false;
    cubit->updateProfile(ProfileParams{.profile = changed});
    auto after = cubit->getProfile();
    pump();
    EXPECT_FALSE(awaitTask(std::move(before)).showSideMenu);
    EXPECT_FALSE(awaitTask(std::move(after)).showSideMenu);
    EXPECT_FALSE(cubit->state().showSideMenu);
    EXPECT_FALSE(profiles->profile->showSideMenu);
}

TEST_F(ProfileCubitTest, ToggleOpacity)
{
    cubit->toggleOpacity();
    cubit->toggleOpacity();
    awaitTask(cubit->drain());
    EXPECT_EQ(opacities, (QList<double>{0.87, 1.0}));
    EXPECT_FALSE(cubit->state().desktopSetting->enableWindowOpacity);
    ASSERT_GE(profiles->saved.size(), 2);
    EXPECT_TRUE(profiles->saved[profiles->saved.size() - 2].desktopSetting->enableWindowOpacity);
    EXPECT_EQ(users->sentSettings.size(), 2); // each toggle is saved with the settings sent

    // A profile without settings takes the change on top of the defaults.
    Profile bare = cubit->state();
    bare.desktopSetting.reset();
    bare.appTheme = 1;
    cubit->updateProfile(ProfileParams{.profile = bare});
    cubit->toggleOpacity();
    awaitTask(cubit->drain());
    ASSERT_TRUE(profiles->profile->desktopSetting);
    EXPECT_TRUE(profiles->profile->desktopSetting->enableWindowOpacity);
    EXPECT_EQ(profiles->profile->desktopSetting->windowOpacity, 87);
    EXPECT_EQ(profiles->profile->desktopSetting->theme, 1);
    EXPECT_EQ(opacities.last(), 0.87);
}

} // namespace
