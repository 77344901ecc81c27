#pragma once

#include <QString>
#include <QStringView>

// A language with an optional script and country, as the user interface names it.
// Unlike QLocale it can lack a country, which changes the locale name it loads under.
struct Locale {
    QString languageCode;
    QString scriptCode;   // empty when none
    QString countryCode;  // empty when none

    // "en", "zh_CN", "en-GB", "zh_Hans_CN": parts split at "_" or "-"; a four-letter
    // second part of three is the script. An empty name gives an empty language.
    static Locale fromName(QStringView name);

    // The language, then the script and the country when present, joined by "_".
    QString toString() const;

    bool operator==(const Locale &) const = default;
};
