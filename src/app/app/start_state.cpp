/*
 * Turns the facts gathered at start-up into the first locale, theme, font, menu state and route,
 * and changes nothing else. A signed-out profile gets fixed defaults and a locale from the system
 * name. A signed-in one decides these values even after a refused login, so the route alone does
 * not tell whether the session holds.
 */
#include "app/app/start_state.h"

namespace {
const QString writingRoute = QStringLiteral("/writing");
const QString loginRoute = QStringLiteral("/login");

Locale makeLocale(const QString &language, const QString &country)
{
    Locale locale;
    locale.languageCode = language;
    locale.countryCode = country;
    return locale;
}

// A profile's locale is "language_country".
Locale profileLocale(const QString &text)
{
    // Splits at the first underscore: "en_US" gives "en" and "US", while "en" gives an empty
    // country.
    const qsizetype at = text.indexOf(QLatin1Char('_'));
    return at < 0 ? makeLocale(text, QString()) : makeLocale(text.left(at), text.mid(at + 1));
}
} // namespace

Locale startLocaleFromSystem(const QString &systemLocaleName)
{
    if (systemLocaleName.isEmpty())
        return makeLocale(QStringLiteral("zh"), QStringLiteral("CN"));
    // Without an underscore the whole name is the language, so "C" ends as en_US; "zh_TW" gives
    // "zh" and ends as zh_CN.
    const QString language = systemLocaleName.section(QLatin1Char('_'), 0, 0);
    if (language == QLatin1String("zh"))
        return makeLocale(QStringLiteral("zh"), QStringLiteral("CN"));
    return makeLocale(QStringLiteral("en"), QStringLiteral("US"));
}

StartState decideStartState(const StartInputs &in)
{
    const Profile &profile = in.profile;
    if (!profile.authenticated) {
        return StartState{
            .authenticated = false,
            .locale = startLocaleFromSystem(in.systemLocaleName),
            .theme = AppThemes::light,
            .showSideMenu = true,
            .fontKey = QStringLiteral("system"),
            .firstRoute = loginRoute,
        };
    }
    StartState start;
    // A service that did not answer is treated as being offline: the author writes on
    // the stored session; only an answer that refuses it signs out.
    const bool unanswered = in.online && !in.autoLoginSucceeded && in.autoLoginUnanswered;
    // Online, an unanswered login gives true and a retry, a refused one false and no retry;
    // offline gives true without a retry.
    start.authenticated = !in.online || in.autoLoginSucceeded || unanswered;
    start.retryAutoLogin = unanswered;
    start.locale = profileLocale(profile.locale);
    // Following the system overrides appTheme, where 1 is dark and any other value light.
    if (profile.isFollowSystemTheme)
        start.theme = in.systemDarkMode ? AppThemes::dark : AppThemes::light;
    else
        start.theme = profile.appTheme == 1 ? AppThemes::dark : AppThemes::light;
    start.showSideMenu = profile.showSideMenu;
    start.fontKey = profile.desktopSetting ? profile.desktopSetting->fontFamily : QStringLiteral("system");
    const QString route = profile.desktopSetting ? profile.desktopSetting->defaultRoute : QString();
    start.firstRoute = route.isEmpty() ? writingRoute : route;
    return start;
}
