/*
 * Maps locale names to catalogues and finds the one that answers for a requested name. Catalogues
 * are held by plain pointer and never deleted here, so they must outlive the registry. The last
 * lookup is remembered, even a failed one, until a new registration discards it.
 */
#include "app/l10n/message_registry.h"

#include "app/l10n/intl.h"

#include <algorithm>

bool MessageRegistry::localeExists(const QString &localeName) const
{
    return availableMessages_.contains(localeName);
}

void MessageRegistry::addLocale(const QString &localeName, const Finder &finder)
{
    if (localeExists(localeName))
        return;
    const QString canonical = Intl::canonicalizedLocale(localeName);
    const MessageCatalogue *catalogue = finder(canonical);
    if (!catalogue)
        return;
    // "en-us" is stored under both "en-us" and "en_US"; a canonical name already taken keeps its
    // first catalogue.
    availableMessages_.insert(localeName, catalogue);
    if (!availableMessages_.contains(canonical))
        availableMessages_.insert(canonical, catalogue);
    // A remembered null may be out of date, as the new name can now answer for that locale.
    lastValid_ = false;
}

const MessageCatalogue *MessageRegistry::catalogueFor(const QString &localeName) const
{
    if (lastValid_ && lastLocale_ == localeName)
        return lastCatalogue_;
    const auto verified =
        Intl::verifiedLocale(localeName, [this](const QString &name) { return localeExists(name); });
    lastLocale_ = localeName;
    lastCatalogue_ = verified ? availableMessages_.value(*verified) : nullptr;
    // Tells a remembered null from no lookup yet.
    lastValid_ = true;
    return lastCatalogue_;
}

QString MessageRegistry::lookupMessage(const QString &defaultText, const QString &key,
                                       const QVariantList &arguments, const QString &localeName) const
{
    const MessageCatalogue *catalogue = catalogueFor(localeName);
    if (!catalogue)
        return defaultText;
    return catalogue->lookupMessage(key, arguments).value_or(defaultText);
}

QStringList MessageRegistry::registeredLocales() const
{
    QStringList names = availableMessages_.keys();
    std::sort(names.begin(), names.end());
    return names;
}
