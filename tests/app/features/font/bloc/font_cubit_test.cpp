#include "app/features/font/font_fixture.h"

#include "app/core/theme/text_style.h"
#include "app/features/font/font_table.h"
#include "app/l10n/velu_localizations.h"
#include "core/utils/build_config.h"
#include "support/async.h"
#include "support/hostile_files.h"

#include <QFileInfo>

namespace {

class FontCubitTest : public FontFixture {};

TEST_F(FontCubitTest, CheckAnswersWhetherAKeyOfTheTableHasItsFile)
{
    putFontFile(QStringLiteral("HarmonyOS"), serif());
    putFontFile(QStringLiteral("Custom"), mono());
    // A stored key that is not in the table never names a file, also one that climbs.
    writeFile(data.path() + QStringLiteral("/fonts/Nope-Regular.ttf"), serif());
    writeFile(data.path() + QStringLiteral("/secret-Regular.ttf"), serif());
    struct Case {
        const char *key;
        bool usable;
    };
    const Case cases[] = {
        {"", true},
        {"system", false},
        {"Nope", false},
        {"../secret", false},
        {"HarmonyOS", true},
        {"harmonyos", false},
        {"Custom", true},
        {"ZhuShiTi", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(fonts->checkFont(QString::fromUtf8(c.key)), c.usable);
    }
}

TEST_F(FontCubitTest, LoadRegistersTheFileItHasAndFetchesOnlyAMissingOne)
{
    putFontFile(QStringLiteral("HarmonyOS"), serif());
    host->files.insert(FontCubit::fileUrl(QStringLiteral("ZhuShiTi")), mono());

    // Keys that are not fonts of the table load nothing and fetch nothing.
    for (const char *key : {"", "system", "Nope", "../fonts/HarmonyOS"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(awaitTask(fonts->loadFont(QString::fromUtf8(key))));
    }
    EXPECT_TRUE(host->calls.isEmpty());

    // A present file is registered under the family it names, without a download.
    EXPECT_TRUE(awaitTask(fonts->loadFont(QStringLiteral("HarmonyOS"))));
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_EQ(FontRegistry::family(QStringLiteral("HarmonyOS")), QStringLiteral("DejaVu Serif"));

    // A missing one is fetched from the font host to its file, once.
    EXPECT_TRUE(awaitTask(fonts->loadFont(QStringLiteral("ZhuShiTi"))));
    ASSERT_EQ(host->calls.size(), 1);
    EXPECT_EQ(host->calls[0].url, BuildConfig::current().fontBaseUrl + QStringLiteral("/fonts/ZhuShiTi-Regular.ttf"));
    EXPECT_EQ(host->calls[0].savePath, fontFile(QStringLiteral("ZhuShiTi")));
    EXPECT_EQ(FontRegistry::family(QStringLiteral("ZhuShiTi")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(awaitTask(fonts->loadFont(QStringLiteral("ZhuShiTi"))));
    EXPECT_EQ(host->calls.size(), 1);

    // What draws with a key draws in its registered family; an unregistered key stays.
    const TextStyle style{.fontFamily = QStringLiteral("ZhuShiTi")};
    EXPECT_EQ(style.toFont(QFont(), {}).families().value(0), QStringLiteral("DejaVu Sans Mono"));
    const TextStyle unknown{.fontFamily = QStringLiteral("LXGWWenKai")};
    EXPECT_EQ(unknown.toFont(QFont(), {}).families().value(0), QStringLiteral("LXGWWenKai"));
}

TEST_F(FontCubitTest, AFailedOrUnusableDownloadLeavesNoFileSoItIsFetchedAgain)
{
    const QString key = QStringLiteral("MaoKenWangTangYuanTi");
    // The host has nothing (an error answer or no connection leaves no file).
    EXPECT_FALSE(awaitTask(fonts->loadFont(key)));
    EXPECT_FALSE(QFileInfo::exists(fontFile(key)));
    EXPECT_FALSE(FontRegistry::isRegistered(key));

    // The host answers something that is no font: it is deleted, not kept as "downloaded".
    host->files.insert(FontCubit::fileUrl(key), QByteArray("<html>not found</html>"));
    EXPECT_FALSE(awaitTask(fonts->loadFont(key)));
    EXPECT_FALSE(QFileInfo::exists(fontFile(key)));
    EXPECT_FALSE(fonts->checkFont(key));

    host->files.insert(FontCubit::fileUrl(key), serif());
    EXPECT_TRUE(awaitTask(fonts->loadFont(key)));
    EXPECT_EQ(host->calls.size(), 3);
    EXPECT_TRUE(fonts->checkFont(key));
}

TEST_F(FontCubitTest, AnImportedFileThatIsNoFontStaysButDoesNotRegister)
{
    putFontFile(QStringLiteral("Custom"), QByteArray("not a font"));
    EXPECT_FALSE(awaitTask(fonts->loadFont(QStringLiteral("Custom"))));
    EXPECT_TRUE(QFileInfo::exists(fontFile(QStringLiteral("Custom"))));
    // The imported font is never downloaded.
    EXPECT_TRUE(host->calls.isEmpty());
}

TEST_F(FontCubitTest, ImportingCopiesThePickedFileAsTheCustomFontAndReplacesAnEarlierOne)
{
    // Cancelled: nothing happens, no folder is made.
    filePicker->answers = {std::nullopt};
    EXPECT_EQ(awaitTask(fonts->importFont()), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(data.path() + QStringLiteral("/fonts")));
    ASSERT_EQ(filePicker->offers.size(), 1);
    EXPECT_EQ(filePicker->offers[0].groupLabel, VeluLocalizations().fontFamily()) << "named in the language";
    EXPECT_EQ(filePicker->offers[0].extensions, QStringList{QStringLiteral("ttf")});

    filePicker->answers = {outsideFile(QStringLiteral("first.ttf"), serif()),
                           outsideFile(QStringLiteral("second.ttf"), mono())};
    EXPECT_EQ(awaitTask(fonts->importFont()), std::optional<bool>(true));
    EXPECT_EQ(FontRegistry::family(QStringLiteral("Custom")), QStringLiteral("DejaVu Serif"));

    EXPECT_EQ(awaitTask(fonts->importFont()), std::optional<bool>(true));
    EXPECT_EQ(readFile(fontFile(QStringLiteral("Custom"))), mono());
    EXPECT_EQ(FontRegistry::family(QStringLiteral("Custom")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(QDir(data.path() + QStringLiteral("/fonts")).entryList(QDir::Files),
              QStringList{QStringLiteral("Custom-Regular.ttf")});

    // A picked file that is no font is reported and replaces nothing: the custom font
    // chosen before stays, in its file and registered.
    filePicker->answers = {outsideFile(QStringLiteral("notes.ttf"), QByteArray("plain text")),
                           outsideFile(QStringLiteral("empty.ttf"), QByteArray())};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(awaitTask(fonts->importFont()), std::optional<bool>(false));
        EXPECT_EQ(readFile(fontFile(QStringLiteral("Custom"))), mono());
        EXPECT_EQ(FontRegistry::family(QStringLiteral("Custom")), QStringLiteral("DejaVu Sans Mono"));
        EXPECT_EQ(QDir(data.path() + QStringLiteral("/fonts")).entryList(QDir::Files),
                  QStringList{QStringLiteral("Custom-Regular.ttf")});
    }
    EXPECT_TRUE(fonts->checkFont(QStringLiteral("Custom")));
}

TEST_F(FontCubitTest, AnImportThatCannotBeSavedThrowsAndKeepsTheEarlierFont)
{
    putFontFile(QStringLiteral("Custom"), serif());
    filePicker->answers = {data.path() + QStringLiteral("/gone.ttf")};
    EXPECT_ANY_THROW(awaitTask(fonts->importFont()));
    EXPECT_EQ(readFile(fontFile(QStringLiteral("Custom"))), serif());
}

// A font file that is no regular file (a FIFO would block the start-up's registration
// forever) or is over the cap loads nothing, at once.
TEST_F(FontCubitTest, AFontFileThatIsNoRegularFileOrTooLargeLoadsNothing)
{
    QDir().mkpath(data.path() + QStringLiteral("/fonts"));
    for (const HostileFile &hostile : makeHostileFiles(elsewhere.path(), QStringLiteral("ttf"))) {
        SCOPED_TRACE(hostile.what);
        QFile::remove(fontFile(QStringLiteral("Custom")));
        ASSERT_TRUE(QFile::link(hostile.path, fontFile(QStringLiteral("Custom"))));
        EXPECT_FALSE(awaitTask(fonts->loadFont(QStringLiteral("Custom"))));
        EXPECT_FALSE(FontRegistry::isRegistered(QStringLiteral("Custom")));
    }
}

} // namespace
