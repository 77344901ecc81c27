/*
 * Keeps the interface language as state and writes each change to the profile. A change made
 * through either entry point is split into language and country and emitted with a higher serial;
 * the change hook then launches the coroutine that saves it. A choice made by the user is also
 * marked, in memory and in the preferences store.
 */
#include "app/core/localization/locale_cubit.h"

#include "app/core/di/injector.h"
#include "app/core/profile/profile_access.h"
#include "app/core/state/async.h"
#include "core/platform/preferences_store.h"

namespace {
// Reads the whole profile, replaces its locale and hands it back, so the other fields keep the
// values just read. The locale is taken by value because the coroutine still needs it after the
// wait; the locator must outlive that wait.
QCoro::Task<void> persistLocale(Injector *locator, Locale locale)
{
    ProfileAccess &profiles = locator->get<ProfileAccess>();
    Profile profile = co_await profiles.getProfile();
    profile.locale = locale.languageCode + QLatin1Char('_') + locale.countryCode;
    profiles.updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = false});
}
} // namespace

LocaleCubit::LocaleCubit(Injector &locator, Locale start, QObject *parent)
    : Cubit(LocaleState{.locale = std::move(start)}, parent), locator_(locator)
{
}

Locale LocaleCubit::split(const QString &text)
{
    // Only the first underscore splits: "zh_CN" gives "zh" and "CN", "en" gives "en" and an empty
    // country, and "en_" gives the same as "en".
    const qsizetype at = text.indexOf(QLatin1Char('_'));
    Locale locale;
    locale.languageCode = at < 0 ? text : text.left(at);
    locale.countryCode = at < 0 ? QString() : text.mid(at + 1);
    return locale;
}

void LocaleCubit::changeLocale(const QString &text)
{
    emitState(LocaleState{.locale = split(text), .serial = state().serial + 1});
}

void LocaleCubit::chooseLocale(const QString &text)
{
    // Set before the store is written, so isChosen() answers true at once, even without a store.
    chosen_ = true;
    if (locator_.isRegistered<PreferencesStore>()) {
        const std::shared_ptr<PreferencesStore> prefs = locator_.shared<PreferencesStore>();
        launch(prefs->setString(QString::fromLatin1(chosenKey), QStringLiteral("1")),
               QStringLiteral("keeping the chosen language failed"));
    }
    changeLocale(text);
}

bool LocaleCubit::isChosen() const
{
    if (chosen_)
        return true;
    if (!locator_.isRegistered<PreferencesStore>())
        return false;
    try {
        return locator_.get<PreferencesStore>().getString(QString::fromLatin1(chosenKey)) == QLatin1String("1");
    } catch (...) {
        // An unreadable store counts as no choice: the language shown stays.
        Logger::error(QStringLiteral("reading the chosen language failed"), std::current_exception());
        return false;
    }
}

QString LocaleCubit::localeText() const
{
    return state().locale.languageCode + QLatin1Char('_') + state().locale.countryCode;
}

void LocaleCubit::onChange(const LocaleState &, const LocaleState &next)
{
    launch(persistLocale(&locator_, next.locale), QStringLiteral("saving the locale failed"));
}
