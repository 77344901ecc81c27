/*
 * Loads a locale into the process-wide message state and finds the localizations that apply to an
 * object. Lookup climbs the parent chain to a LocalizationScope; loading registers the catalogue
 * and then switches the default locale.
 */
#include "app/l10n/velu_localizations.h"

#include "app/l10n/intl.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/messages_all.h"

#include <QObject>
#include <stdexcept>

const VeluLocalizations &VeluLocalizations::of(const QObject *context)
{
    if (const VeluLocalizations *localizations = maybeOf(context))
        return *localizations;
    throw std::logic_error("VeluLocalizations::of: no LocalizationScope with loaded localizations above "
                           + (context ? context->objectName().toStdString() + " ("
                                            + context->metaObject()->className() + ")"
                                      : std::string("a null context")));
}

const VeluLocalizations *VeluLocalizations::maybeOf(const QObject *context)
{
    // At each level the object itself and then a direct child scope are tested, so the nearest
    // loaded scope wins; one without localizations is passed over.
    for (const QObject *object = context; object; object = object->parent()) {
        if (const auto *scope = qobject_cast<const LocalizationScope *>(object); scope && scope->localizations())
            return scope->localizations();
        const auto *scope = object->findChild<const LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly);
        if (scope && scope->localizations())
            return scope->localizations();
    }
    return nullptr;
}

QString VeluLocalizations::localeNameOf(const Locale &locale)
{
    // Without a country the script is dropped too: "zh_Hans" loads as "zh".
    return locale.countryCode.isEmpty() ? locale.languageCode : locale.toString();
}

QCoro::Task<VeluLocalizations> VeluLocalizations::load(Locale locale)
{
    const QString localeName = Intl::canonicalizedLocale(localeNameOf(locale));
    co_await messages_all::initializeMessages(localeName);
    // Comes after registration because it can emit localeChanged, whose handlers may ask for texts
    // at once.
    Intl::setDefaultLocale(localeName);
    co_return VeluLocalizations();
}
