#include "domain/usecases/auth/save_profile_usecase.h"

#include "core/utils/helper.h"

SaveProfileUseCase::SaveProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity,
                                       std::shared_ptr<UserReposity> userReposity)
    : profileReposity_(std::move(profileReposity)), userReposity_(std::move(userReposity))
{
}

QCoro::Task<DataResponse<void>> SaveProfileUseCase::call(ProfileParams params)
{
    Profile profile = std::move(params.profile);
    DesktopSetting setting = profile.desktopSetting.value_or(DesktopSetting());
    setting.theme = profile.appTheme;
    profile.desktopSetting = setting;

    co_await profileReposity_->saveProfile(profile);
    // The server's verdict does not matter: the settings are stored locally. Before a
    // sign-in there is no user to send them for (a look changed on the sign-in screen).
    if (params.isSyncDesktopSetting && !profile.user.id.isEmpty()) {
        if (co_await Helper::isConnected())
            co_await userReposity_->updateSetting(profile.user.id, setting);
    }
    co_return DataResponse<void>::ok();
}
