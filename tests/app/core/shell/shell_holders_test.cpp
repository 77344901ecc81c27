/*
 * Runs the shell's state holders (errors, network, theme, side menu, locale and vendor calls)
 * through their edge cases. Theme, side menu and locale changes are persisted through a profile
 * cubit found in the injector, whose scripted use cases read and write one stored profile in
 * memory. Saves are asynchronous, so a case drains the profile cubit before it looks at what was
 * saved. The cases run in one fixture, one after another, with the recorded saves and the stored
 * profile reset before each.
 */
#include "app/core/error/error_bloc.h"
#include "app/core/global/global.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/network/network_cubit.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_cubit.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "core/utils/errors.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

namespace {

// The shell's small holders, with a profile holder on scripted use cases behind them.
class ShellHoldersTest : public UiFixture {
protected:
    // The base set-up comes first, because the injector used below belongs to it. Loading and
    // saving share storedProfile, so a load after a save returns the saved values. The profile
    // cubit is registered as a singleton so that holders given only the injector can reach it.
    void SetUp() override
    {
        UiFixture::SetUp();
        getProfile->answerWith([this](const NoParams &) { return DataResponse<Profile>::ok(storedProfile); });
        saveProfile->onCall = [this](const ProfileParams &p) { storedProfile = p.profile; };
        profiles = injector.registerSingleton(std::make_shared<ProfileCubit>(
            getProfile, saveProfile, std::make_shared<ScriptedUseCase<ImageQuota, QString>>()));
    }

    // Each call replaces the cubit kept in themeCubit, so a reference from an earlier call must
    // not be used after the next one.
    ThemeCubit &theme(AppThemes start)
    {
        themeCubit = std::make_shared<ThemeCubit>(std::make_shared<DefaultTheme>(), start, QString(), injector);
        return *themeCubit;
    }

    // Stands for the stored profile: the load answers with it and each save overwrites it.
    Profile storedProfile;
    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saveProfile =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::shared_ptr<ProfileCubit> profiles;
    std::shared_ptr<ThemeCubit> themeCubit;
};

TEST_F(ShellHoldersTest, EdgeCases)
{
    // Each body is a lambda, so a failing ASSERT leaves only that case and the loop goes on with
    // the next.
    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"two identical HTTP errors give two states",
         [this] {
             ErrorBloc errors;
             StateRecorder<ErrorBloc> seen(errors);
             // Both events carry this same pointer, so the failure cannot tell the two states
             // apart; the second must still reach the listener.
             const FailurePtr failure = makeFailure({.type = ErrorType::network});
             errors.add(HttpErrored{failure});
             errors.add(HttpErrored{failure});
             ASSERT_EQ(seen.count(), 2);
             EXPECT_EQ(seen.states[1].failure, failure);
             EXPECT_EQ(seen.states[1].status, ErrorStatus::onHttpError);
             EXPECT_TRUE(seen.states[1].time.has_value());
         }},
        {"connectivity is read at construction and follows a change of medium",
         [this] {
             connectivity->setResult(ConnectivityResult::wifi);
             // Set to the wrong value on purpose, so that finding it true below proves the
             // constructor wrote it.
             Global::isOnline = false;
             NetworkCubit network;
             // No change is ever reported here: the present state counts all the same.
             EXPECT_TRUE(network.state().isConnected);
             EXPECT_TRUE(Global::isOnline);
             StateRecorder<NetworkCubit> seen(network);
             // Wifi to ethernet stays connected all the way, yet it is emitted, because the medium
             // is part of the state.
             connectivity->setResult(ConnectivityResult::ethernet);
             ASSERT_EQ(seen.count(), 1);
             EXPECT_EQ(seen.last().result, ConnectivityResult::ethernet);
             EXPECT_TRUE(seen.last().isConnected);
             connectivity->setResult(ConnectivityResult::none);
             EXPECT_FALSE(seen.last().isConnected);
             // The global flag follows the loss as well as the gain of the connection.
             EXPECT_FALSE(Global::isOnline);
         }},
        {"following the system theme turns light into dark, never dark into light",
         [this] {
             // A light system with a dark choice: following it leaves the choice alone.
             appearance->setDarkMode(false);
             ThemeCubit &dark = theme(AppThemes::dark);
             dark.followSystemTheme();
             EXPECT_EQ(dark.state().theme, AppThemes::dark);
             // A dark system with a light choice: this is the one direction that changes the
             // theme.
             appearance->setDarkMode(true);
             ThemeCubit &light = theme(AppThemes::light);
             light.followSystemTheme();
             EXPECT_EQ(light.state().theme, AppThemes::dark);
             EXPECT_TRUE(light.state().themeData.isDark());
             // The save runs behind the profile cubit's queue, so the stored value may be read
             // only after the drain.
             awaitTask(profiles->drain());
             // The theme is stored as a number, and dark is 1.
             EXPECT_EQ(storedProfile.appTheme, 1);
             // A theme change asks for the desktop settings to be synced too; the side-menu case
             // below expects the opposite.
             EXPECT_TRUE(saveProfile->calls.last().isSyncDesktopSetting);
         }},
        {"a side-menu toggle to its present value emits and saves nothing",
         [this] {
             SideMenuCubit menu(injector, true);
             StateRecorder<SideMenuCubit> seen(menu);
             menu.toggle(true);
             // Drained before the check for no saves, or a save still in the queue would go
             // unnoticed.
             awaitTask(profiles->drain());
             EXPECT_EQ(seen.count(), 0);
             EXPECT_TRUE(saveProfile->calls.isEmpty());
             // Without an argument the toggle flips the present value, here from shown to hidden.
             menu.toggle();
             awaitTask(profiles->drain());
             EXPECT_FALSE(menu.state().isShow);
             ASSERT_EQ(saveProfile->calls.size(), 1);
             EXPECT_FALSE(saveProfile->calls.last().profile.showSideMenu);
             EXPECT_FALSE(saveProfile->calls.last().isSyncDesktopSetting);
         }},
        {"choosing the present locale still emits and persists",
         [this] {
             LocaleCubit locale(injector, LocaleCubit::split(QStringLiteral("zh_CN")));
             StateRecorder<LocaleCubit> seen(locale);
             locale.changeLocale(QStringLiteral("zh_CN"));
             locale.changeLocale(QStringLiteral("en"));
             awaitTask(profiles->drain());
             // The first choice equals the starting locale and still counts, so two choices give
             // two states and two saves.
             EXPECT_EQ(seen.count(), 2);
             ASSERT_EQ(saveProfile->calls.size(), 2);
             EXPECT_EQ(saveProfile->calls[0].profile.locale, QStringLiteral("zh_CN"));
             // The saved form is language, underscore, country. With no country the underscore
             // stays, so "en" is saved as "en_".
             EXPECT_EQ(saveProfile->calls[1].profile.locale, QStringLiteral("en_"));
         }},
        {"vendor answers never throw",
         [this] {
             auto upload = std::make_shared<ScriptedUseCase<QString, UploadParams>>(DataResponse<QString>::ok());
             auto ocr = std::make_shared<ScriptedUseCase<QString, OCRParams>>();
             auto update = std::make_shared<ScriptedUseCase<DynamicValue>>();
             VendorCubit vendor(upload, ocr, update);
             // A failed upload still comes back as a success, with an empty string as its data. A
             // caller has to look at the data to know whether there is an image.
             upload->throwNext(HttpError(QStringLiteral("upload"), 500));
             const auto uploaded = awaitTask(vendor.uploadImageQiniu(QString(), QStringLiteral("/tmp/a.png")));
             EXPECT_TRUE(uploaded.success);
             EXPECT_EQ(uploaded.data, QString());
             // The same kind of error in text recognition is reported as a failure that carries
             // its details, unlike the upload above.
             ocr->throwNext(HttpError(QStringLiteral("ocr"), 0));
             const auto text = awaitTask(vendor.ocr(QStringLiteral("u1"), QStringLiteral("aGk=")));
             EXPECT_FALSE(text.success);
             ASSERT_TRUE(text.failure);
             update->queue(DataResponse<DynamicValue>::ok(QVariantMap{{"version", "1.2.10"}}));
             const auto info = awaitTask(vendor.checkUpdate());
             // The version stays text from answer to caller; read as a number, 1.2.10 would have
             // no meaning.
             EXPECT_EQ(info.data->value("version").toString(), QStringLiteral("1.2.10"));
             update->throwNext(HttpError(QStringLiteral("update"), 502));
             EXPECT_FALSE(awaitTask(vendor.checkUpdate()).success);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the last case saved and stored. The profile cubit itself is not rebuilt, so
        // it lives through all the cases.
        saveProfile->calls.clear();
        storedProfile = Profile();
        c.run();
    }
}

} // namespace
