#pragma once

#include "core/utils/record.h"

// The account. User() is the empty user of a signed-out profile.
struct User {
    QString id;
    QString username;
    QString email;
    QString password;   // empty in every user the client builds
    QString inviteCode;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    QString regisetrPlatform;
    QString token;      // the access token of a sign-in; never stored with the user record

    VELU_RECORD(User)
};
VELU_FIELDS(User, VELU_FIELD(User, id), VELU_FIELD(User, username), VELU_FIELD(User, email),
            VELU_SECRET(User, password), VELU_FIELD(User, inviteCode), VELU_FIELD(User, created),
            VELU_FIELD(User, updated), VELU_FIELD(User, regisetrPlatform), VELU_SECRET(User, token))
