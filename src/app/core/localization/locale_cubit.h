#pragma once

#include "app/core/state/cubit.h"
#include "app/l10n/locale.h"

class Injector;

// The language of the interface. Every emission is a change (the serial grows), so
// choosing the present language again still emits and persists.
struct LocaleState {
    Locale locale;
    quint64 serial = 0;
    bool operator==(const LocaleState &) const = default;
};

// Persists each change as the profile's `locale` ("zh_CN"; a locale without a country
// as "en_"), without sending settings to the server.
//
// The profile's locale is the author's only once chosen in the settings: a new profile
// holds the default "zh_CN", which is no choice. Whether one was made is kept under
// chosenKey in the preferences store (in memory only where start-up registered none).
class LocaleCubit : public Cubit<LocaleState> {
public:
    static constexpr const char *chosenKey = "localeChosen";

    LocaleCubit(Injector &locator, Locale start, QObject *parent = nullptr);

    // "zh_CN" / "en_US" / a profile's locale: language and country split at "_".
    void changeLocale(const QString &text);
    // The author's choice (the settings' language switch): changes and keeps it as chosen.
    void chooseLocale(const QString &text);
    // Whether the author ever chose a language on this data folder.
    bool isChosen() const;
    // The state's locale as a profile keeps it ("en_US").
    QString localeText() const;
    static Locale split(const QString &text);

protected:
    void onChange(const LocaleState &previous, const LocaleState &next) override;

private:
    Injector &locator_;
    bool chosen_ = false;
};
