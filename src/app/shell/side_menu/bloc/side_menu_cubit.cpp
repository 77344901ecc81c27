/*
 * Holds the shown flag and saves its changes. toggle emits the next state, and onChange then
 * starts persistSideMenu as a coroutine that the caller does not wait for, with a message for a
 * failed save.
 */
#include "app/shell/side_menu/bloc/side_menu_cubit.h"

#include "app/core/di/injector.h"
#include "app/core/state/async.h"
#include "app/features/profile/bloc/profile_cubit.h"

namespace {
QCoro::Task<void> persistSideMenu(Injector *locator, bool isShow)
{
    ProfileCubit &profiles = locator->get<ProfileCubit>();
    // profiles is used again after this suspension, so the ProfileCubit must live until the save
    // is done.
    Profile profile = co_await profiles.getProfile();
    profile.showSideMenu = isShow;
    profiles.updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = false});
}
} // namespace

SideMenuCubit::SideMenuCubit(Injector &locator, bool isShow, QObject *parent)
    : Cubit(SideMenuState{isShow}, parent), locator_(locator)
{
}

void SideMenuCubit::toggle(std::optional<bool> isShow)
{
    const SideMenuState next{isShow.value_or(!state().isShow)};
    // Showing a shown menu is no change, also before any change was made.
    if (next == state())
        return;
    emitState(next);
}

void SideMenuCubit::onChange(const SideMenuState &, const SideMenuState &next)
{
    launch(persistSideMenu(&locator_, next.isShow), QStringLiteral("saving the side menu failed"));
}
