/*
 * Lets a test run the start-up of the application's holders on a chosen profile, with scripted
 * answers in place of real use cases. Set-up points the screen factories at simple screens and
 * registers the theme and error services; a test then passes a profile to startHolders, which
 * scripts the answer, goes offline and waits for Bootstrap. The use cases a test may want to steer
 * are members shared with the holders, so they can be scripted before the start and looked at
 * after it. The factories are static and outlive a test, which is why they are set again or
 * emptied around each one.
 */
#pragma once

#include "app/app/bootstrap.h"
#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/error/error_bloc.h"
#include "app/core/routes/route_table.h"
#include "app/core/theme/default_theme.h"
#include "app/shell/window/window_title_bar.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/simple_screen.h"
#include "support/ui/ui_fixture.h"

// The holders of start-up, built on scripted use cases from a stored profile: signed
// in (first-synchronised, offline so no automatic login runs) or signed out.
class ShellFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The routes show stand-in screens here, under the window's own title bar.
        showSimpleScreens();
        registerServices();
        appearance->locale = QStringLiteral("en_US");
    }

    void TearDown() override
    {
        // An empty function takes out whatever a test put into these factories, so that no later
        // test opens its dialog. The screen factories need no such step, as the next set-up
        // overwrites them.
        UiFactories::writingMarathonInProgress.set({});
        UiFactories::updateDialog.set({});
        UiFactories::keymapDialog.set({});
        UiFactories::settingDialog.set({});
        UiFixture::TearDown();
    }

    // Every route shows a stand-in screen of its path, whatever an earlier test set.
    static void showSimpleScreens()
    {
        const std::pair<UiFactory<QWidget *(QWidget *)> *, QString> routes[] = {
            {&UiFactories::loginScreen, RoutePaths::login},
            {&UiFactories::firstSyncScreen, RoutePaths::firstSync},
            {&UiFactories::writingScreen, RoutePaths::writing},
            {&UiFactories::cardFloatScreen, RoutePaths::cardFloat},
        };
        // The path is captured by value because the array is gone when this function returns,
        // while the factories are called later.
        for (const auto &[factory, path] : routes)
            factory->set([path](QWidget *parent) -> QWidget * { return new SimpleScreen(path, parent); });
    }

    // The services of start-up the holders and the root use.
    static void registerServices()
    {
        // The explicit type registers the theme under its interface, so a lookup of VelumarkTheme
        // finds the DefaultTheme.
        injector.registerSingleton<VelumarkTheme>(std::make_shared<DefaultTheme>());
        injector.registerSingleton(std::make_shared<ErrorBloc>());
    }

    // Without an argument the profile carries default desktop settings; passing std::nullopt gives
    // a signed-in user with none stored.
    static Profile signedInProfile(std::optional<DesktopSetting> setting = DesktopSetting())
    {
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.user.username = QStringLiteral("ada");
        p.accessToken = QStringLiteral("token");
        p.locale = QStringLiteral("en_US");
        p.hasFirstSynced = true;
        p.authenticated = true;
        p.desktopSetting = std::move(setting);
        return p;
    }

    // The profile and the connection state must be in place before Bootstrap runs, since start-up
    // reads them; changing them afterwards would come too late for the returned state.
    StartState startHolders(const Profile &profile)
    {
        getProfile->setDefault(DataResponse<Profile>::ok(profile));
        connectivity->setConnected(false);
        const StartState start = awaitTask(Bootstrap::startHolders(useCases()));
        return start;
    }

    // Five of these are the fixture's members, so every call hands out the same objects. The other
    // five are made anew on each call, and a test keeps no handle to them.
    HolderUseCases useCases()
    {
        return HolderUseCases{
            .getProfile = getProfile,
            .saveProfile = saveProfile,
            .checkImageQuotas = std::make_shared<ScriptedUseCase<ImageQuota, QString>>(),
            .logout = logout,
            .login = std::make_shared<ScriptedUseCase<User, LoginParams>>(),
            .autoLogin = autoLogin,
            .deleteAccount = std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>(),
            .uploadImageQiniu = std::make_shared<ScriptedUseCase<QString, UploadParams>>(),
            .ocr = std::make_shared<ScriptedUseCase<QString, OCRParams>>(),
            .checkUpdate = checkUpdate,
        };
    }

    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saveProfile =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::shared_ptr<ScriptedUseCase<bool>> autoLogin = std::make_shared<ScriptedUseCase<bool>>();
    // Logout alone is built with an answer, a success; getProfile receives its own in
    // startHolders.
    std::shared_ptr<ScriptedUseCase<bool>> logout = std::make_shared<ScriptedUseCase<bool>>(DataResponse<bool>::ok(true));
    std::shared_ptr<ScriptedUseCase<DynamicValue>> checkUpdate = std::make_shared<ScriptedUseCase<DynamicValue>>();
};
