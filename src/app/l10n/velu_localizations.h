#pragma once

#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations_base.h"

#include <QCoroTask>

class QObject;

// The texts of the user interface: one operation per message key, each giving the
// text of the current default locale, or its Chinese text when no catalogue answers.
// Holds no state: every instance gives the same texts.
class VeluLocalizations : public VeluLocalizationsBase {
public:
    VeluLocalizations() = default;

    // The localizations of the nearest LocalizationScope at or above the context.
    // Asking where no scope holds any is a programming error: throws std::logic_error.
    static const VeluLocalizations &of(const QObject *context);
    // The same, or null where no scope holds any.
    static const VeluLocalizations *maybeOf(const QObject *context);

    // Registers the catalogue of the locale's language, then makes the locale's
    // canonical name the default locale (also when no catalogue exists for it).
    static QCoro::Task<VeluLocalizations> load(Locale locale);
    // The name a locale is loaded under: its language alone when it has no country,
    // otherwise its full text form ("en", "en_GB", "zh_Hans_CN").
    static QString localeNameOf(const Locale &locale);
};
