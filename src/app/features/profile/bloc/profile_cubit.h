#pragma once

#include "app/core/profile/profile_access.h"
#include "app/core/state/cubit.h"
#include "core/utils/async_mutex.h"
#include "domain/core/usecase.h"
#include "domain/entities/image_quota.h"
#include "domain/entities/profile.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <tuple>

// The one holder of the profile: every change is emitted at once and then stored.
//
// Reads and saves of the stored profile take turns in one queue, in the order they
// were asked for, so a read issued after an update sees what that update stored. A
// read that comes back after a newer update was made in memory does not overwrite it
// on screen (the memory is ahead; that update's save is already queued).
class ProfileCubit : public Cubit<Profile>, public ProfileAccess {
public:
    using RegisteredAs = std::tuple<ProfileAccess>;
    using GetProfile = UseCase<Profile, NoParams>;
    using SaveProfile = UseCase<void, ProfileParams>;
    using CheckImageQuotas = UseCase<ImageQuota, QString>;

    ProfileCubit(std::shared_ptr<GetProfile> getProfileUseCase, std::shared_ptr<SaveProfile> saveProfileUseCase,
                 std::shared_ptr<CheckImageQuotas> checkImageQuotasUseCase, QObject *parent = nullptr);

    // Reads the stored profile (with its derived flags), emits it and answers the
    // state as it now is. Never fails: a read that throws leaves the state as it is.
    QCoro::Task<Profile> getProfile() override;
    // Emits params.profile now and queues its save; the outcome is logged, not reported.
    void updateProfile(ProfileParams params) override;
    const Profile &currentProfile() const override { return state(); }
    // Flips the window-opacity switch of the desktop settings (the defaults when the
    // profile has none), applies the opacity to the window and saves with the
    // settings sent to the server.
    void toggleOpacity();
    QCoro::Task<DataResponse<ImageQuota>> checkImageQuotas();

    // A change of the desktop settings, made on the profile's settings or, when it has
    // none yet, on the default settings (their theme the profile's), then updateProfile.
    void updateDesktopSetting(const std::function<void(DesktopSetting &)> &change, bool syncSetting = true);
    // The profile's settings or the defaults a save would store.
    static DesktopSetting desktopSettingOf(const Profile &profile);

    // Ends when every read and save queued before the call has finished.
    QCoro::Task<void> drain();

    // Where the window opacity goes (the window manager, once there is a window).
    void setOpacityApplier(std::function<void(double opacity)> apply) { applyOpacity_ = std::move(apply); }

private:
    QCoro::Task<void> save(ProfileParams params);

    std::shared_ptr<GetProfile> getProfileUseCase_;
    std::shared_ptr<SaveProfile> saveProfileUseCase_;
    std::shared_ptr<CheckImageQuotas> checkImageQuotasUseCase_;
    std::function<void(double)> applyOpacity_;
    AsyncMutex queue_;
    quint64 updateSerial_ = 0;
};
