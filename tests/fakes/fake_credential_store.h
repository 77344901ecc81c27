#pragma once

#include "core/platform/credential_store.h"
#include "core/utils/errors.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>

// Secrets in memory. Tests can make reads or writes fail and see every operation.
class FakeCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        log.append(QStringLiteral("read ") + name);
        if (failReads || failReadsOf.contains(name))
            throw CredentialStoreError(QStringLiteral("credential store: reading \"%1\" failed").arg(name));
        if (!entries.contains(name))
            co_return std::nullopt;
        co_return entries.value(name);
    }
    QCoro::Task<void> write(QString name, QString secret) override
    {
        log.append(QStringLiteral("write ") + name);
        if (beforeWrite)
            co_await beforeWrite(name);
        if (failWrites)
            throw CredentialStoreError(QStringLiteral("credential store: writing \"%1\" failed").arg(name));
        entries.insert(name, secret);
        co_return;
    }
    QCoro::Task<void> remove(QString name) override
    {
        log.append(QStringLiteral("remove ") + name);
        if (failWrites)
            throw CredentialStoreError(QStringLiteral("credential store: deleting \"%1\" failed").arg(name));
        entries.remove(name);
        co_return;
    }

    // Runs before each write takes effect (a test can make one write slower).
    std::function<QCoro::Task<void>(QString name)> beforeWrite;
    QMap<QString, QString> entries;
    QStringList log;
    bool failReads = false;
    QSet<QString> failReadsOf; // reads of these names fail
    bool failWrites = false;
};
