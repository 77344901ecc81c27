#pragma once

#include "domain/core/params.h"
#include "domain/entities/profile.h"

#include <QCoroTask>

// What the holders of the shell below the features need of the profile: its present
// value, a read of the stored one and a save. The profile holder implements it and is
// registered under it too (Injector: RegisteredAs).
class ProfileAccess {
public:
    virtual ~ProfileAccess() = default;

    virtual const Profile &currentProfile() const = 0;
    // Reads the stored profile; answers the profile as it now is (never fails).
    virtual QCoro::Task<Profile> getProfile() = 0;
    // Makes `params.profile` current and queues its save.
    virtual void updateProfile(ProfileParams params) = 0;
};
