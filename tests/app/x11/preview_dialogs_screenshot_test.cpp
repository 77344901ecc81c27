// Pictures of the markdown preview (headings, a table, code, a quote, a web picture
// served on this machine and a relative one) and of the page-versions dialog, in both
// looks and both languages, written to <build>/screenshots/ for a person to look at.
#include "app/features/writing/writing_fixture.h"

#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"
#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"
#include "app/features/markdown_render/dialogs/preview_dialogs.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/x11/screenshot_fixture.h"
#include "support/ui/picture_server.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>

using namespace writingtree;

namespace {

// The cover picture, served from this machine.
QImage previewCoverPicture()
{
    // The gradient runs from corner to corner, so the cover cannot be mistaken for a flat
    // placeholder or a plain background in the finished picture. The fill covers the whole rect,
    // which matters because a new QImage starts with undefined pixels.
    QImage picture(480, 200, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, 480, 200);
    fill.setColorAt(0, QColor(0x70, 0xC1, 0xB3));
    fill.setColorAt(1, QColor(0x2E, 0x6B, 0x60));
    painter.fillRect(picture.rect(), fill);
    return picture;
}

// Both texts exercise the same constructs: headings, tags, a table with aligned columns, nested
// quotes, code inside a quote, a code block and inline styles; the English one adds a bare link.
// arg() puts the server's address in place of %1, so the text must hold no other percent sign
// followed by a digit. The second picture has a relative path and is not served by the server.
QString samplePage(bool chinese, const PictureServer &server)
{
    if (chinese)
        return QStringLiteral(
                   "# 第三章 雨夜\n\n雨从傍晚开始下，一直没有停。她把窗户推开一条缝，听见楼下的自行车铃声。#长篇 #草稿 :tada:\n"
                   "第二行紧跟着第一行。\n\n"
                   "## 人物\n\n| 人物 | 字数 | 状态 |\n|---|:-:|--:|\n| 林雨 | 1200 | 草稿 |\n| 陈默 | 800 | ~~删除~~ 完成 |\n\n"
                   "> 她说：“今晚一定要把第三章写完。”\n>\n> > 他回信：“<好的>，我等你。”\n> >\n> > > 更早的一封信。\n>\n> ```\n> 引文里的代码\n> ```\n\n"
                   "```\nint words = 3000;\n```\n\n行内 `代码` 与 **加粗** 和 *斜体*。\n\n"
                   "![封面](%1)\n\n![本地图片](pics/local.png)\n")
            .arg(server.address(QStringLiteral("cover.png")));
    return QStringLiteral(
               "# Chapter three: the rainy night\n\nThe rain had started in the evening and never stopped. "
               "She pushed the window open a crack. #novel #draft :tada:\nA second line right below the first.\n\n"
               "## Characters\n\n| name | words | state |\n|---|:-:|--:|\n| Lin | 1200 | draft |\n| Chen | 800 | ~~cut~~ done |\n\n"
               "> \"Finish chapter three tonight,\" she said.\n>\n> > He wrote back: \"<fine>, I'll wait.\"\n> >\n> > > An older letter.\n>\n> ```\n> code inside the quote\n> ```\n\n"
               "```\nint words = 3000;\n```\n\nInline `code`, **bold** and *italic*; see https://example.com.\n\n"
               "![cover](%1)\n\n![local picture](pics/local.png)\n")
        .arg(server.address(QStringLiteral("cover.png")));
}

}  // namespace

// Both tests follow one path: put on the look, store a story with its page, open the writing
// screen, click a toolbar button, check which dialog came up and save the picture. The look is not
// put on in SetUp, so a test has to call useLook() itself before it opens the screen.
class PreviewDialogsShot : public WritingScreenFixture,
                           public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        preview_dialogs::registerFactories();
    }
    void TearDown() override
    {
        // The factories are static and outlive the fixture, so they are emptied here; otherwise
        // later tests in the same process would still find them.
        UiFactories::markdownPreviewDialog.clear();
        UiFactories::contentSnapshotDialog.clear();
        UiFactories::imagePreviewDialog.clear();
        WritingScreenFixture::TearDown();
        resetScreenshotLook();
    }
    // The picture is written first and checked afterwards, so a failed check still leaves a file
    // to look at. More than 100 sampled pixels must differ from the corner; a window of 1042 x 720
    // gives 149 x 103 = 15347 samples.
    QString save(const char *what, const LooksRightOptions &looks = {})
    {
        const auto [language, dark] = GetParam();
        const QString name = screenshotFile(QLatin1String(what), language, dark);
        saveScreenshot(window->grab().toImage(), name, 100);
        expectPictureLooksRight(window.get(), name, looks);
        return name;
    }
    // The parameter is a full locale name: "zh_CN" gives true, "en_US" false.
    bool chinese() const { return QString::fromLatin1(std::get<0>(GetParam())).startsWith(QLatin1String("zh")); }
    void useLook()
    {
        const auto [language, dark] = GetParam();
        applyScreenshotLook(language, dark);
    }
};

TEST_P(PreviewDialogsShot, TheMarkdownPreviewOfAPage)
{
    useLook();
    // The server stays in scope until the test ends, because the preview fetches the cover from it
    // only after the click.
    PictureServer server(previewCoverPicture());
    ASSERT_TRUE(server.isListening());
    const Story story = putStory(QString());
    putPage(story.id, {.title = chinese() ? QStringLiteral("第三章 雨夜") : QStringLiteral("Chapter three"),
                       .content = samplePage(chinese(), server)});
    open(DesktopSetting{}, true, QSize(1042, 720));
    window->setPalette(currentTheme().palette());
    auto *button = window->findChild<QAbstractButton *>(QStringLiteral("previewButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    drive();
    auto *preview = qobject_cast<MarkdownPreviewDialog *>(host->topDialog());
    ASSERT_NE(preview, nullptr);
    // The spy is made before the count is read, with no event processing in between. If drive()
    // already brought the cover in, no further signal may come and waiting would run into the 5
    // second limit, hence the check for pending pictures.
    QSignalSpy loaded(preview->render(), &MarkdownRender::imageLoaded);
    if (preview->render()->pendingImageCount() > 0) {
        EXPECT_TRUE(loaded.wait(5000)) << "the web picture arrives";
    }
    // One more round of events lets layout and repaints posted on the picture's arrival run before
    // the window is grabbed.
    QCoreApplication::processEvents();
    save("markdown_preview");
}

TEST_P(PreviewDialogsShot, ThePageVersions)
{
    useLook();
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = chinese() ? QStringLiteral("第一章") : QStringLiteral("Chapter one"),
                                         .content = QStringLiteral("now")});
    const QStringList bodies = chinese()
        ? QStringList{QStringLiteral("第一稿：雨还没有下。"), QStringLiteral("第二稿：雨下了一整夜。\n\n> 她没有睡。"),
                      QStringLiteral("# 第三稿\n\n雨停了，#草稿 天亮了。\n\n- 林雨\n- 陈默")}
        : QStringList{QStringLiteral("First draft: no rain yet."),
                      QStringLiteral("Second draft: it rained all night.\n\n> She did not sleep."),
                      QStringLiteral("# Third draft\n\nThe rain stopped, #draft and morning came.\n\n- Lin\n- Chen")};
    // The clock moves on an hour before each version, so the three are added one, two and three
    // hours after the start rather than at the same instant. Awaiting each one keeps them in order
    // and has them stored before the screen opens. Titles count from one: "Chapter one v1" up to
    // "Chapter one v3".
    for (int i = 0; i < bodies.size(); ++i) {
        clock->advanceMs(3600 * 1000);
        awaitTask(pageReposity->addVersion(page.id, page.title + QStringLiteral(" v%1").arg(i + 1), bodies.at(i)));
    }
    open(DesktopSetting{}, true, QSize(1042, 720));
    window->setPalette(currentTheme().palette());
    auto *button = window->findChild<QAbstractButton *>(QStringLiteral("historyButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    drive();
    // The cast gives null both when no dialog opened and when another kind is on top, so this one
    // check covers both.
    ASSERT_NE(qobject_cast<ContentSnapshotDialog *>(host->topDialog()), nullptr);
    save("page_versions");
}

// Two locales times light and dark make four runs of each test, eight pictures in all. Locale and
// look are part of the file name, as in markdown_preview_zh_CN_dark.png, so no run overwrites
// another.
INSTANTIATE_TEST_SUITE_P(Looks, PreviewDialogsShot,
                         screenshotLooks());
