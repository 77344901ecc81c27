#include "data/reposities/profile_reposity_impl.h"

#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "core/utils/logger.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/profile_model.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString accessTokenEntry = QString::fromLatin1(PreferencesDataSource::accessTokenEntry);
const QString passwordEntry = QString::fromLatin1(PreferencesDataSource::rememberedPasswordEntry);

// The stored profile, or nothing when there is none or it cannot be read.
std::optional<Profile> readStored(PreferencesStore &prefs)
{
    std::optional<QString> text;
    try {
        text = prefs.getString(QString::fromLatin1(ProfileReposityImpl::profileKey));
    } catch (...) {
        Logger::error(QStringLiteral("Reading the stored profile failed"), std::current_exception());
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Logger::error(QStringLiteral("The stored profile is no JSON object; using the default profile"));
        return std::nullopt;
    }
    try {
        return ProfileModel::fromJson(doc.object());
    } catch (...) {
        Logger::error(QStringLiteral("The stored profile cannot be read; using the default profile"),
                      std::current_exception());
        return std::nullopt;
    }
}

// An entry that cannot be read counts as absent.
QCoro::Task<QString> readSecret(CredentialStore &store, QString entry)
{
    try {
        const std::optional<QString> value = co_await store.read(entry);
        co_return value.value_or(QString());
    } catch (...) {
        Logger::error(QStringLiteral("Reading a secret of the profile failed"), std::current_exception());
    }
    co_return QString();
}

QCoro::Task<void> writeSecret(CredentialStore &store, QString entry, QString value)
{
    if (value.isEmpty())
        co_await store.remove(entry);
    else
        co_await store.write(entry, value);
}

} // namespace

ProfileReposityImpl::ProfileReposityImpl(PreferencesDataSource &preferences) : preferences_(preferences) {}

QCoro::Task<DataResponse<Profile>> ProfileReposityImpl::getProfile()
{
    std::optional<Profile> stored = readStored(preferences_.prefs());
    if (!stored)
        co_return DataResponse<Profile>::ok(Profile());
    Profile profile = std::move(*stored);
    // The user record never carries the token; an earlier version may have put one there.
    profile.user.token.clear();

    CredentialStore &credentials = preferences_.credentials();
    QString accessToken = co_await readSecret(credentials, accessTokenEntry);
    QString password = co_await readSecret(credentials, passwordEntry);

    if (!profile.accessToken.isEmpty() || !profile.localPassword.isEmpty()) {
        // Values left in the clear by an earlier version move to the credential store;
        // an entry the JSON has no value for keeps what it holds.
        if (!profile.accessToken.isEmpty())
            accessToken = profile.accessToken;
        if (!profile.localPassword.isEmpty())
            password = profile.localPassword;
        Profile moved = profile;
        moved.accessToken = accessToken;
        moved.localPassword = password;
        try {
            co_await saveProfile(moved);
            Logger::info(QStringLiteral("Moved the profile's secrets into the credential store"));
        } catch (...) {
            // Tried again at the next read; the JSON keeps them until then.
            Logger::error(QStringLiteral("Moving the profile's secrets into the credential store failed"),
                          std::current_exception());
        }
    }

    profile.accessToken = accessToken;
    profile.localPassword = password;
    co_return DataResponse<Profile>::ok(std::move(profile));
}

QCoro::Task<void> ProfileReposityImpl::saveProfile(Profile profile)
{
    auto turn = co_await saves_.lock();
    CredentialStore &credentials = preferences_.credentials();
    co_await writeSecret(credentials, accessTokenEntry, profile.accessToken);
    co_await writeSecret(credentials, passwordEntry, profile.localPassword);
    // The JSON writer leaves the token, the password and the user's token empty.
    const QString json = QString::fromUtf8(ProfileModel::toJson(profile).toJson());
    const QString key = QString::fromLatin1(profileKey);
    co_await preferences_.prefs().setString(key, json);
}
