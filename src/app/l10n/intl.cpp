/*
 * Keeps the current locale name and the catalogue registry in one static state, and answers text,
 * plural and name-matching requests. A text request hands the current locale name to the registry,
 * which calls back into verifiedLocale to match it against the registered names. Until a registry
 * is installed the default text comes back at once.
 */
#include "app/l10n/intl.h"

#include "app/l10n/locale_notifier.h"
#include "app/l10n/message_registry.h"

#include <QLocale>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

struct IntlState {
    QString defaultLocale;
    std::unique_ptr<MessageRegistry> registry;
    std::optional<QLocale> originalQLocale;
};

IntlState &state()
{
    // Built on the first call, so use during static initialization finds it ready.
    static IntlState instance;
    return instance;
}

// The position of a "-" or "_" standing third or fourth, or -1.
qsizetype separatorIndex(const QString &name)
{
    // Indexes 2 and 3 fit two- and three-letter languages: "zh_CN" gives 2, "fil_PH" gives 3, "en"
    // gives -1.
    for (qsizetype i : {2, 3}) {
        if (name.size() > i && (name[i] == u'-' || name[i] == u'_'))
            return i;
    }
    return -1;
}

struct Number {
    double value = 0;
    bool integral = false;
};

// The stored type decides, not the content: a string "3" is no number. 3.0 counts as integral;
// 3.5, infinity and NaN do not.
std::optional<Number> asNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Number{value.toDouble(), true};
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return Number{d, std::isfinite(d) && std::trunc(d) == d};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

QString Intl::defaultLocale()
{
    return state().defaultLocale;
}

void Intl::setDefaultLocale(const QString &localeName)
{
    IntlState &s = state();
    // Captured before the first setDefault, since afterwards QLocale() would give the replaced
    // default.
    if (!s.originalQLocale)
        s.originalQLocale = QLocale();
    QLocale::setDefault(localeName.isEmpty() ? *s.originalQLocale : QLocale(localeName));
    if (s.defaultLocale == localeName)
        return;
    // Must be stored before the signal, because handlers that ask for a text read this name.
    s.defaultLocale = localeName;
    Q_EMIT LocaleNotifier::instance()->localeChanged(localeName);
}

QString Intl::canonicalizedLocale(const QString &localeName)
{
    if (localeName.size() <= 4)
        return localeName;
    const qsizetype separator = separatorIndex(localeName);
    if (separator < 0)
        return localeName;
    // Everything after the first separator: "us" becomes "US", while "Hans_CN" is long enough to
    // stay as it is.
    QString region = localeName.mid(separator + 1);
    if (region.size() < 4)
        region = region.toUpper();
    return localeName.left(separator) + u'_' + region;
}

QString Intl::shortLocale(const QString &localeName)
{
    const qsizetype separator = separatorIndex(localeName);
    if (separator < 0)
        return localeName;
    return localeName.left(separator).toLower();
}

std::optional<QString> Intl::verifiedLocale(const QString &localeName,
                                            const std::function<bool(const QString &)> &exists)
{
    // "zh-cn" is tried as "zh-cn", "zh_CN", then "zh", so a regional name falls back to its
    // language.
    for (const QString &candidate :
         {localeName, canonicalizedLocale(localeName), shortLocale(localeName)}) {
        if (exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

MessageRegistry *Intl::messageLookup()
{
    return state().registry.get();
}

void Intl::initializeInternalMessageLookup()
{
    if (!state().registry)
        state().registry = std::make_unique<MessageRegistry>();
}

QString Intl::message(const QString &defaultText, const QString &key, const QVariantList &arguments)
{
    const MessageRegistry *registry = messageLookup();
    if (!registry)
        return defaultText;
    return registry->lookupMessage(defaultText, key, arguments, defaultLocale());
}

QString Intl::plural(const QVariant &howMany, const PluralForms &forms)
{
    const std::optional<Number> number = asNumber(howMany);
    if (!number)
        throw std::invalid_argument("plural count must be a number, got "
                                    + std::string(howMany.typeName() ? howMany.typeName() : "nothing"));
    // Exact counts win over the category: 0 and 1 take their own forms even in Chinese, whose
    // category is other. A missing form falls through to the switch, and 2.5 ends at other.
    if (number->integral && number->value == 0 && forms.zero)
        return *forms.zero;
    if (number->integral && number->value == 1 && forms.one)
        return *forms.one;
    switch (pluralCategory(defaultLocale(), howMany)) {
    case PluralCategory::zero:
        return forms.zero.value_or(forms.other);
    case PluralCategory::one:
        return forms.one.value_or(forms.other);
    default:
        return forms.other;
    }
}

Intl::PluralCategory Intl::pluralCategory(const QString &localeName, const QVariant &howMany)
{
    const std::optional<Number> number = asNumber(howMany);
    if (number && shortLocale(localeName) == u"en" && number->integral && number->value == 1)
        return PluralCategory::one;
    // Chinese, and every language without rules of its own, has the other form only.
    return PluralCategory::other;
}

QString Intl::argumentText(const QVariant &value)
{
    const std::optional<Number> number = asNumber(value);
    // Below 2^53 a double holds each whole number exactly and fits qint64, so 2.0 becomes "2";
    // larger values keep QVariant's text.
    if (number && number->integral && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        && std::abs(number->value) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(number->value));
    return value.toString();
}

void Intl::resetForTesting()
{
    IntlState &s = state();
    // Destroys the registry, so pointers taken from messageLookup earlier no longer hold; no
    // localeChanged is sent.
    s.registry.reset();
    s.defaultLocale.clear();
    if (s.originalQLocale)
        QLocale::setDefault(*s.originalQLocale);
}
