/*
 * Holds the profile in memory and mirrors it to the store through use cases. An update raises a
 * serial, is emitted and then launches its save; changes to the desktop settings end in that same
 * path. Reads and saves hold one mutex while they run, and a read compares the serial it started
 * with before emitting. The image quota check takes no turn in that queue.
 */
#include "app/features/profile/bloc/profile_cubit.h"

#include "app/core/state/async.h"
#include "core/utils/logger.h"

ProfileCubit::ProfileCubit(std::shared_ptr<GetProfile> getProfileUseCase,
                           std::shared_ptr<SaveProfile> saveProfileUseCase,
                           std::shared_ptr<CheckImageQuotas> checkImageQuotasUseCase, QObject *parent)
    : Cubit<Profile>(Profile(), parent),
      getProfileUseCase_(std::move(getProfileUseCase)),
      saveProfileUseCase_(std::move(saveProfileUseCase)),
      checkImageQuotasUseCase_(std::move(checkImageQuotasUseCase))
{
}

QCoro::Task<Profile> ProfileCubit::getProfile()
{
    // Taken before waiting for the turn, so an update made while this read is queued or running
    // counts as newer. Issued at 3 with the serial now 4, the read emits nothing and the caller
    // gets the updated state.
    const quint64 issuedAt = updateSerial_;
    const LifetimeToken alive = lifetime();
    auto turn = co_await queue_.lock();
    const NoParams none;
    DataResponse<Profile> read = co_await guarded(getProfileUseCase_->call(none));
    // The cubit may be gone after the wait; no member may be touched before this check.
    if (!alive)
        co_return Profile();
    if (!read.success && read.failure)
        Logger::error(QStringLiteral("reading the profile failed"), read.failure->error);
    // Emitted while the turn is held: a listener's updateProfile queues behind it.
    if (read.success && read.data && updateSerial_ == issuedAt)
        emitState(*read.data);
    turn.release();
    co_return state();
}

void ProfileCubit::updateProfile(ProfileParams params)
{
    // Raised before emitting, so a listener that calls getProfile from the emission gets a read
    // carrying the new serial.
    ++updateSerial_;
    emitState(params.profile);
    launch(save(std::move(params)), QStringLiteral("saving the profile failed"));
}

QCoro::Task<void> ProfileCubit::save(ProfileParams params)
{
    auto turn = co_await queue_.lock();
    const DataResponse<void> saved = co_await guarded(saveProfileUseCase_->call(std::move(params)));
    if (!saved.success)
        Logger::error(QStringLiteral("saving the profile failed"), saved.failure ? saved.failure->error : nullptr);
}

DesktopSetting ProfileCubit::desktopSettingOf(const Profile &profile)
{
    if (profile.desktopSetting)
        return *profile.desktopSetting;
    DesktopSetting defaults;
    defaults.theme = profile.appTheme;
    return defaults;
}

void ProfileCubit::updateDesktopSetting(const std::function<void(DesktopSetting &)> &change, bool syncSetting)
{
    // The change works on a copy; listeners see it only once updateProfile emits the whole
    // profile.
    DesktopSetting setting = desktopSettingOf(state());
    change(setting);
    Profile profile = state();
    profile.desktopSetting = setting;
    updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = syncSetting});
}

void ProfileCubit::toggleOpacity()
{
    const DesktopSetting current = desktopSettingOf(state());
    const bool enable = !current.enableWindowOpacity;
    // The stored opacity is a percentage: 80 gives 0.8 when switched on, and switching off gives
    // 1.0 but keeps the 80 for next time.
    if (applyOpacity_)
        applyOpacity_(enable ? current.windowOpacity / 100.0 : 1.0);
    updateDesktopSetting([enable](DesktopSetting &s) { s.enableWindowOpacity = enable; }, true);
}

QCoro::Task<DataResponse<ImageQuota>> ProfileCubit::checkImageQuotas()
{
    const QString userId = state().user.id;
    DataResponse<ImageQuota> quota = co_await guarded(checkImageQuotasUseCase_->call(userId));
    co_return quota;
}

QCoro::Task<void> ProfileCubit::drain()
{
    // Nothing is done with the turn; getting it means the earlier holders are done, and it is
    // given back on return.
    auto turn = co_await queue_.lock();
}
