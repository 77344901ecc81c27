/*
 * Connects locale names to the built-in catalogues. A name is matched against the library list,
 * the loader of the match is awaited, and the match is registered with a finder that checks it
 * again against the catalogues themselves.
 */
#include "app/l10n/messages_all.h"

#include "app/l10n/intl.h"
#include "app/l10n/message_registry.h"
#include "app/l10n/messages/messages_en.h"
#include "app/l10n/messages/messages_zh.h"

namespace messages_all {

namespace {

QCoro::Task<void> builtInLibrary()
{
    co_return;
}

}  // namespace

const QMap<QString, LibraryLoader> &_deferredLibraries()
{
    // Each key needs its branch in _findExact, or initializeMessages would give true with nothing
    // registered.
    static const QMap<QString, LibraryLoader> libraries{
        {QStringLiteral("en"), builtInLibrary},
        {QStringLiteral("zh"), builtInLibrary},
    };
    return libraries;
}

QCoro::Task<bool> initializeMessages(QString localeName)
{
    const auto availableLocale = Intl::verifiedLocale(
        localeName, [](const QString &name) { return _deferredLibraries().contains(name); });
    if (!availableLocale)
        co_return false;
    co_await _deferredLibraries().value(*availableLocale)();
    // Must come before the next step, since messageLookup gives null until the registry exists.
    Intl::initializeInternalMessageLookup();
    // For "zh_CN" this registers "zh"; later lookups of "zh_CN" reach it through the language
    // part.
    Intl::messageLookup()->addLocale(*availableLocale, _findGeneratedMessagesFor);
    co_return true;
}

const MessageCatalogue *_findExact(const QString &localeName)
{
    if (localeName == u"en")
        return &messages_en::messages();
    if (localeName == u"zh")
        return &messages_zh::messages();
    return nullptr;
}

bool _messagesExistFor(const QString &localeName)
{
    try {
        return _findExact(localeName) != nullptr;
    } catch (...) {
        return false;
    }
}

const MessageCatalogue *_findGeneratedMessagesFor(const QString &localeName)
{
    const auto actualLocale = Intl::verifiedLocale(localeName, _messagesExistFor);
    return actualLocale ? _findExact(*actualLocale) : nullptr;
}

}  // namespace messages_all
