#pragma once

#include "core/utils/async_mutex.h"
#include "domain/reposities/profile_reposity.h"

class PreferencesDataSource;

// The one local profile: its JSON under "profile" in the preferences store, its
// access token and remembered password only in the credential store. Values that
// an earlier version left in the clear in the JSON are moved there on first read.
// Saves land in the order they were started, also when one was not awaited.
class ProfileReposityImpl final : public ProfileReposity {
public:
    static constexpr const char *profileKey = "profile";

    explicit ProfileReposityImpl(PreferencesDataSource &preferences);

    QCoro::Task<DataResponse<Profile>> getProfile() override;
    QCoro::Task<void> saveProfile(Profile profile) override;

private:
    PreferencesDataSource &preferences_;
    AsyncMutex saves_;
};
