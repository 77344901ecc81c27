// Pictures of the recycle bin, the recent pages, the keymap sheet, the terms and the
// update dialog in both looks and both languages, written to <build>/screenshots/ for a
// person to look at (the "x11" test group).
#include "app/features/writing/writing_fixture.h"

#include "app/core/global/global.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"
#include "app/features/writing/widgets/dialogs/recent_open_dialog.h"
#include "app/widgets/dialog/keymap_dialog.h"
#include "app/widgets/dialog/legal_dialogs.h"
#include "app/widgets/dialog/update_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "screenshot_fixture.h"


using namespace writingtree;

// Each picture is taken in a window of its own, so nothing of an earlier dialog shows.
class DialogsScreenshot
    : public PageTreeViewFixture,
      public ::testing::WithParamInterface<std::tuple<const char *, const char *, bool>> {
protected:
    // The look is reset only after the base fixture has torn down. Global::mediaSize is
    // process-wide too, and the test overwrites it, so it goes back to zero.
    void TearDown() override
    {
        PageTreeViewFixture::TearDown();
        resetScreenshotLook();
        Global::mediaSize = QSizeF(0, 0);
    }

    // Turns a parameter name into a new dialog, which the test passes straight to
    // StyledDialog::show. Both keymap names give the same dialog, as they differ only in the
    // window size the test picks. A name that matches no branch ends in the update dialog, so a
    // new parameter needs its own branch above that.
    QWidget *make(const QString &what)
    {
        if (what == QLatin1String("bin"))
            return writing_dialogs::pageRestoreDialog(writing.get(), bloc.get(), signedInUser);
        if (what == QLatin1String("recent"))
            return writing_dialogs::recentOpenDialog(writing.get(), bloc.get(), signedInUser);
        if (what.startsWith(QLatin1String("keymap")))
            return new KeymapDialog(2);
        if (what == QLatin1String("terms"))
            return TOSDialog::withShippedTexts();
        if (what == QLatin1String("privacy"))
            return PrivacyDialog::withShippedTexts();
        // The release notes mix a heading, a list, bold text and Chinese, so the picture shows how
        // the MarkdownRender made by the callback lays them out.
        return new UpdateDialog(QStringLiteral("2.1.0"),
                                QStringLiteral("## 2.1.0\n\n- Faster sync\n- **Recycle bin** pages\n- 修复导出"),
                                QStringLiteral("https://example.com/setup.exe"), {},
                                [](const QString &markdown) { return new MarkdownRender(markdown); });
    }
};

TEST_P(DialogsScreenshot, Dialog)
{
    const auto [dialog, language, dark] = GetParam();
    applyScreenshotLook(language, dark);
    // The window exists before the language is chosen here, so it has to be told of the change.
    announceLanguageChange(window.get());
    // The keymap also at the smallest window the program allows.
    if (QLatin1String(dialog) == QLatin1String("keymap-smallest"))
        window->resize(720, 480);
    else
        window->resize(1100, 720);
    // Follows the resize above and comes before the dialog is built, so code that reads the global
    // size sees the real one, such as 720 x 480 for the smallest keymap.
    Global::mediaSize = QSizeF(window->size());
    QCoreApplication::processEvents();

    const Tree t = buildTree();
    // The empty story id makes this a deleted page outside any story, unlike the deleted ones
    // below.
    putPage(QString(), {.title = QStringLiteral("没有故事的页面"), .status = -1, .syncStatus = SyncItemStatus::deleted,
                        .updated = minutesAgo(1)});
    putPage(t.story.id, {.title = QStringLiteral("A very long page title that goes on and on until the column is full"),
                         .status = -1, .syncStatus = SyncItemStatus::deleted, .updated = minutesAgo(2)});
    // Eleven more deleted pages, updated 10 to 20 minutes ago; with the two above that makes 13,
    // each with its own time, so sorting by time leaves no ties.
    for (int i = 0; i < 11; ++i)
        putPage(t.otherStory.id, {.title = QStringLiteral("草稿 %1 draft").arg(i + 1), .status = -1,
                                  .syncStatus = SyncItemStatus::deleted, .updated = minutesAgo(10 + i)});
    // Not marked as deleted and updated just now, in contrast to the pages above.
    putPage(t.story.id, {.title = QStringLiteral("今天写的 Today's chapter"), .order = 7, .updated = now()});
    openTree(t.page.id, t.notebook.id);

    StyledDialog::show(make(QString::fromLatin1(dialog)));
    drive();
    window->setPalette(currentTheme().palette());
    // With this flag the widget fills its background from the palette set above, so the area
    // around the dialog has the theme's colour in the picture.
    window->setAutoFillBackground(true);
    const QString file = screenshotFile(QString::fromLatin1(dialog), language, dark);
    saveScreenshot(window->grab().toImage(), file, 100);
    expectPictureLooksRight(window.get(), file);
}

// Combine builds every mix of the three lists: 7 dialogs x 2 languages x 2 looks = 28 tests, with
// the tuple in the order that the test unpacks.
INSTANTIATE_TEST_SUITE_P(Looks, DialogsScreenshot,
                         ::testing::Combine(::testing::Values("bin", "recent", "keymap", "keymap-smallest", "terms", "privacy",
                                                              "update"),
                                            ::testing::Values("zh_CN", "en_US"), ::testing::Bool()));
