/*
 * Checks the text, version, hash, date and path functions of Helper, mostly by fixed tables of
 * inputs and results. The counters are also held against a second implementation in `reference`,
 * first on samples with known numbers, then on long and generated texts where the two must simply
 * agree. Tests that depend on the clock, the connection or the dark mode run on PlatformFixture
 * and swap its services. Two others change process-wide state, the signing key and an environment
 * variable, and put it back before they end.
 */
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "core/utils/helper.h"
#include "support/async.h"
#include "support/platform_fixture.h"
#include "support/word_count_reference.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// One sample and the numbers both implementations must give for it; the text is UTF-16, so it
// converts to a QString unit for unit.
struct CountCase {
    const char16_t *text;
    int words;
    int tokens;
};

class CountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTest, CountsWordsAndTokensLikeTheRules)
{
    const auto &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(Helper::wordCount(text), c.words) << text.toStdString();
    EXPECT_EQ(Helper::tokenCount(text), c.tokens) << text.toStdString();
    // The reference is held to the same numbers, because the tests below have no expected counts
    // of their own and take its word.
    EXPECT_EQ(reference::wordCount(text), c.words) << text.toStdString();
    EXPECT_EQ(reference::tokenCount(text), c.tokens) << text.toStdString();
    // The combined call must agree with the two separate ones. The parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Helper::counts(text), (TextCounts{c.words, c.tokens})) << text.toStdString();
}

// Order matters in these samples: "漢字の" is three words but "の漢字" one, and "，。" is two tokens but
// "。，" one. In "hello你好" the Latin run counts once and each ideograph once, which makes three.
INSTANTIATE_TEST_SUITE_P(Samples, CountTest,
                         ::testing::Values(CountCase{u"", 0, 0}, CountCase{u"Hello, world!", 2, 2},
                                           CountCase{u"hello你好", 3, 0}, CountCase{u"の漢字", 1, 0},
                                           CountCase{u"漢字の", 3, 0}, CountCase{u"it's", 2, 1},
                                           CountCase{u"3.14", 2, 1}, CountCase{u"café au lait", 3, 0},
                                           CountCase{u"カタカナ", 0, 0}, CountCase{u"。。。", 0, 1},
                                           CountCase{u"！！！", 0, 3}, CountCase{u"……", 0, 1},
                                           CountCase{u"，。", 0, 2}, CountCase{u"。，", 0, 1},
                                           // Greek starts at capital beta; Cyrillic at А.
                                           CountCase{u"Α Β Ѐ А", 2, 0},
                                           // Outside the BMP counts nothing and splits runs.
                                           CountCase{u"ab😀cd 你😀好", 4, 0},
                                           CountCase{u"㐀你好", 1, 0}, CountCase{u"한국어", 3, 0}));

TEST(HelperCount, HandWrittenCountersAgreeWithTheRegularExpressionsOnAMixedCorpus)
{
    // The seeds are fixed and printed on failure, so a failing corpus can be asked for again with
    // the same arguments.
    for (quint32 seed : {1u, 7u, 99u}) {
        const QString text = reference::mixedCorpus(20000, seed);
        EXPECT_EQ(Helper::wordCount(text), reference::wordCount(text)) << seed;
        EXPECT_EQ(Helper::tokenCount(text), reference::tokenCount(text)) << seed;
        EXPECT_EQ(Helper::counts(text), (TextCounts{reference::wordCount(text), reference::tokenCount(text)})) << seed;
    }
}

// The counters work on blocks of 64 code units: a run that starts high, starts low, ends
// or goes on exactly at a block edge must count as it does anywhere else.
TEST(HelperCount, RunsAcrossBlockEdgesCountLikeTheRegularExpressions)
{
    const char16_t *runs[] = {u"漢字漢字漢字", u"の漢字漢字", u"漢のの", u"ab cd", u"ab漢字", u"漢字ab",
                              u"！！！！", u"。！！", u"，。", u"x"};
    // A fill may be of the same kind as the run beside it and lengthen it: "漢" before "漢字漢字漢字"
    // makes one longer run, while a space keeps the run apart.
    const char16_t *fills[] = {u" ", u"a", u"漢", u"の", u"！", u"。"};
    for (const char16_t *fill : fills) {
        for (const char16_t *run : runs) {
            // Each character used here is one code unit, so `before` is the offset at which the
            // run starts. With 58 a run of six ends exactly at 64, with 62 "ab漢字" changes kind at
            // 64, and with 125 "漢のの" ends at 128.
            for (int before : {0, 1, 58, 60, 62, 63, 64, 65, 125, 127, 128, 129}) {
                // The tail is 0, 1 or 2 fills long, so some texts end with the run itself: 63
                // leaves none after it, 64 one, 62 two.
                const QString text = QString::fromUtf16(fill).repeated(before) + QString::fromUtf16(run) +
                                     QString::fromUtf16(fill).repeated(before % 3);
                EXPECT_EQ(Helper::wordCount(text), reference::wordCount(text)) << text.toStdString();
                EXPECT_EQ(Helper::tokenCount(text), reference::tokenCount(text)) << text.toStdString();
            }
        }
    }
    // A high run longer than a block carries through several blocks.
    const QString longRun = QStringLiteral(" ") + QString(300, QChar(0x6F22)) + QStringLiteral("x");
    // The space puts the run at units 1 to 300, across the edges at 64, 128, 192 and 256. The 300
    // ideographs count one each and the x adds one.
    EXPECT_EQ(Helper::wordCount(longRun), 301);
    const QString longTokens = QString(200, QChar(0xFF01)) + QStringLiteral("a") + QString(130, QChar(0x3002));
    // Each of the 200 exclamation marks is a token, while the 130 full stops in a row are one
    // together: 200 + 1.
    EXPECT_EQ(Helper::tokenCount(longTokens), 201);
}

TEST(HelperVersion, ComparesDottedVersionsAsNumbers)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {{"1.2.10", "1.2.9", 1}, {"1.0", "1", 0},   {"1.0.0", "1.0.1", -1},
                          {"2", "10", -1},        {"", "", 0},       {"1.2", "1.2.0.0", 0},
                          {"0.9", "1", -1},       {"3.0.0", "2.9.9", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(Helper::versionCompare(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

// The version to compare with comes from the server: segments of any length compare as
// numbers, with no 64-bit overflow.
TEST(HelperVersion, HostileVersionTextsCompareAsNumbersOrFail)
{
    struct Case {
        const char *a;
        const char *b;
        int expected; // 2: throws FormatError
    };
    // Reading stops at the first segment that differs: "2.x" against "1" is settled by 2 and 1,
    // but "1.x" against "1" has equal first segments, so the x is reached and throws.
    const Case cases[] = {
        {"1.99999999999999999999", "1.99999999999999999998", 1}, // 20 digits
        {"9223372036854775808", "9223372036854775807", 1},       // just past 64 bits
        {"18446744073709551616", "1", 1},                        // 2^64, wraps to 0 in 64 bits
        {"184467440737095516160", "18446744073709551616", 1},
        {"99999999999999999999", "100000000000000000000", -1},
        {"1.0000000000000000000000000000001", "1", 1},
        {"1.0000000000000000000000000000000", "1", 0},
        {"00000000000000000000000000000002", "10", -1}, // leading zeros count nothing
        {"1.02", "1.2", 0},
        {"1..2", "1.0.2", 0},                           // an empty segment is 0
        {"1.", "1", 0},
        {".", "", 0},
        {"1.2", "1.2.", 0},
        {"2.x", "1", 1},                                 // decided before the bad character
        {"1.x", "1", 2},
        {"1.2", "1.2-rc1", 2},
        {"1.\xd9\xa2", "1.2", 2},                        // an Arabic-Indic digit
        {"\xef\xbc\x91", "1", 2},                       // a full-width digit
        {"1 ", "1", 2},
        {"-1", "1", 2},
    };
    for (const auto &c : cases) {
        // Two rows hold digits of other scripts as UTF-8 bytes. Read as Latin-1 they would become
        // several unrelated characters and no longer test that such digits are refused.
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        // 2 can stand for the exception because a comparison that succeeds is expected to give -1,
        // 0 or 1.
        if (c.expected == 2) {
            EXPECT_THROW(Helper::versionCompare(a, b), FormatError) << c.a << " vs " << c.b;
            continue;
        }
        EXPECT_EQ(Helper::versionCompare(a, b), c.expected) << c.a << " vs " << c.b;
        // Swapping the sides must negate the result, which also runs each long or empty segment
        // through the other parameter.
        EXPECT_EQ(Helper::versionCompare(b, a), -c.expected) << c.b << " vs " << c.a;
    }
}

// The bad character is in the first argument once and in the second once, as both sides are
// checked.
TEST(HelperVersion, RejectsCharactersOtherThanDigitsAndDots)
{
    EXPECT_THROW(Helper::versionCompare(QStringLiteral("1.0-beta"), QStringLiteral("1.0")), FormatError);
    EXPECT_THROW(Helper::versionCompare(QStringLiteral("1"), QStringLiteral("v2")), FormatError);
}

TEST(HelperHash, FastHashMatchesTheKnownKeys)
{
    // Exact values pin the function down: a change to how it computes fails here, even if the new
    // results were just as well spread.
    EXPECT_EQ(Helper::fastHash(u""), 3750763034362895579LL);
    EXPECT_EQ(Helper::fastHash(u"a"), 590647783936702426LL);
    for (const QString &s : {QStringLiteral("65a1f0c2e4b0a1b2c3d4e5f6"), QStringLiteral("你好"), QStringLiteral("x")})
        EXPECT_GE(Helper::fastHash(s), 0);
    // The same letters in another order must differ, which a plain sum of the code units would not
    // give.
    EXPECT_NE(Helper::fastHash(u"ab"), Helper::fastHash(u"ba"));
}

TEST(HelperDigest, HmacSha1IsBase64OfTheKeyedDigest)
{
    // The key is shared by the whole process, so it is kept here and put back at the end. The
    // checks between are EXPECT, not ASSERT, since an ASSERT that fails would return before the
    // key is restored.
    const QString saved = BuildConfig::current().signingKey;
    BuildConfig::current().signingKey = QStringLiteral("key");
    // An empty text gives an empty result even with a key set, not the digest of an empty message.
    EXPECT_EQ(Helper::hmacSha1(QString()), QString());
    // RFC 2202 style vector: HMAC-SHA1("key", "The quick brown fox jumps over the lazy dog").
    EXPECT_EQ(Helper::hmacSha1(QStringLiteral("The quick brown fox jumps over the lazy dog")),
              QStringLiteral("3nybhbi3iqa8ino29wqQcBydtNk="));
    BuildConfig::current().signingKey = saved;
}

TEST(HelperText, FilterFileNameRemovesOnlyTheListedCharacters)
{
    EXPECT_EQ(Helper::filterFileName(QStringLiteral("a/b:c?")), QStringLiteral("abc"));
    // Backslash, bar, hyphen, equals sign and space are not on the list and stay.
    EXPECT_EQ(Helper::filterFileName(QStringLiteral("a\\b|c-d=e f")), QStringLiteral("a\\b|c-d=e f"));
    // A name made of listed characters alone comes back empty, so a caller can't count on getting
    // a usable name.
    EXPECT_EQ(Helper::filterFileName(QStringLiteral("`~!@#$%^&*()_+<>?:\"{},./;'[]")), QString());
    // The ASCII full stop goes, but the full-width colon is a different character from ":" and
    // stays.
    EXPECT_EQ(Helper::filterFileName(QStringLiteral("第一章：开始.")), QStringLiteral("第一章：开始"));
    EXPECT_EQ(Helper::filterFileName(QString()), QString());
}

TEST(HelperText, Utf8DecodeReplacesUnpairedSurrogates)
{
    EXPECT_EQ(Helper::utf8Decode(QStringLiteral("héllo 你好 😀")), QStringLiteral("héllo 你好 😀"));
    // A high surrogate with no low one after it has no UTF-8 form; it becomes one U+FFFD, and the
    // letters around it are untouched.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_EQ(Helper::utf8Decode(lone), QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    EXPECT_EQ(Helper::utf8Decode(QString()), QString());
    EXPECT_TRUE(Helper::convertStringToUint8List(QString()).isEmpty());
    EXPECT_EQ(Helper::convertStringToUint8List(QStringLiteral("é")), QByteArray("\xc3\xa9"));
}

TEST(HelperDate, FormatDateTruncatesAndKeepsTheDatesOwnZone)
{
    // Rounding would give 07:06 here, and in the next check would carry the date over into 2025.
    EXPECT_EQ(Helper::formatDate(DateTime::local(2024, 3, 9, 7, 5, 59, 999)), QStringLiteral("2024-03-09 07:05"));
    EXPECT_EQ(Helper::formatDate(DateTime::utc(2024, 12, 31, 23, 59, 59)), QStringLiteral("2024-12-31 23:59"));
}

class HelperPlatformTest : public PlatformFixture {};

TEST_F(HelperPlatformTest, FormatDateWithoutADateUsesTheClock)
{
    clock->set(DateTime::local(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(Helper::formatDate(), QStringLiteral("2025-01-02 03:04"));
}

TEST_F(HelperPlatformTest, IsConnectedAsksTheConnectivityService)
{
    // This relies on the fixture starting out connected; the second call must see the change, so
    // the answer may not be remembered.
    EXPECT_TRUE(awaitTask(Helper::isConnected()));
    connectivity->setConnected(false);
    EXPECT_FALSE(awaitTask(Helper::isConnected()));
}

TEST_F(HelperPlatformTest, DarkModeComesFromThePlatformProbe)
{
    EXPECT_FALSE(Helper::isSystemDarkMode());
    // The probe is replaced after a first call has answered false, so a cached answer would fail
    // the next check.
    PlatformServices::setDarkModeProbe([] { return true; });
    EXPECT_TRUE(Helper::isSystemDarkMode());
}

TEST(HelperPath, DataPathIsTheNamedFolderOrThePlatformsApplicationDataLocation)
{
    // An unset variable comes back null, which the end of the test uses to choose between
    // unsetting it and writing the old value back.
    const QByteArray named = qgetenv("VELUMARK_DATA_DIR");
    // Without this, a folder named in the environment the tests run in would hide the fall back to
    // the platform's location.
    qunsetenv("VELUMARK_DATA_DIR");
    EXPECT_EQ(awaitTask(Helper::getDataPath()),
              QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    // A relative folder is resolved against the current directory, so the result is a full path.
    qputenv("VELUMARK_DATA_DIR", "relative/notes");
    EXPECT_EQ(awaitTask(Helper::getDataPath()), QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/relative/notes")));
    if (named.isNull())
        qunsetenv("VELUMARK_DATA_DIR");
    else
        qputenv("VELUMARK_DATA_DIR", named);
    EXPECT_EQ(awaitTask(Helper::getApplicationDocumentPath()), QDir::toNativeSeparators(QDir::currentPath()));
}

} // namespace
