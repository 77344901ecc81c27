/*
 * Checks the path from a locale name to a translated text: splitting and canonicalizing names,
 * finding and registering a catalogue, making the loaded locale the default, and looking a key up
 * with a Chinese text as fallback. Registry, default locale and notifier are shared by the whole
 * process, so cases that load go through the fixture, which resets Intl before and after each one,
 * and table tests that need a fresh start reset again per row. Later cases call the message
 * functions directly and through their catalogue, covering plural forms and refused arguments. The
 * last one follows a LocalizationScope attached to an object tree.
 */
#include "app/l10n/app_localization_delegate.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale_notifier.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_registry.h"
#include "app/l10n/messages/messages_en.h"
#include "app/l10n/messages/messages_zh.h"
#include "app/l10n/messages_all.h"
#include "app/l10n/velu_localizations.h"
#include "l10n_fixture.h"

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using LocalizationsTest = L10nFixture;

// The country plays no part in the answer: zh_TW and en_GB are supported although
// supportedLocales() lists the bare languages.
TEST(AppLocalizationDelegateTest, SupportsChineseAndEnglishOfAnyCountry)
{
    const AppLocalizationDelegate delegate;
    const struct {
        const char *name;
        bool supported;
    } cases[] = {
        {"zh_CN", true}, {"zh_TW", true}, {"zh", true},     {"en_US", true},
        {"en_GB", true}, {"en", true},    {"fr_FR", false}, {"fr", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delegate.isSupported(Locale::fromName(QString::fromLatin1(c.name))), c.supported) << c.name;

    // The order counts here, Chinese before English. The size is asserted first because the next
    // lines index the list.
    const QList<Locale> supported = AppLocalizationDelegate::supportedLocales();
    ASSERT_EQ(supported.size(), 2);
    EXPECT_EQ(supported[0], Locale{.languageCode = QStringLiteral("zh")});
    EXPECT_EQ(supported[1], Locale{.languageCode = QStringLiteral("en")});
    // A second delegate of the same type is no reason to load again.
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
}

// Parses each name and prints it again. Both separators are accepted, but printing uses the
// underscore, so en-GB comes back as en_GB.
TEST(LocaleTest, NamesSplitIntoLanguageScriptAndCountry)
{
    // The second part can be a script or a country: Hans goes to scriptCode, while CN and the
    // numeric 419 go to countryCode. An empty name gives an empty Locale, which prints as an empty
    // string.
    const struct {
        const char *name;
        Locale locale;
        const char *text;
    } cases[] = {
        {"en", {.languageCode = "en"}, "en"},
        {"zh_CN", {.languageCode = "zh", .countryCode = "CN"}, "zh_CN"},
        {"en-GB", {.languageCode = "en", .countryCode = "GB"}, "en_GB"},
        {"zh_Hans", {.languageCode = "zh", .scriptCode = "Hans"}, "zh_Hans"},
        {"zh_Hans_CN", {.languageCode = "zh", .scriptCode = "Hans", .countryCode = "CN"}, "zh_Hans_CN"},
        {"es_419", {.languageCode = "es", .countryCode = "419"}, "es_419"},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        const Locale locale = Locale::fromName(QString::fromLatin1(c.name));
        EXPECT_EQ(locale, c.locale) << c.name;
        EXPECT_EQ(locale.toString(), QString::fromLatin1(c.text)) << c.name;
    }
}

// Canonicalizing turns the separator into an underscore and uppercases a short country, but leaves
// the language as written; shortLocale lowercases it. EN-gb therefore gives EN_GB and en.
TEST(IntlTest, CanonicalFormAndLanguagePartOfLocaleNames)
{
    // The separator counts after two or three characters, as en-us and ast-es show. A longer rest
    // keeps its case, so zh_Hans_CN is unchanged. A name without a usable separator comes back
    // whole from both functions.
    const struct {
        const char *name;
        const char *canonical;
        const char *language;
    } cases[] = {
        {"en-us", "en_US", "en"},
        {"en_US", "en_US", "en"},
        {"zh_CN", "zh_CN", "zh"},
        {"EN-gb", "EN_GB", "en"},
        {"ast-es", "ast_ES", "ast"},
        {"es_419", "es_419", "es"},
        {"zh_Hans_CN", "zh_Hans_CN", "zh"},
        {"en", "en", "en"},
        {"en_G", "en_G", "en"},  // four characters: already canonical
        {"english", "english", "english"},
        {"e_us", "e_us", "e_us"},  // separator second: no language part
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(Intl::canonicalizedLocale(name), QString::fromLatin1(c.canonical)) << c.name;
        EXPECT_EQ(Intl::shortLocale(name), QString::fromLatin1(c.language)) << c.name;
    }
}

TEST_F(LocalizationsTest, EveryTextIsItsChineseDefaultBeforeTheFirstLoad)
{
    // Taken before the first VeluLocalizations exists, so that the last check can show that
    // building one and reading texts leaves Qt's default locale alone.
    const QLocale before;
    const VeluLocalizations l10n;
    EXPECT_EQ(l10n.about(), QStringLiteral("关于"));
    EXPECT_EQ(l10n.delete_(), QStringLiteral("删除"));
    EXPECT_EQ(l10n.export_(), QStringLiteral("导出"));
    // With no registry to ask, the argument is still inserted, here into the Chinese default text.
    EXPECT_EQ(l10n.addItem(QStringLiteral("分组")), QStringLiteral("添加分组"));
    EXPECT_EQ(l10n.lengthRangeMessage(1, 100), QStringLiteral("长度为1-100"));
    EXPECT_EQ(Intl::messageLookup(), nullptr);
    EXPECT_EQ(Intl::defaultLocale(), QString());
    EXPECT_EQ(QLocale(), before);
}

// One load has to move two defaults together: the one texts are looked up with and the one
// QLocale() uses. If they drifted apart, an interface could show English labels beside Chinese
// month names.
TEST_F(LocalizationsTest, LoadMakesTheCanonicalNameTheDefaultLocaleOfTextsAndDates)
{
    const QDate march5(2024, 3, 5);
    // Loading canonicalizes the name, so country us becomes en_US, and a script without a country
    // is dropped: zh_Hans gives zh, whereas zh_Hans_CN stays whole. The month depends on Qt's data
    // for the full locale, hence 3月 for Taiwan but 三月 for China. French has no catalogue, so its
    // texts stay Chinese while its month is mars.
    const struct {
        Locale locale;
        const char *defaultLocale;
        const char *about;
        const char *month;  // how dates without an explicit locale now name March
    } cases[] = {
        {{.languageCode = "en", .countryCode = "US"}, "en_US", "About", "March"},
        {{.languageCode = "en"}, "en", "About", "March"},
        {{.languageCode = "en", .countryCode = "GB"}, "en_GB", "About", "March"},
        {{.languageCode = "en", .countryCode = "us"}, "en_US", "About", "March"},
        {{.languageCode = "zh", .countryCode = "CN"}, "zh_CN", "关于", "三月"},
        {{.languageCode = "zh", .countryCode = "TW"}, "zh_TW", "关于", "3月"},
        {{.languageCode = "zh", .scriptCode = "Hans"}, "zh", "关于", "三月"},
        {{.languageCode = "zh", .scriptCode = "Hans", .countryCode = "CN"}, "zh_Hans_CN", "关于", "三月"},
        {{.languageCode = "fr", .countryCode = "FR"}, "fr_FR", "关于", "mars"},
    };
    for (const auto &c : cases) {
        // Without this reset, the catalogue and default locale of the previous row could answer
        // for the current one.
        Intl::resetForTesting();
        const VeluLocalizations l10n = awaitTask(VeluLocalizations::load(c.locale));
        const QString name = c.locale.toString();
        EXPECT_EQ(Intl::defaultLocale(), QString::fromLatin1(c.defaultLocale)) << qPrintable(name);
        EXPECT_EQ(l10n.about(), QString::fromUtf8(c.about)) << qPrintable(name);
        // A newly built object gives the same text as the loaded one, because the language comes
        // from the shared state and not from the object.
        EXPECT_EQ(VeluLocalizations().about(), QString::fromUtf8(c.about)) << qPrintable(name);
        EXPECT_EQ(QLocale().standaloneMonthName(march5.month()), QString::fromUtf8(c.month)) << qPrintable(name);
    }
}

// A load for such a language still changes the default locale, so the texts return to Chinese even
// when another catalogue is registered.
TEST_F(LocalizationsTest, ALanguageWithoutCatalogueRegistersNothing)
{
    load(QStringLiteral("fr_FR"));
    EXPECT_EQ(Intl::messageLookup(), nullptr);
    EXPECT_EQ(VeluLocalizations().cancel(), QStringLiteral("取消"));

    // English stays registered after the French load but no longer answers: cancel() gives its
    // Chinese default, not the text of the language loaded before.
    load(QStringLiteral("en_US"));
    load(QStringLiteral("fr_FR"));
    // Asserted, since the next line dereferences the pointer.
    ASSERT_NE(Intl::messageLookup(), nullptr);
    EXPECT_EQ(Intl::messageLookup()->registeredLocales(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(VeluLocalizations().cancel(), QStringLiteral("取消"));
}

// Four loads, three signals: the repeated en_US at the end must stay silent.
TEST_F(LocalizationsTest, SwitchingLanguagesKeepsBothCataloguesAndTellsTheInterface)
{
    QSignalSpy changes(LocaleNotifier::instance(), &LocaleNotifier::localeChanged);
    QString textSeenBySlot;
    // Reads a text while the signal is being delivered. This pins the order inside a load:
    // catalogue and default locale must be in place before the notifier emits, or a slot that
    // refreshes the interface would pick up the old language.
    const auto connection = QObject::connect(LocaleNotifier::instance(), &LocaleNotifier::localeChanged,
                                             [&] { textSeenBySlot = VeluLocalizations().about(); });

    load(QStringLiteral("en_US"));
    EXPECT_EQ(textSeenBySlot, QStringLiteral("About"));
    load(QStringLiteral("zh_CN"));
    EXPECT_EQ(VeluLocalizations().about(), QStringLiteral("关于"));
    EXPECT_EQ(textSeenBySlot, QStringLiteral("关于"));
    load(QStringLiteral("en_US"));
    load(QStringLiteral("en_US"));  // the same language again changes nothing
    // The lambda writes to a local variable by reference, and the notifier is not owned by this
    // test. The connection has to go before the variable does, and before the assertion below,
    // which can leave the function early.
    QObject::disconnect(connection);

    EXPECT_EQ(VeluLocalizations().about(), QStringLiteral("About"));
    EXPECT_EQ(Intl::messageLookup()->registeredLocales(), (QStringList{QStringLiteral("en"), QStringLiteral("zh")}));
    // Asserted because the lines below index the recorded signals; each entry holds the canonical
    // locale name as its first argument.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0][0].toString(), QStringLiteral("en_US"));
    EXPECT_EQ(changes[1][0].toString(), QStringLiteral("zh_CN"));
    EXPECT_EQ(changes[2][0].toString(), QStringLiteral("en_US"));
}

// The inserted words are themselves looked up, so argument and sentence must come from the same
// language: in English title() gives Title and itemExist() makes it Title exist.
TEST_F(LocalizationsTest, OperationsWithArgumentsInsertThem)
{
    const struct {
        const char *locale;  // nullptr: before any load
        const char *itemExist, *lengthRange, *addGroup, *editStory;
    } cases[] = {
        {"en_US", "Title exist", "1-100 length", "Add Group", "Edit Story"},
        {"zh_CN", "标题已存在", "长度为1-100", "添加分组", "编辑故事"},
        {nullptr, "标题已存在", "长度为1-100", "添加分组", "编辑故事"},
    };
    for (const auto &c : cases) {
        // The last row needs this reset: it loads nothing, and would otherwise see the Chinese
        // locale of the row before.
        Intl::resetForTesting();
        if (c.locale)
            load(QString::fromLatin1(c.locale));
        const VeluLocalizations l10n;
        // A printable name for failure messages, as the last row has a null locale.
        const char *label = c.locale ? c.locale : "no locale";
        EXPECT_EQ(l10n.itemExist(l10n.title()), QString::fromUtf8(c.itemExist)) << label;
        EXPECT_EQ(l10n.lengthRangeMessage(1, 100), QString::fromUtf8(c.lengthRange)) << label;
        EXPECT_EQ(l10n.addItem(l10n.group()), QString::fromUtf8(c.addGroup)) << label;
        EXPECT_EQ(l10n.editItem(l10n.story()), QString::fromUtf8(c.editStory)) << label;
    }
}

// Covers the ways a lookup can miss: no default locale, an unknown key, and a key that just the
// other language holds. Each time the caller gets back the text it passed in.
TEST_F(LocalizationsTest, LookupFallsBackToTheDefaultTextWhereNoCatalogueAnswers)
{
    // Registers the English catalogue without making any locale the default, which load() would do
    // as well.
    ASSERT_TRUE(awaitTask(messages_all::initializeMessages(QStringLiteral("en"))));
    // Registered, but no default locale yet.
    EXPECT_EQ(Intl::message(QStringLiteral("关于"), QStringLiteral("about")), QStringLiteral("关于"));

    // The catalogue is registered as en, so the lookup has to get from en_GB to its language part.
    load(QStringLiteral("en_GB"));
    EXPECT_EQ(Intl::message(QStringLiteral("关于"), QStringLiteral("about")), QStringLiteral("About"));
    EXPECT_EQ(Intl::message(QStringLiteral("默认"), QStringLiteral("noSuchKey")), QStringLiteral("默认"));
    // The one key only the Chinese catalogue holds.
    EXPECT_EQ(Intl::message(QStringLiteral("默认"), QStringLiteral("moveToRecycler")), QStringLiteral("默认"));
    // The same call now finds the key, since the default locale has moved to Chinese.
    load(QStringLiteral("zh_CN"));
    EXPECT_EQ(Intl::message(QStringLiteral("默认"), QStringLiteral("moveToRecycler")), QStringLiteral("移动到回收站"));
}

// The steps build on each other, with no reset in between, so their order matters. The result says
// whether a catalogue was found, not whether it was new: the second English name still gives true
// but adds no second entry.
TEST_F(LocalizationsTest, InitializeMessagesResolvesTheNameToACatalogueLanguage)
{
    const struct {
        const char *name;
        bool found;
        QStringList registered;  // after this call, on top of the earlier ones
    } steps[] = {
        {"fr_FR", false, {}},
        {"en_US", true, {"en"}},
        {"zh-cn", true, {"en", "zh"}},
        {"en", true, {"en", "zh"}},
        {"de", false, {"en", "zh"}},
    };
    // Names are resolved before registering: en_US is stored as en, and zh-cn, with a hyphen and a
    // lowercase country, as zh. An unknown language such as de leaves the earlier entries in
    // place.
    for (const auto &s : steps) {
        EXPECT_EQ(awaitTask(messages_all::initializeMessages(QString::fromLatin1(s.name))), s.found) << s.name;
        const MessageRegistry *registry = Intl::messageLookup();
        // A missing registry counts as an empty list, which the first step relies on because
        // nothing is registered by then.
        EXPECT_EQ(registry ? registry->registeredLocales() : QStringList(), s.registered) << s.name;
    }
}

TEST(MessagesAllTest, FindersGiveTheCatalogueOfALanguage)
{
    // The finders are compared by address below, so messages() has to return the same object on
    // every call.
    const MessageCatalogue *english = &messages_en::messages();
    const MessageCatalogue *chinese = &messages_zh::messages();
    EXPECT_EQ(english->localeName(), QStringLiteral("en"));
    EXPECT_EQ(chinese->localeName(), QStringLiteral("zh"));

    // The exact finder accepts the bare catalogue names, while the other one also tries the
    // language part: en_US gives null from the first and the English catalogue from the second. An
    // unknown or empty name gives null from both.
    const struct {
        const char *name;
        const MessageCatalogue *exact;
        const MessageCatalogue *generated;
    } cases[] = {
        {"en", english, english}, {"zh", chinese, chinese}, {"en_US", nullptr, english},
        {"zh-TW", nullptr, chinese}, {"fr", nullptr, nullptr}, {"", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(messages_all::_findExact(name), c.exact) << c.name;
        EXPECT_EQ(messages_all::_messagesExistFor(name), c.exact != nullptr) << c.name;
        EXPECT_EQ(messages_all::_findGeneratedMessagesFor(name), c.generated) << c.name;
    }
    EXPECT_EQ(messages_all::_deferredLibraries().keys(), (QStringList{QStringLiteral("en"), QStringLiteral("zh")}));
}

using MessageFunctionsTest = L10nFixture;

// Reaches each text in two ways, by calling the function directly and by looking up its key. The
// second way shows that the key is bound to the right function, for example noItem to m7. Nothing
// is loaded, so the language comes from the catalogue alone.
TEST_F(MessageFunctionsTest, EachFunctionGivesItsTextInBothLanguages)
{
    using En = messages_en::MessageLookup;
    using Zh = messages_zh::MessageLookup;
    // The lambdas below capture this by reference, so it has to outlive the table.
    const QVariant page = QStringLiteral("Page");
    const struct {
        const char *key;
        QVariantList arguments;
        QString english, chinese;
        std::function<QString()> callEnglish, callChinese;
    } cases[] = {
        {"actionFail", {"Sync"}, "Sync fail,please try again~", "Sync失败，请重试~",
         [] { return En::m0(QStringLiteral("Sync")); }, [] { return Zh::m0(QStringLiteral("Sync")); }},
        {"actionSuccess", {"Sync"}, "Sync success~", "Sync成功~", [] { return En::m1(QStringLiteral("Sync")); },
         [] { return Zh::m1(QStringLiteral("Sync")); }},
        {"addItem", {page}, "Add Page", "添加Page", [&] { return En::m2(page); }, [&] { return Zh::m2(page); }},
        {"deleteItem", {page}, "Delete Page", "删除Page", [&] { return En::m3(page); }, [&] { return Zh::m3(page); }},
        {"editItem", {page}, "Edit Page", "编辑Page", [&] { return En::m4(page); }, [&] { return Zh::m4(page); }},
        {"itemExist", {page}, "Page exist", "Page已存在", [&] { return En::m5(page); }, [&] { return Zh::m5(page); }},
        {"lengthRangeMessage", {2, 30}, "2-30 length", "长度为2-30", [] { return En::m6(2, 30); },
         [] { return Zh::m6(2, 30); }},
        {"noItem", {page}, "No Page", "还没有Page", [&] { return En::m7(page); }, [&] { return Zh::m7(page); }},
        {"notExist", {page}, "This Page does not exist.", "Page不存在", [&] { return En::m8(page); },
         [&] { return Zh::m8(page); }},
        {"switchEditorMode", {"Zen"}, "Switch to Zen", "已切换到Zen", [] { return En::m12(QStringLiteral("Zen")); },
         [] { return Zh::m12(QStringLiteral("Zen")); }},
        {"unavailable", {page}, "This Page is unavailable.", "Page不可用", [&] { return En::m13(page); },
         [&] { return Zh::m13(page); }},
        {"wordGoalAchieve", {500}, "Congratulations!You finished 500 words~", "恭喜您，已完成500字~",
         [] { return En::m14(500); }, [] { return Zh::m14(500); }},
        // Any value is inserted in its text form; a whole real number as an integer.
        {"wordGoalAchieve", {2.5}, "Congratulations!You finished 2.5 words~", "恭喜您，已完成2.5字~",
         [] { return En::m14(2.5); }, [] { return Zh::m14(2.5); }},
        {"wordGoalAchieve", {3.0}, "Congratulations!You finished 3 words~", "恭喜您，已完成3字~",
         [] { return En::m14(3.0); }, [] { return Zh::m14(3.0); }},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(c.callEnglish(), c.english) << c.key;
        EXPECT_EQ(c.callChinese(), c.chinese) << c.key;
        EXPECT_EQ(messages_en::messages().lookupMessage(key, c.arguments), c.english) << c.key;
        EXPECT_EQ(messages_zh::messages().lookupMessage(key, c.arguments), c.chinese) << c.key;
    }
}

// The choice goes by the value, not the type: 0 and 0.0 take the zero form, 1, 1.0 and a 64-bit 1
// the one form. Everything else, including -1 and 2.5, takes the other form.
TEST_F(MessageFunctionsTest, CountsChooseZeroOneOrOtherInBothLanguages)
{
    // The last count does not fit in 32 bits. Cut down to that width it would read 1410065408, so
    // the row shows that the full number reaches the text.
    const struct {
        QVariant count;
        const char *english, *chinese;
    } pages[] = {
        {0, "There are no pages", "没有文章"},
        {0.0, "There are no pages", "没有文章"},
        {1, "1 page", "1个文章"},
        {1.0, "1 page", "1个文章"},
        {qint64(1), "1 page", "1个文章"},
        {2, "2 pages", "2个文章"},
        {2.5, "2.5 pages", "2.5个文章"},
        {-1, "-1 pages", "-1个文章"},
        {qint64(10000000000), "10000000000 pages", "10000000000个文章"},
    };
    // Both catalogues are checked under both default locales. English must still say 1 page while
    // Chinese is the default, although the Chinese plural category of 1 is other: an exact 0 or 1
    // picks its form before any category is asked.
    for (const char *locale : {"en_US", "zh_CN"}) {
        load(QString::fromLatin1(locale));
        for (const auto &p : pages) {
            const QString label = QStringLiteral("%1 %2").arg(QString::fromLatin1(locale), p.count.toString());
            EXPECT_EQ(messages_en::MessageLookup::m10(p.count), QString::fromUtf8(p.english)) << qPrintable(label);
            EXPECT_EQ(messages_zh::MessageLookup::m10(p.count), QString::fromUtf8(p.chinese)) << qPrintable(label);
        }
        // The notebook and story messages have their own forms, so a few counts check that these
        // are wired to the right nouns.
        EXPECT_EQ(messages_en::MessageLookup::m9(3), QStringLiteral("3 notebooks"));
        EXPECT_EQ(messages_en::MessageLookup::m9(1), QStringLiteral("1 notebook"));
        EXPECT_EQ(messages_en::MessageLookup::m9(0), QStringLiteral("There are no notebooks"));
        EXPECT_EQ(messages_zh::MessageLookup::m9(3), QStringLiteral("3个笔记本"));
        EXPECT_EQ(messages_en::MessageLookup::m11(3), QStringLiteral("3 stories"));
        EXPECT_EQ(messages_en::MessageLookup::m11(1), QStringLiteral("1 story"));
        EXPECT_EQ(messages_en::MessageLookup::m11(0), QStringLiteral("There are no stories"));
        EXPECT_EQ(messages_zh::MessageLookup::m11(0), QStringLiteral("没有故事"));
    }
}

// The category is a matter of language rules, apart from the exact zero and one forms: in English
// 0 is other, and in Chinese 1 is other too.
TEST_F(MessageFunctionsTest, PluralCategoriesFollowTheDefaultLocale)
{
    const struct {
        const char *locale;
        QVariant count;
        Intl::PluralCategory category;
    } cases[] = {
        {"en_US", 1, Intl::PluralCategory::one},    {"en_US", 1.0, Intl::PluralCategory::one},
        {"en_US", 0, Intl::PluralCategory::other},  {"en_US", 1.5, Intl::PluralCategory::other},
        {"en_GB", 1, Intl::PluralCategory::one},    {"zh_CN", 1, Intl::PluralCategory::other},
        {"zh_CN", 2, Intl::PluralCategory::other},  {"fr_FR", 1, Intl::PluralCategory::other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Intl::pluralCategory(QString::fromLatin1(c.locale), c.count), c.category) << c.locale;

    // A message without a zero or one form falls back to the category, then to other.
    load(QStringLiteral("en_US"));
    // Count 1 has no exact form here, its category one has no text either, so the text given as
    // other is used.
    EXPECT_EQ(Intl::plural(1, {.other = QStringLiteral("many")}), QStringLiteral("many"));
    // The one form must not stand in for a missing zero form: the English category of 0 is other,
    // which gives many.
    EXPECT_EQ(Intl::plural(0, {.one = QStringLiteral("one"), .other = QStringLiteral("many")}),
              QStringLiteral("many"));
}

TEST_F(MessageFunctionsTest, BadArgumentsAreRefused)
{
    // The type decides, not whether a conversion would work: the string 2 and the value true could
    // both be turned into numbers, yet they are refused, as is an empty variant.
    for (const QVariant &notANumber : {QVariant(QStringLiteral("2")), QVariant(), QVariant(true)}) {
        EXPECT_THROW(messages_en::MessageLookup::m10(notANumber), std::invalid_argument);
        EXPECT_THROW(messages_zh::MessageLookup::m9(notANumber), std::invalid_argument);
    }
    // The argument count is checked against the message: none where addItem needs one, then one
    // where lengthRangeMessage needs two.
    EXPECT_THROW(messages_en::messages().lookupMessage(QStringLiteral("addItem"), {}), std::invalid_argument);
    EXPECT_THROW(messages_zh::messages().lookupMessage(QStringLiteral("lengthRangeMessage"), {1}),
                 std::invalid_argument);
    // A fixed text takes no arguments and ignores any.
    EXPECT_EQ(messages_en::messages().lookupMessage(QStringLiteral("about"), {1}), QStringLiteral("About"));
}

using LocalizationScopeTest = L10nFixture;

// Lookup starts at the given object and goes up through its parents. maybeOf() answers null when
// it finds nothing, of() throws.
TEST_F(LocalizationScopeTest, OfFindsTheLocalizationsOfTheNearestScopeAbove)
{
    // Each object is declared after its parent, so it is destroyed first and has left the parent's
    // child list by then. The outsider has no parent and must never find the scope.
    QObject root;
    QObject child(&root);
    QObject grandchild(&child);
    QObject outsider;

    EXPECT_EQ(VeluLocalizations::maybeOf(&grandchild), nullptr);
    EXPECT_EQ(VeluLocalizations::maybeOf(nullptr), nullptr);
    EXPECT_THROW(VeluLocalizations::of(&grandchild), std::logic_error);

    // Attached to root, the scope is not itself an ancestor of child or grandchild; the lookup has
    // to notice it on the way up.
    auto *scope = new LocalizationScope(&root);
    QSignalSpy changed(scope, &LocalizationScope::localizationsChanged);
    EXPECT_EQ(VeluLocalizations::maybeOf(&grandchild), nullptr);  // nothing loaded yet

    // The result tells whether the scope now has the requested locale.
    EXPECT_TRUE(awaitTask(scope->setLocale(Locale::fromName(QStringLiteral("en_US")))));
    EXPECT_EQ(VeluLocalizations::of(&grandchild).about(), QStringLiteral("About"));
    // Address comparison: callers get the very object the scope holds, from root and from the
    // scope itself.
    EXPECT_EQ(VeluLocalizations::maybeOf(&root), scope->localizations());
    EXPECT_EQ(VeluLocalizations::maybeOf(scope), scope->localizations());
    EXPECT_EQ(VeluLocalizations::maybeOf(&outsider), nullptr);

    EXPECT_TRUE(awaitTask(scope->setLocale(Locale::fromName(QStringLiteral("en_US")))));  // loads nothing
    // A refused locale must leave no trace: the scope keeps en_US, the default locale does too,
    // and no signal is sent. After three calls the spy has therefore counted one change.
    EXPECT_FALSE(awaitTask(scope->setLocale(Locale::fromName(QStringLiteral("fr_FR")))));
    EXPECT_EQ(scope->locale(), Locale::fromName(QStringLiteral("en_US")));
    EXPECT_EQ(Intl::defaultLocale(), QStringLiteral("en_US"));
    EXPECT_EQ(changed.size(), 1);

    EXPECT_TRUE(awaitTask(scope->setLocale(Locale::fromName(QStringLiteral("zh_CN")))));
    // Fetched again after the switch, from another object below root, and already in the new
    // language.
    EXPECT_EQ(VeluLocalizations::of(&child).about(), QStringLiteral("关于"));
    EXPECT_EQ(changed.size(), 2);
}

}  // namespace
