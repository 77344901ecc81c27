#pragma once

#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "support/async.h"

#include <gtest/gtest.h>

// Starts every test from the state at program start: no default locale, no catalogue
// registered, QLocale's own default.
class L10nFixture : public ::testing::Test {
protected:
    void SetUp() override { Intl::resetForTesting(); }
    void TearDown() override { Intl::resetForTesting(); }

    static VeluLocalizations load(const QString &localeName)
    {
        return awaitTask(VeluLocalizations::load(Locale::fromName(localeName)));
    }
};
