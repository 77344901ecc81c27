#pragma once

#include "core/utils/async_mutex.h"
#include "domain/reposities/profile_reposity.h"

#include <QSet>

class PreferencesDataSource;

// The one local profile: its JSON under "profile" in the preferences store, its
// access token and remembered password only in the credential store. Values that
// an earlier version left in the clear in the JSON are moved there on first read.
// Saves land in the order they were started, also when one was not awaited.
//
// A secret that cannot be read is answered as "" (the profile then looks signed out
// or without a remembered password) but is never lost: until it has been read or
// written again, a save that gives "" for it leaves its entry as it is, so neither the
// move of the other secret nor a write-back of the profile as read deletes it.
class ProfileReposityImpl final : public ProfileReposity {
public:
    static constexpr const char *profileKey = "profile";

    explicit ProfileReposityImpl(PreferencesDataSource &preferences);

    QCoro::Task<DataResponse<Profile>> getProfile() override;
    QCoro::Task<void> saveProfile(Profile profile) override;

private:
    // "" when the entry holds nothing or cannot be read (then remembered in unreadable_).
    QCoro::Task<QString> readSecret(QString entry);
    QCoro::Task<void> writeSecret(QString entry, QString value);

    PreferencesDataSource &preferences_;
    AsyncMutex saves_;
    QSet<QString> unreadable_; // entries whose last read failed
};
