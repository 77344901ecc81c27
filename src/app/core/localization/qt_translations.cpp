/*
 * Installs Qt's own translations for a locale, plus a second translator that redirects file type
 * names to the context where the catalogue has them. Applying a locale first removes the previous
 * pair, so at most one pair is installed. The second translator borrows the first, which therefore
 * has to be destroyed last.
 */
#include "app/core/localization/qt_translations.h"

#include "core/utils/logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt 6 asks for the names of file types ("Folder", "%1 File") in the context of its file
// icon provider; the catalogues still keep them under the file dialog's, so without this
// the dialog shows them in English.
class MovedContextTranslator final : public QTranslator {
public:
    explicit MovedContextTranslator(const QTranslator *catalogue) : catalogue_(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        return catalogue_->translate("QFileDialog", sourceText, disambiguation, n);
    }
    // No file is loaded into this object, so the base class would report it empty, and Qt's
    // installTranslator() returns false for an empty translator without announcing a language
    // change.
    bool isEmpty() const override { return false; }

private:
    const QTranslator *catalogue_;
};

} // namespace

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations()
{
    remove();
}

QString QtTranslations::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::apply(const Locale &locale)
{
    // Runs before the early returns, so switching from "zh_CN" to "en" drops the Chinese texts
    // although the result is false.
    remove();
    if (locale.languageCode.isEmpty() || locale.languageCode == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    // QLocale("zh_CN") tries qtbase_zh_CN, then qtbase_zh.
    if (!translator->load(QLocale(locale.toString()), QStringLiteral("qtbase"), QStringLiteral("_"), folder())) {
        Logger::info(QStringLiteral("no toolkit translation for %1 in %2").arg(locale.toString(), folder()));
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    translator_ = std::move(translator);
    movedTexts_ = std::make_unique<MovedContextTranslator>(translator_.get());
    // Qt asks the latest installed translator first, so this one sees a lookup before the
    // catalogue does.
    QCoreApplication::installTranslator(movedTexts_.get());
    return true;
}

void QtTranslations::remove()
{
    if (!translator_)
        return;
    // Removal needs a living application object; without one, the translators are only destroyed.
    if (QCoreApplication::instance()) {
        if (movedTexts_)
            QCoreApplication::removeTranslator(movedTexts_.get());
        QCoreApplication::removeTranslator(translator_.get());
    }
    movedTexts_.reset();
    translator_.reset();
}
