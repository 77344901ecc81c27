#pragma once

#include <memory>

class CredentialStore;
class PreferencesStore;

// The holder of the platform's key-value preferences store (the stored profile
// under "profile", the unsaved quick-capture card under "temporary_card:" + user
// id) and of the protected credential store that keeps the profile's secrets.
// Built once at start-up and handed to the profile and card repositories.
class PreferencesDataSource {
public:
    // Credential-store entries of the profile's secrets.
    static constexpr const char *accessTokenEntry = "accessToken";
    static constexpr const char *rememberedPasswordEntry = "localPassword";

    PreferencesDataSource(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<CredentialStore> credentials);

    PreferencesStore &prefs() const { return *prefs_; }
    CredentialStore &credentials() const { return *credentials_; }
    const std::shared_ptr<CredentialStore> &credentialStore() const { return credentials_; }

private:
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<CredentialStore> credentials_;
};
