/*
 * Keeps preference texts in QSettings. Reads come straight from it, while setString() and remove()
 * change it and then call flush(), which turns an error status into StoreError. Neither writer
 * suspends, so the work is done before the task is returned; the error is kept in the task and
 * reaches only a caller that awaits it.
 */
#include "core/platform/preferences_store.h"

#include "core/utils/errors.h"

#include <QSettings>

SettingsPreferencesStore::SettingsPreferencesStore(const QString &organization, const QString &application)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization, application))
{
}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
SettingsPreferencesStore::~SettingsPreferencesStore() = default;

std::optional<QString> SettingsPreferencesStore::getString(const QString &key) const
{
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    // A value that is no text (a hand edit, another program) counts as none.
    return std::nullopt;
}

// A key whose value is no text is listed too, although getString() answers nothing for it.
QStringList SettingsPreferencesStore::keys() const
{
    return settings_->allKeys();
}

QCoro::Task<void> SettingsPreferencesStore::setString(QString key, QString value)
{
    settings_->setValue(key, value);
    flush(QStringLiteral("writing \"%1\"").arg(key));
    co_return;
}

QCoro::Task<void> SettingsPreferencesStore::remove(QString key)
{
    settings_->remove(key);
    flush(QStringLiteral("removing \"%1\"").arg(key));
    co_return;
}

void SettingsPreferencesStore::flush(const QString &action)
{
    // QSettings may put off writing; sync() forces it now, so that a failure shows in the status
    // read next.
    settings_->sync();
    switch (settings_->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw StoreError(QStringLiteral("preferences: %1 failed: the store cannot be written").arg(action));
    case QSettings::FormatError:
        throw StoreError(QStringLiteral("preferences: %1 failed: the store is malformed").arg(action));
    }
}
