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
class LocaleCubit : public Cubit<LocaleState> {
public:
    LocaleCubit(Injector &locator, Locale start, QObject *parent = nullptr);

    // "zh_CN" / "en_US" / a profile's locale: language and country split at "_".
    void changeLocale(const QString &text);
    static Locale split(const QString &text);

protected:
    void onChange(const LocaleState &previous, const LocaleState &next) override;

private:
    Injector &locator_;
};
