/*
 * Emits the new location, then reads the profile asynchronously and sets the window up from the
 * two together. Each run takes a number from generation_, and a run that is no longer the newest
 * when its read ends makes no window calls. Compact routes take small sizes, while other locations
 * keep the full-window defaults.
 */
#include "app/core/routes/navigation_cubit.h"

#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_table.h"
#include "app/core/state/async.h"

#include <QPointer>

bool NavigationState::isCompact() const
{
    return RouteTable::compactRoutes().contains(location);
}

NavigationCubit::NavigationCubit(QString location, std::shared_ptr<GetProfile> getProfileUseCase, QObject *parent)
    : Cubit(NavigationState{std::move(location)}, parent), getProfileUseCase_(std::move(getProfileUseCase))
{
}

void NavigationCubit::changeNavigation(const QString &location)
{
    if (location.isEmpty())
        return;
    emitState(NavigationState{location});
    launch(resizeWindow(), QStringLiteral("sizing the window failed"));
}

QCoro::Task<void> NavigationCubit::resizeWindow()
{
    // If run 1 is still reading when run 2 starts, run 1 later finds 2 here and stops.
    const quint64 generation = ++generation_;
    co_await applyGeometry(generation);
}

QCoro::Task<void> NavigationCubit::applyGeometry(quint64 generation)
{
    QPointer<NavigationCubit> self(this);
    QSize minimumSize = Global::fullWindowMinimumSize;
    QSize size = Global::fullWindowSize;
    QPointF position(-1, -1);

    const DataResponse<Profile> answer = co_await getProfileUseCase_->call(NoParams{});
    // The cubit may be destroyed during the read, so self is tested before the member generation_
    // is touched.
    if (!self || generation != generation_)
        co_return;
    // An answer without data falls back to a default profile, so the window is still set up.
    const Profile profile = answer.data.value_or(Profile());
    const NavigationState navigation = state();

    const bool alwaysOnTop = profile.desktopSetting ? profile.desktopSetting->enableAlwaysOnTop : true;
    double opacity = 1.0;
    // The setting is a percentage: 85 becomes 0.85.
    if (profile.desktopSetting && profile.desktopSetting->enableWindowOpacity)
        opacity = profile.desktopSetting->windowOpacity / 100.0;

    if (navigation.isCompact()) {
        minimumSize = RouteWindowSizes::cardFloat;
        if (navigation.location == RoutePaths::cardFloat) {
            // A zero in either dimension counts as nothing stored. A stored 300.4 x 500 rounds to
            // 300x500, and the 360 minimum then widens it to 360x500.
            const bool stored = profile.cardFloatWindowWidth != 0 && profile.cardFloatWindowHeight != 0;
            size = stored ? QSize(qRound(profile.cardFloatWindowWidth), qRound(profile.cardFloatWindowHeight))
                          : RouteWindowSizes::cardFloat;
            position = Global::cardFloatWindowPosition;
        } else if (navigation.location == RoutePaths::login) {
            size = RouteWindowSizes::login;
            opacity = 1.0;
        } else {
            size = RouteWindowSizes::firstSync;
            opacity = 1.0;
        }
    }

    const std::shared_ptr<WindowManager> window = PlatformLayers::get().windowManager;
    if (!window)
        co_return;
    window->setResizable(true);
    window->setOpacity(opacity);
    window->setAlwaysOnTop(alwaysOnTop);
    // The minimum goes before the size, since Qt would raise a smaller size to the old minimum.
    window->setMinimumSize(minimumSize);
    window->setSize(size);
    // A -1 in either coordinate means centring, which needs the size set above because it measures
    // the frame.
    if (position.x() != -1 && position.y() != -1)
        window->setPosition(position.toPoint());
    else
        window->center();
}
