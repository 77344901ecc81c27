#pragma once

#include "domain/entities/profile.h"

// The stored profile after signing out: no user, no token, not authenticated. What
// the next sign-in needs (last login name, remembered password) stays.
inline Profile signedOutProfile(Profile profile)
{
    profile.user = User();
    profile.accessToken.clear();
    profile.authenticated = false;
    return profile;
}
