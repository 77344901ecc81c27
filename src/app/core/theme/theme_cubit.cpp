/*
 * Builds a complete look (UI theme plus markdown style sheet) for light or dark and emits it as
 * the cubit's state. toggle, changeTheme and followSystemTheme all go through getThemeSatate, and
 * onChange then starts a coroutine that writes the choice into the profile. The screen therefore
 * does not wait for the save.
 */
#include "app/core/theme/theme_cubit.h"

#include "app/core/di/injector.h"
#include "app/core/profile/profile_access.h"
#include "app/core/state/async.h"
#include "app/core/theme/velumark_theme.h"
#include "core/utils/helper.h"

namespace {
// Parameters are a pointer and a value because the coroutine goes on after its caller returned;
// the injector must outlive it.
QCoro::Task<void> persistTheme(Injector *locator, AppThemes theme)
{
    ProfileAccess &profiles = locator->get<ProfileAccess>();
    // The whole profile is fetched and written back with just `appTheme` altered (1 for dark, 0
    // otherwise), so its other fields are kept.
    Profile profile = co_await profiles.getProfile();
    profile.appTheme = theme == AppThemes::dark ? 1 : 0;
    profiles.updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = true});
}
} // namespace

// The base class is initialised before the members, so stateWith still reads `theme` before it is
// moved into theme_.
ThemeCubit::ThemeCubit(std::shared_ptr<VelumarkTheme> theme, AppThemes start, const QString &fontFamily,
                       Injector &locator, QObject *parent)
    : Cubit(stateWith(*theme, start, fontFamily), parent), theme_(std::move(theme)), locator_(locator)
{
}

ThemeState ThemeCubit::stateWith(const VelumarkTheme &look, AppThemes theme, const QString &fontFamily)
{
    if (theme == AppThemes::light)
        return ThemeState{theme, look.lightTheme(), look.lightMarkdownStyleSheet(fontFamily)};
    return ThemeState{AppThemes::dark, look.darkTheme(), look.darkMarkdownStyleSheet(fontFamily)};
}

// Read anew for each look, so a changed editor font reaches the markdown style at the next switch.
// `fontFamily` from the constructor serves the starting state only.
QString ThemeCubit::profileFontFamily() const
{
    if (!locator_.isRegistered<ProfileAccess>())
        return {};
    const Profile &profile = locator_.get<ProfileAccess>().currentProfile();
    return profile.desktopSetting ? profile.desktopSetting->fontFamily : QString();
}

ThemeState ThemeCubit::getThemeSatate(AppThemes theme) const
{
    return stateWith(*theme_, theme, profileFontFamily());
}

void ThemeCubit::toggle()
{
    emitState(getThemeSatate(state().isDark() ? AppThemes::light : AppThemes::dark));
}

void ThemeCubit::changeTheme(AppThemes theme)
{
    emitState(getThemeSatate(theme));
}

void ThemeCubit::followSystemTheme()
{
    if (!state().isDark() && Helper::isSystemDarkMode())
        toggle();
}

void ThemeCubit::onChange(const ThemeState &, const ThemeState &next)
{
    launch(persistTheme(&locator_, next.theme), QStringLiteral("saving the theme failed"));
}
