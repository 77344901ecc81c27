/*
 * Fills the page tree's environment with functions that read their value at each call, so a change
 * of user or connection is seen without making the tree again.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_environment.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/features/profile/bloc/profile_cubit.h"

PageTreeEnvironment applicationPageTreeEnvironment()
{
    // The functions keep this bare pointer, so the cubit must outlive each copy of the
    // environment.
    ProfileCubit *profile = &injector.get<ProfileCubit>();
    PageTreeEnvironment environment;
    environment.signedInUserId = [profile] { return profile->state().user.id; };
    environment.defaultNotebookName = [profile] {
        const auto &setting = profile->state().desktopSetting;
        return setting ? setting->defaultNotebookName : QString();
    };
    environment.isOnline = [] { return Global::isOnline; };
    environment.marathonInProgress = [] { return UiFactories::writingMarathonInProgress.make(); };
    return environment;
}
