#pragma once

#include "app/l10n/app_localization_delegate.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// Holds the localizations of a tree of objects: created as a child of the tree's
// root, it is what VeluLocalizations::of finds from any object in that tree.
class LocalizationScope : public QObject {
    Q_OBJECT

public:
    explicit LocalizationScope(QObject *root);

    // Null until the first locale has loaded.
    const VeluLocalizations *localizations() const;
    std::optional<Locale> locale() const { return locale_; }

    // Loads the localizations of the locale through the delegate. The locale that is
    // already loaded loads nothing again; a locale the delegate does not support changes
    // nothing and gives false.
    QCoro::Task<bool> setLocale(Locale locale);

Q_SIGNALS:
    void localizationsChanged();

private:
    AppLocalizationDelegate delegate_;
    std::optional<Locale> locale_;
    std::optional<VeluLocalizations> localizations_;
    quint64 generation_ = 0;
};
