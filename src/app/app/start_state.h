#pragma once

#include "app/core/theme/app_themes.h"
#include "app/l10n/locale.h"
#include "domain/entities/profile.h"

#include <QString>
#include <optional>

// What start-up knows when it decides how the program starts.
struct StartInputs {
    Profile profile;
    // The system's locale name ("en_US"; may be empty or "C").
    QString systemLocaleName;
    // Whether the platform reported a connection (asked only for a signed-in profile).
    bool online = false;
    // The automatic login's outcome (asked only when signed in and online).
    bool autoLoginSucceeded = false;
    // A failed automatic login got no answer from the service (no connection to it, a
    // time-out, a 5xx): the session was not refused.
    bool autoLoginUnanswered = false;
    // Whether the desktop is dark (for a profile that follows the system theme).
    bool systemDarkMode = false;
};

// How the program starts.
struct StartState {
    // Signed in with the profile's user (the authentication holder is replaced by one
    // that starts authenticated with it); otherwise the holder stays unknown.
    bool authenticated = false;
    Locale locale;
    AppThemes theme = AppThemes::light;
    bool showSideMenu = true;
    QString fontKey = QStringLiteral("system");
    QString firstRoute;
    // Signed in on the stored session without the service's word (it did not answer):
    // the automatic login is tried again once the program runs.
    bool retryAutoLogin = false;

    bool operator==(const StartState &) const = default;
};

// The start locale of a signed-out start: zh_CN, or en_US for a system locale name
// whose language (the part before "_") is not "zh"; an empty name gives zh_CN.
Locale startLocaleFromSystem(const QString &systemLocaleName);

// The start state: a pure function of its inputs.
//   signed out                             unknown, system locale, light, shown, "system", "/login"
//   signed in, offline                     authenticated, every value from the profile
//   signed in, online, login succeeded     authenticated, every value from the profile
//   signed in, online, service unanswered  authenticated, every value from the profile,
//                                          the automatic login tried again later
//   signed in, online, login refused       unknown, every value from the profile
// The profile's first route is its default route, "/writing" when it has no desktop
// settings or an empty default route.
StartState decideStartState(const StartInputs &inputs);
