/*
 * Provides one process-wide notifier, which callers must not delete.
 */
#include "app/l10n/locale_notifier.h"

LocaleNotifier *LocaleNotifier::instance()
{
    static LocaleNotifier notifier;
    return &notifier;
}
