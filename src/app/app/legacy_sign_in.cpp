/*
 * Moves a stored sign-in from its old stores into one folder's own, as a copy followed by a
 * removal. The checks come before any credential is read: both old stores exist, the target has no
 * profile, the source has one, and the folder may take its account. Credentials, other preferences
 * and finally the profile are then written, and only after that are the old entries removed. The
 * stored profile thus doubles as the mark of a finished copy.
 */
#include "app/app/legacy_sign_in.h"

#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "core/utils/logger.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/models/profile_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace {

const QString profileKey = QStringLiteral("profile");

// The signed-in account of a stored profile ("" when none can be read).
QString accountOf(const QString &profileText)
{
    // An unreadable profile gives an empty account instead of an exception; the caller then
    // refuses every folder but the default one.
    try {
        const QJsonDocument json = QJsonDocument::fromJson(profileText.toUtf8());
        if (!json.isObject())
            return {};
        return ProfileModel::fromJson(json.object()).user.id;
    } catch (...) {
        return {};
    }
}

} // namespace

const QStringList &legacyCredentialNames()
{
    static const QStringList names{
        QString::fromLatin1(PreferencesDataSource::accessTokenEntry),
        QString::fromLatin1(PreferencesDataSource::rememberedPasswordEntry),
        QString::fromLatin1(PersistentCookieJar::storeEntry),
    };
    return names;
}

// The parameters are taken by value so that the coroutine keeps the stores and the callback alive
// while it is suspended.
QCoro::Task<bool> takeOverLegacySignIn(LegacySignIn legacy, std::shared_ptr<PreferencesStore> preferences,
                                       std::shared_ptr<CredentialStore> credentials, bool isDefaultFolder,
                                       std::function<bool(const QString &userId)> holdsFirstSyncOf)
{
    if (!legacy.preferences || !legacy.credentials)
        co_return false;
    try {
        if (preferences->getString(profileKey))
            co_return false; // this folder has a home of its own already
        const std::optional<QString> profile = legacy.preferences->getString(profileKey);
        if (!profile)
            co_return false;
        const QString account = accountOf(*profile);
        // The default folder takes even a profile without a readable account; another needs an
        // account, a callback and its yes. The callback is tested first because calling an empty
        // std::function throws.
        if (!isDefaultFolder && (account.isEmpty() || !holdsFirstSyncOf || !holdsFirstSyncOf(account)))
            co_return false;

        // Copied first, removed only once everything is in its new place; the profile
        // goes last, so that a copy cut short is taken over again at the next start.
        for (const QString &name : legacyCredentialNames()) {
            const std::optional<QString> secret = co_await legacy.credentials->read(name);
            if (secret)
                co_await credentials->write(name, *secret);
        }
        // One list serves both loops: the copy skips the profile key, the removal below includes
        // it.
        const QStringList keys = legacy.preferences->keys();
        for (const QString &key : keys) {
            if (key == profileKey)
                continue;
            if (const std::optional<QString> value = legacy.preferences->getString(key))
                co_await preferences->setString(key, *value);
        }
        co_await preferences->setString(profileKey, *profile);

        for (const QString &name : legacyCredentialNames())
            co_await legacy.credentials->remove(name);
        for (const QString &key : keys)
            co_await legacy.preferences->remove(key);
        Logger::info(QStringLiteral("the sign-in of an earlier version now lives in this data folder"));
        co_return true;
    } catch (...) {
        Logger::error(QStringLiteral("taking over the sign-in of an earlier version failed"), std::current_exception());
    }
    co_return false;
}
