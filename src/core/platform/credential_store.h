#pragma once

#include "core/utils/errors.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// A credential store that cannot be reached or refuses (no Secret Service running, a
// locked keyring): the sign-in cannot be kept. The message never holds the secret.
class CredentialStoreError : public StoreError {
public:
    using StoreError::StoreError;
};

// The platform's protected credential store: secrets by name. Every operation
// completes in the order it was started. A store that cannot be reached, or
// refuses, throws CredentialStoreError.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The secret stored under the name; nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // Stores the secret, replacing what the name held.
    virtual QCoro::Task<void> write(QString name, QString secret) = 0;
    // Removes the name; a name that holds nothing is no error.
    virtual QCoro::Task<void> remove(QString name) = 0;
};

// The secret service of the desktop (Secret Service on Linux, the Keychain on macOS,
// the credential manager on Windows) through QtKeychain. Its insecure fallback (a
// plain INI file) stays off: without a protected store every operation fails.
class KeychainCredentialStore final : public CredentialStore {
public:
    // service: the name the entries are filed under ("Velumark").
    explicit KeychainCredentialStore(QString service);
    ~KeychainCredentialStore() override;

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString secret) override;
    QCoro::Task<void> remove(QString name) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The entries of one data folder in a credential store that every folder shares:
// each name carries the folder's scope ("accessToken" is kept as
// "accessToken@3fa4b2c1d9e8f701"), so that two data folders never read or replace
// each other's secrets.
class ScopedCredentialStore final : public CredentialStore {
public:
    ScopedCredentialStore(std::shared_ptr<CredentialStore> shared, QString scope);

    // The name the entry has in the shared store.
    QString entryName(const QString &name) const;

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString secret) override;
    QCoro::Task<void> remove(QString name) override;

private:
    std::shared_ptr<CredentialStore> shared_;
    QString scope_;
};
