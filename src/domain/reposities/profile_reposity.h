#pragma once

#include "domain/core/data_response.h"
#include "domain/entities/profile.h"

#include <QCoroTask>

class ProfileReposity {
public:
    virtual ~ProfileReposity() = default;
    // The stored profile, or the default one when none is stored or it cannot be read.
    virtual QCoro::Task<DataResponse<Profile>> getProfile() = 0;
    // Stores the profile; its secrets go to the protected credential store.
    virtual QCoro::Task<void> saveProfile(Profile profile) = 0;
};
