/*
 * Splits a locale name into language, script and country and joins them again with "_", so "en-GB"
 * comes back as "en_GB".
 */
#include "app/l10n/locale.h"

#include <QRegularExpression>

Locale Locale::fromName(QStringView name)
{
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList parts = name.toString().split(separators, Qt::SkipEmptyParts);
    Locale locale;
    if (parts.isEmpty())
        return locale;
    locale.languageCode = parts[0];
    // Parts past the third are dropped.
    if (parts.size() >= 3) {
        locale.scriptCode = parts[1];
        locale.countryCode = parts[2];
    } else if (parts.size() == 2) {
        // Length tells the two apart: "zh_Hans" gives a script, "zh_CN" a country.
        if (parts[1].size() == 4)
            locale.scriptCode = parts[1];
        else
            locale.countryCode = parts[1];
    }
    return locale;
}

QString Locale::toString() const
{
    QString text = languageCode;
    if (!scriptCode.isEmpty())
        text += u'_' + scriptCode;
    if (!countryCode.isEmpty())
        text += u'_' + countryCode;
    return text;
}
