/*
 * Empties the process-wide UI slots, reads what the required-slot check reports, then repeats it
 * with registerScreens' slots filled except one.
 */
#include "app/app/screen_registry.h"
#include "app/core/di/ui_factories.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace {

void clearAllSlots()
{
    for (UiSlot *slot : UiSlot::all())
        slot->clear();
}

// Message of the check's std::logic_error, or an empty string when it passes; any other exception
// type escapes and fails the test.
QString refusal()
{
    try {
        UiFactories::checkRequired();
    } catch (const std::logic_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Start-up fills every slot; a slot left empty is named when the check runs, never met
// later as a silent null.
TEST(UiFactoriesTest, RequiredSlotsAreFilledAtStartAndAnEmptyOneIsNamed)
{
    clearAllSlots();
    const QString empty = refusal();
    EXPECT_TRUE(empty.contains(QStringLiteral("loginScreen"))) << empty.toStdString();
    EXPECT_TRUE(empty.contains(QStringLiteral("pageTree"))) << empty.toStdString();

    ASSERT_NO_THROW(registerScreens());
    QSet<QString> names;
    for (const UiSlot *slot : UiSlot::all()) {
        SCOPED_TRACE(slot->name());
        EXPECT_TRUE(slot->isSet());
        names.insert(QString::fromLatin1(slot->name()));
    }
    // The set drops duplicates, so two slots sharing a name would make it smaller than the list.
    EXPECT_EQ(names.size(), qsizetype(UiSlot::all().size())) << "each slot has its own name";

    UiFactories::writingScreen.clear();
    EXPECT_EQ(refusal(), QStringLiteral("required UI slots are not set: writingScreen"));
    EXPECT_EQ(UiFactories::writingScreen.make(nullptr), nullptr);
    // Slots outlive the test; later ones must not find these screens.
    clearAllSlots();
}

} // namespace
