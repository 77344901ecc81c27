/*
 * Signs in on the server, makes sure a local user exists, then merges the sign-in into the stored
 * profile and saves it once at the end. A refused login returns before anything local is touched.
 */
#include "domain/usecases/auth/login_usecase.h"

LoginUseCase::LoginUseCase(std::shared_ptr<UserReposity> userReposity,
                           std::shared_ptr<ProfileReposity> profileReposity)
    : userReposity_(std::move(userReposity)), profileReposity_(std::move(profileReposity))
{
}

QCoro::Task<DataResponse<User>> LoginUseCase::call(LoginParams params)
{
    const auto login = co_await userReposity_->login(params.account, params.password);
    if (!login.success || !login.data)
        co_return login;
    const User &signedIn = *login.data;

    // The copy may be replaced by the created record below; token and login name still come from
    // the server's answer.
    User user = signedIn;
    const auto local = co_await userReposity_->get(user.id);
    if (!local.data) {
        const auto created = co_await userReposity_->create(user);
        if (created.success && created.data)
            user = *created.data;
    }

    const auto stored = co_await profileReposity_->getProfile();
    Profile profile = stored.success && stored.data ? *stored.data : Profile();
    profile.user = user;
    if (!user.id.isEmpty()) {
        const auto setting = co_await userReposity_->getDesktopSetting(user.id);
        // An answer without data clears the previous settings.
        profile.desktopSetting = setting.data;
    }
    profile.accessToken = signedIn.token;
    profile.lastLoginName = signedIn.username;
    profile.rememberPassword = params.rememberPassword;
    profile.lastLogined = DateTime::now();
    // Trimmed as login() does: "abc " is kept as "abc". Not remembering erases an earlier
    // password.
    profile.localPassword = params.rememberPassword ? params.password.trimmed() : QString();

    co_await profileReposity_->saveProfile(profile);
    co_return login;
}
