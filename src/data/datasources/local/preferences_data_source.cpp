/*
 * Takes shared ownership of two stores and refuses null, so the reference getters can dereference
 * them unchecked.
 */
#include "data/datasources/local/preferences_data_source.h"

#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"

#include <stdexcept>

PreferencesDataSource::PreferencesDataSource(std::shared_ptr<PreferencesStore> prefs,
                                             std::shared_ptr<CredentialStore> credentials)
    : prefs_(std::move(prefs)), credentials_(std::move(credentials))
{
    // The members are tested because the parameters are null after the move.
    if (!prefs_ || !credentials_)
        throw std::invalid_argument("PreferencesDataSource needs a preferences and a credential store");
}
