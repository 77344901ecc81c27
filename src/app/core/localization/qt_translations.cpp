#include "app/core/localization/qt_translations.h"

#include "core/utils/logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    return true;
}

QString QtTranslations::installedFile() const
{
    return translator_ ? translator_->filePath() : QString();
}

void QtTranslations::remove()
{
    if (!translator_)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
}
