/*
 * Switches the localizations of one object tree, discarding a load that a newer one has overtaken.
 */
#include "app/l10n/localization_scope.h"

#include <QPointer>

LocalizationScope::LocalizationScope(QObject *root) : QObject(root) {}

const VeluLocalizations *LocalizationScope::localizations() const
{
    return localizations_ ? &*localizations_ : nullptr;
}

QCoro::Task<bool> LocalizationScope::setLocale(Locale locale)
{
    if (!delegate_.isSupported(locale))
        co_return false;
    if (localizations_ && locale_ == locale)
        co_return true;
    // If en loads as 1 and zh then raises this to 2, en resumes, finds 1 != 2 and gives false.
    const quint64 generation = ++generation_;
    QPointer<LocalizationScope> self(this);
    // The scope may be deleted during this wait, so self is tested before generation_ is read.
    VeluLocalizations loaded = co_await delegate_.load(locale);
    // A later request, or the end of the scope, overtook this one.
    if (!self || generation != generation_)
        co_return false;
    locale_ = std::move(locale);
    localizations_ = loaded;
    Q_EMIT localizationsChanged();
    co_return true;
}
