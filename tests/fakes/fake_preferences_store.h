/*
 * Keeps key and value pairs in a map that a test can fill or inspect directly. The failure flags
 * are checked first, so a failing write or removal changes neither the map nor the counter.
 */
#pragma once

#include "core/platform/preferences_store.h"
#include "core/utils/errors.h"

#include <QMap>

// Preferences in memory. Tests can make reads or writes fail and count the writes.
class FakePreferencesStore final : public PreferencesStore {
public:
    std::optional<QString> getString(const QString &key) const override
    {
        if (failReads)
            throw StoreError(QStringLiteral("preferences: reading \"%1\" failed").arg(key));
        // Tells a missing key from one stored with an empty text, as value alone would give an
        // empty string for both.
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    QStringList keys() const override { return values.keys(); }
    QCoro::Task<void> setString(QString key, QString value) override
    {
        if (failWrites)
            throw StoreError(QStringLiteral("preferences: writing \"%1\" failed").arg(key));
        values.insert(key, value);
        ++writes;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        if (failWrites)
            throw StoreError(QStringLiteral("preferences: removing \"%1\" failed").arg(key));
        values.remove(key);
        // Removals count as writes too, even when the key was not there.
        ++writes;
        co_return;
    }

    QMap<QString, QString> values;
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;
};
