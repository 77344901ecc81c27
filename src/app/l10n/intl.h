#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class MessageRegistry;

// The message-formatting state every text of the user interface goes through: the
// process-wide default locale (also QLocale's default, so dates follow the language),
// the registry of catalogues, message lookup and plural selection. UI thread only.
class Intl {
public:
    Intl() = delete;

    enum class PluralCategory { zero, one, two, few, many, other };

    struct PluralForms {
        std::optional<QString> zero;
        std::optional<QString> one;
        QString other;
    };

    // Empty while no locale was set.
    static QString defaultLocale();
    // Makes the name the default locale and QLocale's default, and tells LocaleNotifier
    // when the name differs from the previous one.
    static void setDefaultLocale(const QString &localeName);

    // "en-us" gives "en_US": a name of more than four characters whose third or fourth
    // character is "-" or "_" is joined with "_", the part after it upper-cased when it
    // is shorter than four characters. Any other name is already canonical.
    static QString canonicalizedLocale(const QString &localeName);
    // The letters before a "-" or "_" standing third or fourth, in lower case;
    // a name without such a separator is its own language part.
    static QString shortLocale(const QString &localeName);
    // The first of the name, its canonical form and its language part that exists.
    static std::optional<QString> verifiedLocale(const QString &localeName,
                                                 const std::function<bool(const QString &)> &exists);

    // Null while the placeholder answers every lookup with its default text.
    static MessageRegistry *messageLookup();
    // Installs the registry in place of the placeholder; later calls leave it.
    static void initializeInternalMessageLookup();

    // The text of the key in the default locale's catalogue, or the default text when
    // no catalogue answers for it.
    static QString message(const QString &defaultText, const QString &key, const QVariantList &arguments = {});

    // Zero and one are chosen by the exact count; any other count by the default
    // locale's plural category, falling back to the other form. Throws
    // std::invalid_argument when the count is not a number.
    static QString plural(const QVariant &howMany, const PluralForms &forms);
    static PluralCategory pluralCategory(const QString &localeName, const QVariant &howMany);
    // The ordinary text form of a message argument: a number without fraction as an
    // integer ("2", not "2.0"), any other number in its shortest form ("2.5").
    static QString argumentText(const QVariant &value);

    // Back to the state at start: no default locale, the placeholder, QLocale's
    // original default. Catalogues stay built. For tests.
    static void resetForTesting();
};
