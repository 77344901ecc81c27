/*
 * Answers language queries from one fixed list and leaves the loading itself to VeluLocalizations.
 * It keeps no state, so any two delegates are interchangeable.
 */
#include "app/l10n/app_localization_delegate.h"

#include <algorithm>

QList<Locale> AppLocalizationDelegate::supportedLocales()
{
    return {Locale{.languageCode = QStringLiteral("zh")}, Locale{.languageCode = QStringLiteral("en")}};
}

bool AppLocalizationDelegate::isSupported(const Locale &locale) const
{
    // Only language codes are compared: "en" with any country matches, "fr" does not.
    const QList<Locale> supported = supportedLocales();
    return std::any_of(supported.begin(), supported.end(),
                       [&](const Locale &s) { return s.languageCode == locale.languageCode; });
}

QCoro::Task<VeluLocalizations> AppLocalizationDelegate::load(Locale locale) const
{
    return VeluLocalizations::load(std::move(locale));
}

bool AppLocalizationDelegate::shouldReload(const AppLocalizationDelegate &) const
{
    return false;
}
