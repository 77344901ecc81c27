/*
 * Gathers what the application remembers about its user on this machine: the account, the sign-in
 * state, and the appearance and window choices. The defaults alone describe a signed-out profile.
 */
#pragma once

#include "domain/entities/desktop_setting.h"
#include "domain/entities/user.h"

// The local profile and sign-in state. Profile() is the profile of a machine that
// never signed in.
struct Profile {
    User user;
    QString accessToken;
    QString lastLoginName;
    QString locale = QStringLiteral("zh_CN");
    int appTheme = 0; // 0 light, 1 dark
    QString dimissUpdateVersion;
    // Absent differs from a DesktopSetting holding its defaults, so test it before reading.
    std::optional<DesktopSetting> desktopSetting;
    bool hasIntroduced = false;
    bool rememberPassword = false;
    std::optional<DateTime> lastLogined;
    QString localPassword;
    bool showSideMenu = true;
    bool isFollowSystemTheme = false;
    // Nothing here derives this from accessToken; code that changes one must set the other itself.
    bool authenticated = false;
    bool hasFirstSynced = false;
    double cardFloatWindowHeight = 0;
    double cardFloatWindowWidth = 0;

    VELU_RECORD(Profile)
};
// Repeats each member in declaration order, so a new one needs its entry here; accessToken and
// localPassword go through VELU_SECRET instead of VELU_FIELD.
VELU_FIELDS(Profile, VELU_FIELD(Profile, user), VELU_SECRET(Profile, accessToken), VELU_FIELD(Profile, lastLoginName),
            VELU_FIELD(Profile, locale), VELU_FIELD(Profile, appTheme), VELU_FIELD(Profile, dimissUpdateVersion),
            VELU_FIELD(Profile, desktopSetting), VELU_FIELD(Profile, hasIntroduced),
            VELU_FIELD(Profile, rememberPassword), VELU_FIELD(Profile, lastLogined),
            VELU_SECRET(Profile, localPassword), VELU_FIELD(Profile, showSideMenu),
            VELU_FIELD(Profile, isFollowSystemTheme), VELU_FIELD(Profile, authenticated),
            VELU_FIELD(Profile, hasFirstSynced), VELU_FIELD(Profile, cardFloatWindowHeight),
            VELU_FIELD(Profile, cardFloatWindowWidth))
