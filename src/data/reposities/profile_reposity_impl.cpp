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

} // namespace

ProfileReposityImpl::ProfileReposityImpl(PreferencesDataSource &preferences) : preferences_(preferences) {}

QCoro::Task<QString> ProfileReposityImpl::readSecret(QString entry)
{
    try {
        const std::optional<QString> value = co_await preferences_.credentials().read(entry);
        unreadable_.remove(entry);
        co_return value.value_or(QString());
    } catch (...) {
        Logger::error(QStringLiteral("Reading a secret of the profile failed"), std::current_exception());
    }
    unreadable_.insert(entry);
    co_return QString();
}

QCoro::Task<void> ProfileReposityImpl::writeSecret(QString entry, QString value)
{
    CredentialStore &credentials = preferences_.credentials();
    if (value.isEmpty()) {
        // "" for an entry that could not be read says nothing about it: keep it.
        if (unreadable_.contains(entry))
            co_return;
        co_await credentials.remove(entry);
    } else {
        co_await credentials.write(entry, value);
        unreadable_.remove(entry);
    }
}

QCoro::Task<DataResponse<Profile>> ProfileReposityImpl::getProfile()
{
    std::optional<Profile> stored = readStored(preferences_.prefs());
    if (!stored)
        co_return DataResponse<Profile>::ok(Profile());
    Profile profile = std::move(*stored);
    // The user record never carries the token; an earlier version may have put one there.
    profile.user.token.clear();

    QString accessToken = co_await readSecret(accessTokenEntry);
    QString password = co_await readSecret(passwordEntry);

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
    co_await writeSecret(accessTokenEntry, profile.accessToken);
    co_await writeSecret(passwordEntry, profile.localPassword);
    // The JSON writer leaves the token, the password and the user's token empty.
    const QString json = QString::fromUtf8(ProfileModel::toJson(profile).toJson());
    const QString key = QString::fromLatin1(profileKey);
    co_await preferences_.prefs().setString(key, json);
}
