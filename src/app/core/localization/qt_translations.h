#pragma once

#include "app/l10n/locale.h"

#include <QString>
#include <memory>

class QTranslator;

// Qt's own texts (the standard context menus, the file dialogs, its message boxes) in
// the chosen language: the toolkit's catalogue for that language, installed in place
// of the one before. English, the toolkit's own language, needs none.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations &) = delete;
    QtTranslations &operator=(const QtTranslations &) = delete;

    // Installs the catalogue of the locale ("qtbase_zh_CN", or the language's own when
    // the country has none) and removes the one installed before. A language without a
    // catalogue (or English) leaves none installed. True when one is installed.
    bool apply(const Locale &locale);

    // Where the toolkit's catalogues are.
    static QString folder();

private:
    void remove();
    std::unique_ptr<QTranslator> translator_;
    // Answers the texts Qt asks for in a context the catalogue keeps under another name.
    std::unique_ptr<QTranslator> movedTexts_;
};
