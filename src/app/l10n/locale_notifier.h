#pragma once

#include <QObject>
#include <QString>

// Tells the user interface that the language changed, so that screens can set their
// texts again without being rebuilt. Texts asked for in a handler are already in the
// new language.
class LocaleNotifier : public QObject {
    Q_OBJECT

public:
    static LocaleNotifier *instance();

Q_SIGNALS:
    void localeChanged(const QString &localeName);

private:
    LocaleNotifier() = default;
};
