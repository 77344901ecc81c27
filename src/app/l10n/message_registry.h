#pragma once

#include "app/l10n/message_catalogue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// The process-wide map from locale names to catalogues. Names are only ever added:
// the catalogue registered first under a name stays for the life of the process.
class MessageRegistry {
public:
    using Finder = std::function<const MessageCatalogue *(const QString &localeName)>;

    bool localeExists(const QString &localeName) const;
    // Asks the finder for the canonical form of the name, and registers what it gives
    // under the name and under that form. A name already registered changes nothing.
    void addLocale(const QString &localeName, const Finder &finder);
    // The catalogue of the first registered form of the name (itself, canonical form,
    // language part), or null.
    const MessageCatalogue *catalogueFor(const QString &localeName) const;
    // The catalogue's text for the key in the given locale, or the default text when no
    // catalogue answers for that locale or the catalogue has no entry for the key.
    QString lookupMessage(const QString &defaultText, const QString &key, const QVariantList &arguments,
                          const QString &localeName) const;
    // The registered names, sorted.
    QStringList registeredLocales() const;

private:
    QHash<QString, const MessageCatalogue *> availableMessages_;
    // Every text asks for the same locale until the language changes.
    mutable QString lastLocale_;
    mutable const MessageCatalogue *lastCatalogue_ = nullptr;
    mutable bool lastValid_ = false;
};
