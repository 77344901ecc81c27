#pragma once

#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"

#include <QCoroTask>
#include <QList>

// Tells the localized tree which languages VeluLocalizations serves and loads them.
class AppLocalizationDelegate {
public:
    constexpr AppLocalizationDelegate() = default;

    // "zh" and "en", without country, in that order.
    static QList<Locale> supportedLocales();
    // Whether the language is one of them; the country does not matter.
    bool isSupported(const Locale &locale) const;
    QCoro::Task<VeluLocalizations> load(Locale locale) const;
    // Always false: the localizations load again only when the locale changes.
    bool shouldReload(const AppLocalizationDelegate &old) const;
};
