#include "app/core/localization/locale_cubit.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/reposities/profile_reposity_impl.h"
#include "domain/usecases/auth/get_profile_usecase.h"
#include "domain/usecases/auth/save_profile_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_preferences_store.h"
#include "fakes/fake_sync_reposity.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

namespace {

QCoro::Task<void> passGate(std::shared_ptr<FakeGate> gate)
{
    co_await *gate;
}

// The profile holder over the real profile use cases and repository, on in-memory
// preferences and credentials. A save writes the secrets first and the JSON last, so
// while a save waits in the credential store the stored JSON is still the old one.
class ProfileCubitTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        awaitTask(reposity->saveProfile(initial()));
        cubit = injector.registerSingleton(std::make_shared<ProfileCubit>(
            std::make_shared<GetProfileUseCase>(reposity, sync), std::make_shared<SaveProfileUseCase>(reposity, users),
            std::make_shared<ScriptedUseCase<ImageQuota, QString>>()));
        cubit->setOpacityApplier([this](double o) { opacities.append(o); });
        awaitTask(cubit->getProfile());
    }

    static Profile initial()
    {
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.accessToken = QStringLiteral("token");
        p.locale = QStringLiteral("en_US");
        DesktopSetting s;
        s.fontFamily = QStringLiteral("serif");
        p.desktopSetting = s;
        return p;
    }

    Profile stored() { return *awaitTask(reposity->getProfile()).data; }

    // Every credential write (so every save) waits until pump() lets it go.
    void holdSaves()
    {
        credentials->beforeWrite = [gate = gate](QString) { return passGate(gate); };
    }
    // Lets held saves go one at a time until none waits, then stops holding.
    void pump()
    {
        while (gate->waitingCount() > 0) {
            gate->open();
            gate->close();
        }
        credentials->beforeWrite = nullptr;
    }

    std::shared_ptr<FakePreferencesStore> preferences = std::make_shared<FakePreferencesStore>();
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    PreferencesDataSource source{preferences, credentials};
    std::shared_ptr<ProfileReposityImpl> reposity = std::make_shared<ProfileReposityImpl>(source);
    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeSyncReposity> sync = std::make_shared<FakeSyncReposity>();
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    std::shared_ptr<ProfileCubit> cubit;
    QList<double> opacities;
};

TEST_F(ProfileCubitTest, ASettingChangeThenAThemeToggleAndALocaleChangeAllReachMemoryAndStorage)
{
    auto theme = injector.registerSingleton(std::make_shared<ThemeCubit>(std::make_shared<DefaultTheme>(),
                                                                         AppThemes::light, QString(), injector));
    auto locale = injector.registerSingleton(std::make_shared<LocaleCubit>(injector, LocaleCubit::split("en_US")));
    holdSaves();

    cubit->updateDesktopSetting([](DesktopSetting &s) { s.editorWidth = QStringLiteral("wide"); });
    theme->toggle();
    locale->changeLocale(QStringLiteral("zh_CN"));
    pump();
    awaitTask(cubit->drain());

    const Profile inStorage = stored();
    for (const Profile &p : {cubit->state(), inStorage}) {
        ASSERT_TRUE(p.desktopSetting);
        EXPECT_EQ(p.desktopSetting->editorWidth, QStringLiteral("wide"));
        EXPECT_EQ(p.appTheme, 1);
        EXPECT_EQ(p.locale, QStringLiteral("zh_CN"));
    }
    EXPECT_EQ(inStorage.desktopSetting->theme, 1); // stored inside the settings too
    // The theme's save sent the settings to the server.
    ASSERT_FALSE(users->sentSettings.isEmpty());
    EXPECT_EQ(users->sentSettings.last().second.theme, 1);
}

TEST_F(ProfileCubitTest, ReadsSeeEarlierSavesAndNeverTakeBackALaterUpdate)
{
    holdSaves();
    cubit->updateDesktopSetting([](DesktopSetting &s) { s.editorWidth = QStringLiteral("wide"); });
    // Issued while that save is in flight: it waits for it and sees what it stored.
    auto before = cubit->getProfile();
    // Made while the read waits: the read's answer must not take it back on screen.
    Profile hidden = cubit->state();
    hidden.showSideMenu = false;
    cubit->updateProfile(ProfileParams{.profile = hidden});
    pump();

    const Profile first = awaitTask(std::move(before));
    EXPECT_EQ(first.desktopSetting->editorWidth, QStringLiteral("wide"));
    EXPECT_FALSE(first.showSideMenu);
    EXPECT_FALSE(cubit->state().showSideMenu);
    EXPECT_FALSE(stored().showSideMenu);
    EXPECT_EQ(stored().desktopSetting->editorWidth, QStringLiteral("wide"));
}

TEST_F(ProfileCubitTest, ToggleOpacity)
{
    cubit->toggleOpacity();
    awaitTask(cubit->drain());
    EXPECT_TRUE(stored().desktopSetting->enableWindowOpacity);
    cubit->toggleOpacity();
    awaitTask(cubit->drain());
    EXPECT_EQ(opacities, (QList<double>{0.87, 1.0}));
    EXPECT_FALSE(cubit->state().desktopSetting->enableWindowOpacity);
    EXPECT_FALSE(stored().desktopSetting->enableWindowOpacity);
    EXPECT_EQ(users->sentSettings.size(), 2); // each toggle is saved with the settings sent

    // A profile without settings takes the change on top of the defaults.
    Profile bare = cubit->state();
    bare.desktopSetting.reset();
    bare.appTheme = 1;
    cubit->updateProfile(ProfileParams{.profile = bare});
    cubit->toggleOpacity();
    awaitTask(cubit->drain());
    const Profile after = stored();
    ASSERT_TRUE(after.desktopSetting);
    EXPECT_TRUE(after.desktopSetting->enableWindowOpacity);
    EXPECT_EQ(after.desktopSetting->windowOpacity, 87);
    EXPECT_EQ(after.desktopSetting->theme, 1);
    EXPECT_EQ(opacities.last(), 0.87);
}

} // namespace
