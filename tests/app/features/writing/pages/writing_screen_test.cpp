// The writing screen over the real holders and store: what it opens and shows, what it
// saves while the author types, and its page shortcut.
#include "writing_screen_fixture.h"

#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_elevated_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

using namespace writingtree;

namespace {
struct Typing {
    const char *name;
    std::function<void(WritingScreenFixture &)> type;
    int updates;          // saves that follow
    const char *title;    // the title saved ("" = untitled)
};
} // namespace

class WritingScreenTest : public WritingScreenFixture {};

TEST_F(WritingScreenTest, EachChangeIsSavedOnceWithTheTrimmedOrUntitledTitle)
{
    const auto typeInEditor = [](WritingScreenFixture &f) {
        f.field()->setFocus();
        f.field()->moveCursor(QTextCursor::End);
        QTest::keyClick(f.field(), Qt::Key_X);
    };
    const auto typeInTitle = [](const QString &keys) {
        return [keys](WritingScreenFixture &f) {
            f.title()->setFocus();
            f.title()->end(false);
            QTest::keyClicks(f.title(), keys);
        };
    };
    const std::vector<Typing> table = {
        {"a letter in the text", typeInEditor, 1, "Chapter"},
        {"a blank after the title", typeInTitle(QStringLiteral(" ")), 0, ""},
        {"a letter in the title", typeInTitle(QStringLiteral("s")), 1, "Chapter  s"},
        {"a blank title, then a letter in the text",
         [&](WritingScreenFixture &f) {
             f.title()->setFocus();
             f.title()->selectAll();
             QTest::keyClick(f.title(), Qt::Key_Backspace);
             f.flush();
             f.updates->calls.clear();
             typeInEditor(f);
         },
         1, ""},
    };
    const Story story = putStory(QString(), {.title = QStringLiteral("Drafts")});
    putPage(story.id, {.title = QStringLiteral("Chapter "), .content = QStringLiteral("It was night.")});
    open();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    // Opening a page whose title ends with a blank is no change.
    flush();
    EXPECT_TRUE(updates->calls.isEmpty());

    for (const Typing &row : table) {
        SCOPED_TRACE(row.name);
        updates->calls.clear();
        row.type(*this);
        flush();
        ASSERT_EQ(updates->calls.size(), row.updates);
        if (row.updates == 0)
            continue;
        const Page saved = std::get<Page>(*updates->calls.last().item);
        const QString expected = *row.title ? QString::fromUtf8(row.title) : VeluLocalizations().untitledPage();
        EXPECT_EQ(saved.title, expected);
        EXPECT_EQ(saved.content, screen->editor()->getContent());
    }
}

TEST_F(WritingScreenTest, ASavedEditKeepsTheEditorItsCaretAndUndo)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    open();
    Rozedizeru *editor = screen->editor();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral("de"));
    flush();
    ASSERT_EQ(writing->state().status, WritingStatus::pageUpdated);
    EXPECT_EQ(screen->editor(), editor);
    EXPECT_EQ(field()->textCursor().position(), 5);
    EXPECT_TRUE(field()->document()->isUndoAvailable());
    EXPECT_EQ(screen->wordCount()->count(), editor->wordCount());
}

// The count beside the editor takes the profile's punctuation setting as the screen
// opens; without desktop settings punctuation does not count.
TEST_F(WritingScreenTest, TheWordCountFollowsThePunctuationSettingOfTheProfile)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Hello, world!")});
    DesktopSetting counting;
    counting.isWordCountIncludeToken = true;
    const struct {
        const char *name;
        std::optional<DesktopSetting> settings;
        int count;
    } cases[] = {
        {"no desktop settings", std::nullopt, 2},
        {"punctuation out", DesktopSetting{}, 2},
        {"punctuation in", counting, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.settings);
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        EXPECT_EQ(screen->wordCount()->includesPunctuation(), c.settings && c.settings->isWordCountIncludeToken);
        EXPECT_EQ(screen->wordCount()->count(), c.count);
    }
}

// An opened page has the caret, so the author types into it at once (and a space
// never presses a tool button that happened to be first in the focus chain); a text
// field elsewhere keeps its focus when another page opens.
TEST_F(WritingScreenTest, AnOpenedPageTakesTheCaretUnlessAnotherFieldIsTyping)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    const Page second = putPage(story.id, {.title = QStringLiteral("More"), .content = QStringLiteral("xyz")});
    open();
    QApplication::setActiveWindow(window.get());
    EXPECT_EQ(QApplication::focusWidget(), field());

    auto *search = new QLineEdit(window.get());
    search->show();
    search->setFocus();
    writing->add(PageFetched{.pageId = second.id});
    drive();
    ASSERT_EQ(writing->state().currentPage.id, second.id);
    EXPECT_EQ(QApplication::focusWidget(), search);
}

TEST_F(WritingScreenTest, ShowsTheOpenPageByItsState)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Notes")});
    open();
    EXPECT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->currentPage().id, page.id);

    // Loading shows the placeholder until the pause ends.
    writing->add(PageFetched{.pageId = page.id});
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->view(), WritingScreen::View::placeholder);
    drive();
    EXPECT_EQ(screen->view(), WritingScreen::View::editor);

    // A page that cannot be read: retry opens the recent page again.
    writing->add(PageFetched{.pageId = QStringLiteral("missing")});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::loadFail);
    screen->retryButton()->click();
    drive();
    EXPECT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->currentPage().id, page.id);

    writing->add(WritingItemDeleted{.id = page.id, .type = WritingItemType::page});
    drive();
    EXPECT_EQ(screen->view(), WritingScreen::View::empty);
    // A picture view's image is read once the view is shown.
    const auto pictureOf = [this](const char *view) {
        auto *label = screen->findChild<QWidget *>(QString::fromLatin1(view))->findChild<QLabel *>();
        return label->pixmap();
    };
    EXPECT_FALSE(pictureOf("emptyView").isNull());
    EXPECT_TRUE(pictureOf("downloadView").isNull());
    writing->add(PageFetched{.pageId = page.id});
    drive();
    writing->add(WritingItemEmpty{});
    drive();
    EXPECT_EQ(screen->view(), WritingScreen::View::empty);
}

TEST_F(WritingScreenTest, APageKeptOnTheServerIsDownloadedOnlyOnline)
{
    const Story story = putStory(QString());
    Page page = putPage(story.id, {.title = QStringLiteral("Far"), .content = QString(),
                                   .syncStatus = SyncItemStatus::onDemand});
    open();
    ASSERT_EQ(screen->view(), WritingScreen::View::download);

    Global::isOnline = false;
    screen->downloadButton()->click();
    drive();
    EXPECT_EQ(fetchPage->calls, 0);
    EXPECT_EQ(toast(), VeluLocalizations().deviceOffline());
    EXPECT_EQ(screen->view(), WritingScreen::View::download);

    Global::isOnline = true;
    page.content = QStringLiteral("Downloaded words");
    page.syncStatus = SyncItemStatus::synced;
    fetchPage->outcome = ScriptedFetchPage::Outcome::succeed;
    fetchPage->page = page;
    screen->downloadButton()->click();
    drive();
    Global::isOnline = false;
    EXPECT_EQ(fetchPage->calls, 1);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("Downloaded words"));
}

TEST_F(WritingScreenTest, CtrlAltNAddsAPageToTheOpenStoryAndOpensIt)
{
    const Notebook notebook = putNotebook({.title = QStringLiteral("Novels")});
    const Story story = putStory(notebook.id, {.title = QStringLiteral("First")});
    const Page page = putPage(story.id, {.title = QStringLiteral("Chapter 1")});
    open();
    ASSERT_EQ(screen->currentPage().id, page.id);
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    drive();

    const Page opened = writing->state().currentPage;
    EXPECT_NE(opened.id, page.id);
    ASSERT_TRUE(opened.story.has_value());
    EXPECT_EQ(opened.story->id, story.id);
    EXPECT_EQ(opened.title, VeluLocalizations().untitledPage());
    EXPECT_EQ(screen->currentPage().id, opened.id);
    EXPECT_EQ(bloc->state().selectedPageId, opened.id);
    EXPECT_EQ(toast(), VeluLocalizations().addSuccess());
}

TEST(WritingScreenLayout, EditorWidthFollowsTheSettingAndTheWindow)
{
    const struct {
        const char *setting;
        int window;
        int width;
    } table[] = {
        {"default", 1042, 636}, {"default", 600, 600}, {"wide", 1200, 800},
        {"wide", 300, 200},     {"full", 1000, 920},   {"full", 60, 0},
    };
    for (const auto &row : table)
        EXPECT_EQ(WritingScreen::editorWidth(QString::fromLatin1(row.setting), row.window), row.width)
            << row.setting << " " << row.window;
}

TEST_F(WritingScreenTest, EditorColumnIsAtMostTheSettingWide)
{
    const Story story = putStory(QString());
    putPage(story.id);
    DesktopSetting settings;
    settings.editorWidth = QStringLiteral("full");
    settings.editorBackground = QStringLiteral("custom");  // no file: no card
    open(settings, false, QSize(1000, 600));
    EXPECT_LE(screen->editorColumn()->width(), 920);
    EXPECT_GT(screen->editorColumn()->width(), 800);
    EXPECT_FALSE(screen->hasCustomBackground());
}

TEST_F(WritingScreenTest, SideMenuStartsAsStoredAndAnimatesWhenToggled)
{
    UiFactories::pageTree.set([] { return new QWidget; });
    const Story story = putStory(QString());
    putPage(story.id);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        open(DesktopSetting{}, shown);
        DesktopMainScaffold *scaffold = screen->scaffold();
        EXPECT_FALSE(scaffold->isCompact());
        EXPECT_EQ(scaffold->sideMenuStrip()->width(), shown ? 300 : 0);
        EXPECT_EQ(screen->sideMenuButton()->isVisibleTo(window.get()), !shown);
        window.reset();
    }

    open(DesktopSetting{}, true);
    Motion::scale = 1;
    sideMenu->toggle();
    SideMenuAnimation *controller = screen->scaffold()->controller();
    EXPECT_TRUE(controller->isAnimating());
    QTest::qWait(100);
    const int midway = screen->scaffold()->sideMenuStrip()->width();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 300);
    QTRY_COMPARE_WITH_TIMEOUT(screen->scaffold()->sideMenuStrip()->width(), 0, 1000);
    sideMenu->toggle();
    QTRY_COMPARE_WITH_TIMEOUT(screen->scaffold()->sideMenuStrip()->width(), 300, 1000);
    // The width rounds to 300 a frame before the slide's offset reaches 0 (a slow
    // build, e.g. under the sanitizers, can stop between the two): the end counts.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isAnimating(), 1000);
    EXPECT_EQ(screen->scaffold()->sideMenu()->x(), 0);
}
