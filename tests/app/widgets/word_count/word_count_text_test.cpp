#include "app/core/di/injector.h"
#include "app/features/profile/profile_cubit.h"
#include "app/widgets/word_count/word_count_text.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/ui/ui_fixture.h"
#include "core/utils/helper.h"
#include "domain/entities/profile.h"

#include <gtest/gtest.h>

namespace {

Profile profileCounting(std::optional<bool> punctuation)
{
    Profile profile;
    if (punctuation) {
        DesktopSetting setting;
        setting.isWordCountIncludeToken = *punctuation;
        profile.desktopSetting = setting;
    }
    return profile;
}

QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i) list << QStringLiteral("word");
    return list.join(' ');
}

TEST(WordCountText, CountsTheTextWithItsTargetAndPunctuationSetting)
{
    struct Case {
        const char *name;
        QString text;
        int target;
        std::optional<bool> punctuation;
        int count;
        QString shown;
    };
    const Case cases[] = {
        {"no target", words(120), 0, false, 120, "120"},
        {"a target", words(120), 480, false, 120, "120/480"},
        {"punctuation out", "Hello, world!", 0, false, 2, "2"},
        {"punctuation in", "Hello, world!", 0, true, 4, "4"},
        {"no desktop setting", "Hello, world!", 0, std::nullopt, 2, "2"},
        {"CJK and Latin", QStringLiteral("你好 world"), 0, false, 3, "3"},
        {"CJK run with a target", QStringLiteral("写作练习"), 1000, false, 4, "4/1000"},
        {"empty", "", 0, true, 0, "0"},
    };
    for (const Case &c : cases) {
        const Profile profile = profileCounting(c.punctuation);
        WordCountText label(c.text, c.target, &profile);
        EXPECT_EQ(label.count(), c.count) << c.name;
        EXPECT_EQ(label.shownText(), c.shown) << c.name;
        // The label counts exactly as the landed counters do.
        const int expected = Helper::wordCount(c.text) + (c.punctuation.value_or(false) ? Helper::tokenCount(c.text) : 0);
        EXPECT_EQ(label.count(), expected) << c.name;
    }
}

TEST(WordCountText, TheSettingIsReadOnceAtCreation)
{
    Profile profile = profileCounting(false);
    WordCountText label("Hello, world!", 0, &profile);
    profile.desktopSetting->isWordCountIncludeToken = true;  // switched while shown
    label.updateWordCount("Hello, world! Again.");
    EXPECT_EQ(label.count(), 3);
    WordCountText fresh("Hello, world! Again.", 0, &profile);
    EXPECT_EQ(fresh.count(), 3 + Helper::tokenCount(QStringLiteral("Hello, world! Again.")));

    // A new target shows only with the next recount.
    label.setTarget(10);
    EXPECT_EQ(label.shownText(), "3");
    label.updateWordCount("one two");
    EXPECT_EQ(label.shownText(), "2/10");
}

using WordCountFromProfile = UiFixture;

// The label made without a profile reads the registered ProfileCubit once.
TEST_F(WordCountFromProfile, ReadsTheRegisteredHolderOnce)
{
    auto profiles = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile>>(),
                                                   std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                   std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    injector.registerSingleton(profiles);
    profiles->updateProfile(ProfileParams{.profile = profileCounting(true)});
    WordCountText counting("Hello, world!", 0);
    EXPECT_EQ(counting.count(), 4);
    profiles->updateProfile(ProfileParams{.profile = profileCounting(false)});
    EXPECT_EQ(counting.count(), 4);
    counting.updateWordCount("Hello, world!");
    EXPECT_EQ(counting.count(), 4);  // the flag read at creation stays
    WordCountText later("Hello, world!", 0, *profiles);
    EXPECT_EQ(later.count(), 2);
}

}  // namespace
