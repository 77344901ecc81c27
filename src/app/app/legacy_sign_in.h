#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CredentialStore;
class PreferencesStore;

// Where an earlier version kept the sign-in for every data folder at once: one
// preferences file of the desktop (~/.config/Velumark/Velumark.conf on Linux) and
// credential entries with fixed names.
struct LegacySignIn {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<CredentialStore> credentials;
};

// The credential entries an earlier version kept, by their fixed names.
const QStringList &legacyCredentialNames();

// Moves that sign-in (the profile, the unsaved cards, the access token, the remembered
// password and the cookies) into this folder's own preferences and credential entries,
// and removes it from the old places, so that no other folder takes it again. Only at
// the first start of a folder (its preferences hold no profile yet), and only into the
// default folder or into a folder whose store holds the signed-in account's first
// synchronisation (holdsFirstSyncOf, given the account's user id): a folder of another
// account never gets it. Answers whether it took the sign-in over. A failure of either
// store is logged and leaves the old sign-in where it was.
QCoro::Task<bool> takeOverLegacySignIn(LegacySignIn legacy, std::shared_ptr<PreferencesStore> preferences,
                                       std::shared_ptr<CredentialStore> credentials, bool isDefaultFolder,
                                       std::function<bool(const QString &userId)> holdsFirstSyncOf);
