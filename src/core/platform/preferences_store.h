#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

// The platform's key-value preferences store (texts by key). Reads answer at once;
// writes complete once the store has accepted the value. A store that cannot be
// read or written throws StoreError.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // The text under the key; nothing when the key holds none.
    virtual std::optional<QString> getString(const QString &key) const = 0;
    // Every key that holds a value.
    virtual QStringList keys() const = 0;
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// QSettings in the platform's native format (the registry on Windows, a plist on
// macOS, an INI file under ~/.config on Linux), or in a given INI file.
class SettingsPreferencesStore final : public PreferencesStore {
public:
    // The native store of the organisation and application name.
    SettingsPreferencesStore(const QString &organization, const QString &application);
    // An INI file at the path (created when first written).
    explicit SettingsPreferencesStore(const QString &iniFilePath);
    ~SettingsPreferencesStore() override;

    std::optional<QString> getString(const QString &key) const override;
    QStringList keys() const override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    void flush(const QString &action);
    std::unique_ptr<QSettings> settings_;
};
