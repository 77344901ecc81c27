// The writing screen over the real holders and store: what it opens and shows, what it
// saves while the author types, and its page shortcut.
#include "app/features/writing/writing_fixture.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/font_registry.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/font/font_table.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "fakes/fake_file_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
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

// Typing while the store refuses every write: the text stays in the editor, a quiet mark
// says it is not saved, one toast says so for the whole failing streak, and neither a
// theme or language change nor another page replaces the text (each refusal is said).
// Once the store answers, the retries write the text and the mark goes.
TEST_F(WritingScreenTest, FailingSavesKeepTheTextMarkedAndOpen)
{
    using namespace std::chrono_literals;
    const VeluLocalizations texts;
    const Story story = putStory(QString());
    const Page first = putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    const Page second = putPage(story.id, {.title = QStringLiteral("More"), .content = QStringLiteral("xyz")});
    open();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    Rozedizeru *editor = screen->editor();
    const Page shown = screen->currentPage();
    const QString shownText = writing->document()->text();
    const Page other = shown.id == first.id ? second : first;
    ASSERT_NE(screen->notSavedMark(), nullptr);
    EXPECT_FALSE(screen->notSavedMark()->isVisibleTo(window.get()));
    const qsizetype toastsBefore = toasts.size();

    updates->failing = true;
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral("de"));
    const QString typed = shownText + QStringLiteral("de");
    pass(WritingBloc::saveDelay);
    EXPECT_TRUE(screen->notSavedMark()->isVisibleTo(window.get()));
    EXPECT_EQ(screen->notSavedMark()->text(), texts.notSaved());
    EXPECT_EQ(toasts.mid(toastsBefore), QStringList{texts.pageSaveFailing()});

    // The retries go on quietly.
    for (const auto pause : {500ms, 1000ms, 2000ms})
        pass(pause);
    EXPECT_GE(updates->calls.size(), 4);

    Q_EMIT ThemeNotifier::instance().changed();
    pass(0ms);
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(screen, &languageChange);
    pass(0ms);
    writing->add(PageFetched{.pageId = other.id});
    pass(0ms);
    ASSERT_EQ(screen->editor(), editor);
    EXPECT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(editor->getContent(), typed);
    EXPECT_EQ(writing->state().currentPage.id, shown.id);
    EXPECT_EQ(storedPage(shown.id)->content, shownText);
    for (int i = 0; i < 12; ++i)
        pass(1000ms);
    EXPECT_EQ(toasts.mid(toastsBefore), (QStringList{texts.pageSaveFailing(), texts.unsavedPageKeptOpen(),
                                                     texts.unsavedPageKeptOpen(), texts.unsavedPageKeptOpen()}));
    EXPECT_TRUE(screen->notSavedMark()->isVisibleTo(window.get()));

    updates->failing = false;
    pass(30000ms);
    EXPECT_EQ(storedPage(shown.id)->content, typed);
    EXPECT_FALSE(screen->notSavedMark()->isVisibleTo(window.get()));
    EXPECT_FALSE(writing->document()->hasUnsaved());
}

// A theme or language change reads the recent page again: the keys still waiting to be
// written are stored first (or the page read would lack them), and the editor showing
// that very text stays, with its caret and its undo history.
TEST_F(WritingScreenTest, AReloadWritesTheWaitingKeysFirstAndKeepsTheEditor)
{
    using namespace std::chrono_literals;
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    open();
    Rozedizeru *editor = screen->editor();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    const struct {
        const char *name;
        std::function<void()> reload;
        const char *keys;
    } table[] = {
        {"theme", [] { Q_EMIT ThemeNotifier::instance().changed(); }, "de"},
        {"language",
         [this] {
             QEvent change(QEvent::LanguageChange);
             QCoreApplication::sendEvent(screen, &change);
         },
         "fg"},
    };
    QString typed = page.content;
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        QTest::keyClicks(field(), QString::fromLatin1(row.keys));
        typed += QString::fromLatin1(row.keys);
        ASSERT_TRUE(writing->document()->hasUnsaved());
        const int caret = field()->textCursor().position();
        row.reload();
        pass(0ms);  // no save delay passes
        EXPECT_EQ(storedPage(page.id)->content, typed);
        EXPECT_EQ(screen->view(), WritingScreen::View::editor);
        ASSERT_EQ(screen->editor(), editor) << "a new editor: caret and undo lost";
        EXPECT_EQ(editor->getContent(), typed);
        EXPECT_EQ(field()->textCursor().position(), caret);
    }
    // The undo history went through both reloads.
    field()->undo();
    EXPECT_NE(editor->getContent(), typed);
    EXPECT_TRUE(typed.startsWith(editor->getContent()));
}

// A page opened from the tree, and not typed in, stays open through a change of look or
// language (the recent page is another): zen mode open over it, from its button or its
// key, keeps writing into it.
class WritingScreenZenTest : public WritingScreenFixture {
protected:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        zen_mode::registerFactories();
    }
    void changeLookAndLanguageUnderZen(const std::function<void()> &openZen)
    {
        const Story story = putStory(QString());
        const Page recent = putPage(story.id, {.title = QStringLiteral("Recent"),
                                               .content = QStringLiteral("written last"), .updated = minutesAgo(1)});
        const Page opened = putPage(story.id, {.title = QStringLiteral("Opened"), .content = QStringLiteral("read now")});
        open();
        ASSERT_EQ(screen->currentPage().id, recent.id);
        writing->add(PageFetched{.pageId = opened.id});
        drive();
        ASSERT_EQ(screen->currentPage().id, opened.id);
        Rozedizeru *editor = screen->editor();
        openZen();
        drive();
        const QPointer<ZenModePanel> zen = window->findChild<ZenModePanel *>("zenModePanel");
        ASSERT_NE(zen, nullptr);

        Q_EMIT ThemeNotifier::instance().changed();
        drive();
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(screen, &languageChange);
        drive();
        EXPECT_EQ(screen->currentPage().id, opened.id);
        EXPECT_EQ(writing->state().currentPage.id, opened.id);
        ASSERT_EQ(screen->editor(), editor);
        ASSERT_NE(zen, nullptr);

        RozedizeruTextField *zenField = zen->editor()->editor()->textField();
        zenField->setFocus();
        zenField->moveCursor(QTextCursor::End);
        QTest::keyClicks(zenField, QStringLiteral(" and more"));
        drive();
        EXPECT_EQ(editor->getContent(), QStringLiteral("read now and more"));
        EXPECT_EQ(storedPage(opened.id)->content, QStringLiteral("read now and more"));
        EXPECT_EQ(storedPage(recent.id)->content, recent.content);
    }
};

TEST_F(WritingScreenZenTest, AChangeOfLookOrLanguageKeepsThePageOpenedFromTheTreeUnderZenFromItsButton)
{
    changeLookAndLanguageUnderZen(
        [this] { QTest::mouseClick(window->findChild<QAbstractButton *>("zenModeButton"), Qt::LeftButton); });
}

TEST_F(WritingScreenZenTest, AChangeOfLookOrLanguageKeepsThePageOpenedFromTheTreeUnderZenFromItsKey)
{
    changeLookAndLanguageUnderZen([this] {
        QApplication::setActiveWindow(window.get());
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    });
}

// Each zen key goes into the page's editor as that key's edit, where it was typed: in a
// run of equal letters a comparison of the two texts could not tell where, and the
// editor's caret would end on the wrong side of it.
TEST_F(WritingScreenZenTest, EachZenEditReachesThePageAsItself)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Sea"), .content = QStringLiteral("aa")});
    open();
    ASSERT_EQ(screen->currentPage().id, page.id);
    Rozedizeru *editor = screen->editor();
    QTextCursor caret = field()->textCursor();
    caret.setPosition(1);
    field()->setTextCursor(caret);
    QTest::mouseClick(window->findChild<QAbstractButton *>("zenModeButton"), Qt::LeftButton);
    drive();
    const QPointer<ZenModePanel> zen = window->findChild<ZenModePanel *>("zenModePanel");
    ASSERT_NE(zen, nullptr);
    QList<QList<int>> changes;
    QObject listening;  // goes before `changes`
    QObject::connect(editor->controller()->document(), &QTextDocument::contentsChange, &listening,
                     [&changes](int position, int removed, int added) { changes.append({position, removed, added}); });

    RozedizeruTextField *zenField = zen->editor()->editor()->textField();
    zenField->setFocus();
    QTextCursor zenCaret = zenField->textCursor();
    zenCaret.setPosition(0);
    zenField->setTextCursor(zenCaret);
    QTest::keyClick(zenField, Qt::Key_A);
    drive();

    EXPECT_EQ(editor->getContent(), QStringLiteral("aaa"));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), (QList<int>{0, 0, 1}));
    EXPECT_EQ(field()->textCursor().position(), 2) << "the page's caret moved with the letter put before it";
    EXPECT_EQ(storedPage(page.id)->content, QStringLiteral("aaa"));
}

// The writing editor built again under zen (another setting) shows the same page's text:
// zen's next keys go into it, are saved, and what replaces the text elsewhere (a pull, a
// restore, the emptying of a survival marathon) reaches zen from it.
TEST_F(WritingScreenZenTest, ZenWritesIntoThePageThroughARebuildOfTheWritingEditor)
{
    const std::pair<const char *, std::function<void()>> openings[] = {
        {"its button",
         [this] { QTest::mouseClick(window->findChild<QAbstractButton *>("zenModeButton"), Qt::LeftButton); }},
        {"its key",
         [this] {
             QApplication::setActiveWindow(window.get());
             field()->setFocus();
             QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
         }},
    };
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Sea"), .content = QStringLiteral("waves")});
    open();
    ASSERT_EQ(screen->currentPage().id, page.id);
    QString width = QStringLiteral("wide");
    for (const auto &[name, openZen] : openings) {
        SCOPED_TRACE(name);
        const QString start = writing->document()->text();
        openZen();
        drive();
        const QPointer<ZenModePanel> zen = window->findChild<ZenModePanel *>("zenModePanel");
        ASSERT_NE(zen, nullptr);
        const QPointer<Rozedizeru> before = screen->editor();

        profiles->updateDesktopSetting([&width](DesktopSetting &s) { s.editorWidth = width; });
        width = QStringLiteral("full");
        writing->add(PageRefreshed{});
        drive();
        ASSERT_NE(screen->editor(), before.data()) << "the setting builds a new editor";
        ASSERT_NE(zen, nullptr);

        RozedizeruTextField *zenField = zen->editor()->editor()->textField();
        zenField->setFocus();
        zenField->moveCursor(QTextCursor::End);
        QTest::keyClicks(zenField, QStringLiteral(" break"));
        drive();
        EXPECT_EQ(writing->document()->text(), start + QStringLiteral(" break"));
        EXPECT_EQ(screen->editor()->getContent(), start + QStringLiteral(" break"));
        pass(WritingBloc::saveDelay);
        EXPECT_EQ(storedPage(page.id)->content, start + QStringLiteral(" break"));

        writing->document()->replace(start + QStringLiteral(" break on rocks"));
        EXPECT_EQ(zen->editor()->getContent(), start + QStringLiteral(" break on rocks"));
        StyledDialog::dismiss();
        drive();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(zen, nullptr) << "closed before the next opening";
    }
}

// An editor built again (a new look, a setting) shows the same text: what was typed
// before it can be undone in it.
TEST_F(WritingScreenTest, AnEditorBuiltAgainKeepsTheUndoOfTheTypingBeforeIt)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    open();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral("de"));
    flush();
    const QPointer<Rozedizeru> before = screen->editor();

    profiles->updateDesktopSetting([](DesktopSetting &s) { s.isAutoIndent = !s.isAutoIndent; });
    writing->add(PageRefreshed{});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    ASSERT_NE(screen->editor(), before.data());
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("abcde"));
    EXPECT_EQ(field()->textCursor().position(), 5);
    ASSERT_TRUE(field()->document()->isUndoAvailable());
    while (field()->document()->isUndoAvailable())
        field()->document()->undo();
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("abc")) << "the history starts at the page as opened";
    pass(WritingBloc::saveDelay);
    EXPECT_EQ(storedPage(writing->state().currentPage.id)->content, QStringLiteral("abc")) << "the undo is saved";
}

// The editor's text is shared with nobody while the author types: the waiting save holds
// no copy of it, and nothing keeps one once it is written, so no key has to copy a long page.
TEST_F(WritingScreenTest, TypingLeavesTheEditorsTextUnshared)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Long"), .content = QString(5000, u'w')});
    open();
    const QString &text = screen->editor()->controller()->text();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClick(field(), Qt::Key_X);
    ASSERT_TRUE(writing->document()->hasUnsaved());
    EXPECT_TRUE(text.isDetached()) << "the waiting save shares the editor's text";

    flush();
    ASSERT_EQ(updates->calls.size(), 1);
    EXPECT_EQ(std::get<Page>(*updates->calls.last().item).content, text);
    updates->calls.clear();  // the recorded call's copy
    EXPECT_TRUE(text.isDetached()) << "the written save, its state or the store kept the text";
    QTest::keyClick(field(), Qt::Key_Y);
    EXPECT_TRUE(text.isDetached());
    EXPECT_EQ(text.size(), 5002);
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

// At the smallest window (720 by 480), beside the open side menu and without it: the
// text keeps a margin from the side menu, and the tool column with the word count stays
// whole on screen beside the text.
TEST_F(WritingScreenTest, AtTheSmallestWindowTheTextKeepsAMarginAndTheToolsStayVisible)
{
    UiFactories::pageTree.set([] { return new QWidget; });
    const Story story = putStory(QString());
    putPage(story.id, {.content = QStringLiteral("Some words to count.")});
    for (const bool sideMenuShown : {true, false}) {
        SCOPED_TRACE(sideMenuShown ? "side menu open" : "side menu closed");
        open(DesktopSetting{}, sideMenuShown, QSize(720, 480));
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        const auto inWindow = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
        const QRect main = inWindow(mainScaffold()->findChild<QWidget *>(QStringLiteral("mainScreen")));
        EXPECT_EQ(main.left(), sideMenuShown ? 300 : 0);
        const QRect column = inWindow(screen->editorColumn());
        const QRect text = inWindow(field());
        EXPECT_GE(column.left() - main.left(), 24);
        EXPECT_GE(text.left() - main.left(), 24);
        EXPECT_GT(text.width(), 200);

        auto *tools = screen->findChild<QWidget *>(QStringLiteral("toolColumn"));
        ASSERT_NE(tools, nullptr);
        WordCountText *count = screen->wordCount();
        ASSERT_NE(count, nullptr);
        for (const QWidget *w : {static_cast<const QWidget *>(tools), static_cast<const QWidget *>(count)}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            const QRect placed = inWindow(w);
            EXPECT_TRUE(main.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                               << placed.height();
            EXPECT_GE(placed.left(), column.right() + 8);
        }
        EXPECT_GE(count->width(), count->sizeHint().width());
        EXPECT_EQ(count->shownText(), QStringLiteral("4"));
        window.reset();
    }
}

// A toast (a saved page, a failed download) leaves the page's title in sight, at the
// smallest window and at the usual one.
TEST_F(WritingScreenTest, AToastDoesNotHideThePageTitle)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Chapter one")});
    for (const QSize size : {QSize(720, 480), QSize(1042, 640)}) {
        SCOPED_TRACE(size.width());
        open(DesktopSetting{}, false, size);
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        StyledToast::success(VeluLocalizations().addSuccess());
        auto *shown = qobject_cast<StyledToast *>(host->currentToast());
        ASSERT_NE(shown, nullptr);
        const QRect box(shown->mapTo(window.get(), shown->boxRect().topLeft()), shown->boxRect().size());
        const QRect titleRect(title()->mapTo(window.get(), QPoint(0, 0)), title()->size());
        EXPECT_TRUE(window->rect().contains(box));
        EXPECT_FALSE(box.intersects(titleRect));
        window.reset();
        host = nullptr;
    }
}

TEST_F(WritingScreenTest, SideMenuStartsAsStoredAndAnimatesWhenToggled)
{
    UiFactories::pageTree.set([] { return new QWidget; });
    const Story story = putStory(QString());
    putPage(story.id);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        open(DesktopSetting{}, shown);
        DesktopMainScaffold *scaffold = mainScaffold();
        EXPECT_FALSE(scaffold->isCompact());
        EXPECT_EQ(scaffold->sideMenuStrip()->width(), shown ? 300 : 0);
        EXPECT_EQ(screen->sideMenuButton()->isVisibleTo(window.get()), !shown);
        window.reset();
    }

    open(DesktopSetting{}, true);
    // Slowed down, so that a busy machine still draws frames in between.
    Motion::scale = 4;
    sideMenu->toggle();
    SideMenuAnimation *controller = mainScaffold()->controller();
    EXPECT_TRUE(controller->isAnimating());
    const auto stripWidth = [this] { return mainScaffold()->sideMenuStrip()->width(); };
    QTRY_VERIFY_WITH_TIMEOUT(stripWidth() > 0 && stripWidth() < 300, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(stripWidth(), 0, 5000);
    sideMenu->toggle();
    QTRY_COMPARE_WITH_TIMEOUT(stripWidth(), 300, 5000);
    // The width rounds to 300 a frame before the slide's offset reaches 0 (a slow
    // build, e.g. under the sanitizers, can stop between the two): the end counts.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isAnimating(), 5000);
    EXPECT_EQ(mainScaffold()->sideMenu()->x(), 0);
}

namespace {
// The pixels of a view that differ clearly from its background: its text and caret.
int writingScreenInkOf(QWidget *view)
{
    const QImage picture = view->grab().toImage();
    const QColor background = picture.pixelColor(picture.width() - 2, picture.height() - 2);
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (std::abs(picture.pixelColor(x, y).lightness() - background.lightness()) > 60)
                ++ink;
    return ink;
}
} // namespace

// A change of look or language keeps the page drawn as it was, marks and caret included,
// without a key typed first.
TEST_F(WritingScreenTest, TheTextAndCaretStayDrawnAcrossAChangeOfLookOrLanguage)
{
    const QString paragraph = QStringLiteral("The rain had started in the evening and never stopped; the page held "
                                             "a single line: **finish chapter three tonight.** #novel 雨夜 ~~no~~\n\n");
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = paragraph.repeated(12)});
    open();
    Rozedizeru *editor = screen->editor();
    field()->setFocus();
    QTextCursor caret = field()->textCursor();
    caret.setPosition(int(paragraph.size()) + 10);
    field()->setTextCursor(caret);
    QTest::keyClicks(field(), QStringLiteral("de"));
    pass(WritingBloc::saveDelay);
    const int drawn = writingScreenInkOf(field()->viewport());
    ASSERT_GT(drawn, 1000);

    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"dark", [] { applyTheme(DefaultTheme().darkTheme()); }},
        {"light", [] { applyTheme(DefaultTheme().lightTheme()); }},
        {"Chinese",
         [this] {
             awaitTask(VeluLocalizations::load(Locale::fromName(QStringLiteral("zh_CN"))));
             QEvent change(QEvent::LanguageChange);
             QCoreApplication::sendEvent(screen, &change);
         }},
        {"dark again", [] { applyTheme(DefaultTheme().darkTheme()); }},
    };
    for (const auto &row : changes) {
        SCOPED_TRACE(row.what);
        const int position = field()->textCursor().position();
        row.change();
        drive();
        QCoreApplication::processEvents();
        ASSERT_EQ(screen->editor(), editor);
        EXPECT_EQ(screen->view(), WritingScreen::View::editor);
        EXPECT_TRUE(field()->hasFocus());
        EXPECT_EQ(field()->textCursor().position(), position);
        // Every paragraph in view keeps its lines, the caret's among them.
        for (QTextBlock block = field()->document()->begin(); block.isValid() && block.blockNumber() < 6;
             block = block.next())
            EXPECT_GT(block.layout()->lineCount(), 0) << "paragraph " << block.blockNumber();
        EXPECT_GT(field()->textCursor().block().layout()->lineCount(), 0);
        EXPECT_GT(writingScreenInkOf(field()->viewport()), drawn / 2);
    }
    applyTheme(DefaultTheme().lightTheme());
    Intl::resetForTesting();
}

namespace {
// The family a widget's font really resolves to, once the style sheets had their say.
std::string writingScreenResolvedFamily(QWidget *widget)
{
    widget->ensurePolished();
    return QFontInfo(widget->font()).family().toStdString();
}
} // namespace

// The title, the editor and zen mode draw in the family registered for the setting's font
// key, over the application style sheet: when the page opens (as after a restart) and at
// once when the setting changes.
TEST_F(WritingScreenTest, TheTitleEditorAndZenDrawInTheSettingsFont)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the test font is missing (fonts-dejavu-core)";
    const QString key = QStringLiteral("LXGWWenKai");
    ASSERT_TRUE(FontRegistry::registerFont(key, file.readAll()));
    const std::string family = FontRegistry::family(key).toStdString();
    ASSERT_EQ(family, "DejaVu Serif");
    applyTheme(DefaultTheme().lightTheme());
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Some **words** 写作")});

    DesktopSetting setting;
    setting.fontFamily = QStringLiteral("system");
    open(setting);
    EXPECT_NE(writingScreenResolvedFamily(field()), family);

    const auto expectSettingsFont = [&] {
        EXPECT_EQ(writingScreenResolvedFamily(field()), family);
        EXPECT_EQ(QFontInfo(field()->document()->defaultFont()).family().toStdString(), family);
        EXPECT_EQ(writingScreenResolvedFamily(title()), family);
        EXPECT_EQ(title()->font().weight(), QFont::DemiBold);
        ZenModePanel zen(screen->editor()->getContent(), [](TextChange, const QString &) {});
        zen.resize(800, 600);
        zen.show();
        EXPECT_EQ(writingScreenResolvedFamily(zen.editor()->editor()->textField()), family);
    };
    {
        SCOPED_TRACE("chosen in the settings");
        profiles->updateDesktopSetting([&](DesktopSetting &s) { s.fontFamily = key; });
        writing->add(PageRefreshed{});
        drive();
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        expectSettingsFont();
    }
    {
        SCOPED_TRACE("the page opened with it");
        setting.fontFamily = key;
        open(setting);
        expectSettingsFont();
    }
    FontRegistry::reset();
}

// A font the author imported (not one of the table's downloads) is the custom font: once
// chosen, the title, the editor and zen draw in the family of the imported file.
TEST_F(WritingScreenTest, TheTitleEditorAndZenDrawInAnImportedFont)
{
    // The fonts folder of a data folder of its own, and a file dialog that picks the file.
    struct FontPlace {
        QTemporaryDir data;
        QString savedDataPath = Global::dataPath;
        PlatformLayers savedLayers = PlatformLayers::get();
        std::shared_ptr<FakeFileDialogs> picker = std::make_shared<FakeFileDialogs>();
        FontPlace()
        {
            Global::dataPath = data.path();
            PlatformLayers layers = savedLayers;
            layers.fileDialogs = picker;
            PlatformLayers::install(layers);
        }
        ~FontPlace()
        {
            FontRegistry::reset();
            PlatformLayers::install(savedLayers);
            Global::dataPath = savedDataPath;
        }
    } place;
    ASSERT_TRUE(place.data.isValid());
    applyTheme(DefaultTheme().lightTheme());
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Some **words** 写作")});
    open();
    const std::string family = "DejaVu Sans Mono";
    ASSERT_NE(writingScreenResolvedFamily(field()), family);

    // Imported as the font family dialog does it, then chosen as its custom row saves it.
    place.picker->answers = {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")};
    FontCubit fonts(nullptr);
    ASSERT_EQ(awaitTask(fonts.importFont()), std::optional<bool>(true)) << "the test font is missing (fonts-dejavu-core)";
    profiles->updateDesktopSetting([](DesktopSetting &s) { s.fontFamily = FontTable::customKey; });
    writing->add(PageRefreshed{});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(writingScreenResolvedFamily(field()), family);
    EXPECT_EQ(QFontInfo(field()->document()->defaultFont()).family().toStdString(), family);
    EXPECT_EQ(writingScreenResolvedFamily(title()), family);
    ZenModePanel zen(screen->editor()->getContent(), [](TextChange, const QString &) {});
    zen.resize(800, 600);
    zen.show();
    EXPECT_EQ(writingScreenResolvedFamily(zen.editor()->editor()->textField()), family);
}

// A setting that builds the editor again (its font, its size) leaves the caret and the
// scrolled place where the author was: the next key goes where the last one went, not
// to the page's start.
TEST_F(WritingScreenTest, AnEditorBuiltAgainForASettingKeepsTheCaretAndThePlace)
{
    const Story story = putStory(QString());
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Paragraph %1 of a long chapter.\n").arg(i);
    putPage(story.id, {.title = QStringLiteral("Long"), .content = text});
    open();
    const int at = int(text.indexOf(QStringLiteral("Paragraph 90 "))) + 10;
    QTextCursor caret = field()->textCursor();
    caret.setPosition(at);
    field()->setTextCursor(caret);
    field()->ensureCursorVisible();
    QCoreApplication::processEvents();
    const int scrolled = field()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QPointer<Rozedizeru> before = screen->editor();

    profiles->updateDesktopSetting([](DesktopSetting &s) { s.fontSize = QStringLiteral("large"); });
    writing->add(PageRefreshed{});
    drive();
    QCoreApplication::processEvents();

    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_NE(screen->editor(), before.data()) << "the setting builds a new editor";
    EXPECT_EQ(field()->textCursor().position(), at);
    EXPECT_EQ(field()->verticalScrollBar()->value(), scrolled);
    QTest::keyClicks(field(), QStringLiteral("x"));
    EXPECT_EQ(screen->editor()->getContent(), QString(text).insert(at, u'x'));
}

// The writing screen is made anew when the author comes back from another screen (the
// card window): the page opens where the author left it, caret, selection and scrolled
// place, so the next key goes there and not to the chapter's start. Another page, or the
// same page once another was shown, opens at its start.
TEST_F(WritingScreenTest, AScreenMadeAgainOpensThePageWhereTheAuthorLeftIt)
{
    const Story story = putStory(QString());
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Paragraph %1 of a long chapter.\n").arg(i);
    const Page long_ = putPage(story.id, {.title = QStringLiteral("Long"), .content = text});
    open();
    const int from = int(text.indexOf(QStringLiteral("Paragraph 100 ")));
    const int at = from + 10;
    QTextCursor caret = field()->textCursor();
    caret.setPosition(from);
    caret.setPosition(at, QTextCursor::KeepAnchor);
    field()->setTextCursor(caret);
    field()->ensureCursorVisible();
    QCoreApplication::processEvents();
    const int scrolled = field()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    open(); // the screen and its window go; a new screen shows the open page
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(field()->textCursor().anchor(), from);
    EXPECT_EQ(field()->textCursor().position(), at);
    EXPECT_EQ(field()->verticalScrollBar()->value(), scrolled);
    QTest::keyClicks(field(), QStringLiteral("x"));
    const QString typed = QString(text).replace(from, at - from, QStringLiteral("x"));
    EXPECT_EQ(screen->editor()->getContent(), typed);
    flush();

    // Another page shown meanwhile: the place kept is that page's, not the long one's.
    const Page other = putPage(story.id, {.title = QStringLiteral("Other"), .content = QStringLiteral("Short text.")});
    writing->add(PageFetched{.pageId = other.id});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(field()->textCursor().position(), 0);
    writing->add(PageFetched{.pageId = long_.id});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(field()->textCursor().position(), 0);
}

// Enter in the title goes on in the text: the next keys are the page's, not lost.
TEST_F(WritingScreenTest, EnterInTheTitleGoesOnInTheText)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Chapter"), .content = QStringLiteral("Body.")});
    open();
    QApplication::setActiveWindow(window.get());
    title()->setFocus();
    title()->end(false);
    QTest::keyClicks(title(), QStringLiteral(" one"));
    QTest::keyClick(title(), Qt::Key_Return);
    EXPECT_TRUE(field()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Go "));
    EXPECT_EQ(title()->text(), QStringLiteral("Chapter one"));
    EXPECT_TRUE(screen->editor()->getContent().contains(QStringLiteral("Go ")));
}

// Saves fail, the author goes to another screen and comes back: the screen made anew shows
// what was typed, not the page as it was read, before and after a save that went through;
// the next keys go on from it and all of it is stored once the store answers again.
TEST_F(WritingScreenTest, AScreenMadeAgainWhileSavesFailShowsTheTypedText)
{
    using namespace std::chrono_literals;
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Read.")});
    const struct {
        const char *name;
        bool savedOnceBefore;
    } rows[] = {{"nothing saved before", false}, {"a save went through before", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open();
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        const QString pageId = screen->currentPage().id;
        QString typed = screen->editor()->getContent();
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        if (row.savedOnceBefore) {
            QTest::keyClicks(field(), QStringLiteral(" Saved."));
            typed += QStringLiteral(" Saved.");
            flush();
            ASSERT_EQ(storedPage(pageId)->content, typed);
        }
        updates->failing = true;
        QTest::keyClicks(field(), QStringLiteral(" Kept."));
        typed += QStringLiteral(" Kept.");
        pass(WritingBloc::saveDelay);
        ASSERT_NE(storedPage(pageId)->content, typed);

        open(); // the screen goes (to the card window) and a new one is made
        pass(0ms);
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        EXPECT_EQ(screen->editor()->getContent(), typed);
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(), QStringLiteral(" More."));
        typed += QStringLiteral(" More.");

        updates->failing = false;
        pass(30000ms);
        EXPECT_EQ(storedPage(pageId)->content, typed);
        EXPECT_FALSE(writing->document()->hasUnsaved());
    }
}

// The marathon's strip follows the words as they are typed (the holder's states keep the
// text the page was opened with, and no state comes per key); the holder gives the text
// as the editor has it on demand.
TEST_F(WritingScreenTest, TheMarathonStripAndTheLiveTextFollowTheTyping)
{
    std::function<void(int, bool)> applyGoal;
    UiFactories::bindMarathonGoal.set([&](QObject *, std::function<void(int, bool)> apply) { applyGoal = std::move(apply); });
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("one two")});
    open();
    ASSERT_TRUE(applyGoal);
    applyGoal(10, true);
    auto *strip = screen->scaffold()->findChild<MarathonProgressStrip *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_DOUBLE_EQ(strip->progress(), 0.2);

    int states = 0;
    QObject counter;
    writing->subscribe(&counter, [&](const WritingState &, const WritingState &) { ++states; });
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" three four"));
    EXPECT_EQ(states, 0) << "a state per key";
    EXPECT_DOUBLE_EQ(strip->progress(), 0.4);
    EXPECT_EQ(writing->wordCount()->state().words, 4);
    EXPECT_EQ(writing->wordCount()->state().pageId, page.id);
    EXPECT_EQ(writing->document()->text(), QStringLiteral("one two three four"));

    // Written: the state's page holds no text; the readers do not read it there.
    flush();
    EXPECT_TRUE(writing->state().currentPage.content.isEmpty());
    EXPECT_DOUBLE_EQ(strip->progress(), 0.4);
    EXPECT_EQ(writing->document()->text(), QStringLiteral("one two three four"));

    // A zen edit written back counts as typing.
    screen->editor()->controller()->setText(QStringLiteral("one two three four five six"));
    EXPECT_DOUBLE_EQ(strip->progress(), 0.6);
    UiFactories::bindMarathonGoal.set({});
}

// The "more" menu's entries follow a change of language at once.
TEST_F(WritingScreenTest, TheMoreMenuFollowsTheLanguage)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("abc")});
    awaitTask(VeluLocalizations::load(Locale::fromName(QStringLiteral("zh_CN"))));
    open();
    auto *more = screen->findChild<PopupMenu *>(QStringLiteral("moreMenu"));
    ASSERT_NE(more, nullptr);
    ASSERT_FALSE(more->items().isEmpty());
    const QString chinese = VeluLocalizations().toggleOpacity();
    EXPECT_EQ(more->items().first().label, chinese);

    awaitTask(VeluLocalizations::load(Locale::fromName(QStringLiteral("en_US"))));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(screen, &change);
    drive();
    EXPECT_NE(VeluLocalizations().toggleOpacity(), chinese);
    EXPECT_EQ(more->items().first().label, VeluLocalizations().toggleOpacity());
    Intl::resetForTesting();
}

// The open page deleted, then restored from the recycle bin: it opens again, and the keys
// typed once the bin is closed go into it and are stored.
TEST_F(WritingScreenTest, TheOpenPageRestoredFromTheBinOpensAndTakesTheKeys)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    ASSERT_EQ(screen->currentPage().id, page.id);
    ASSERT_TRUE(awaitTask(bloc->deleteItem(page.id, WritingItemType::page)).success);
    writing->add(WritingItemDeleted{.id = page.id, .type = WritingItemType::page});
    drive();
    ASSERT_EQ(screen->view(), WritingScreen::View::empty);

    StyledDialog::show(writing_dialogs::pageRestoreDialog(writing.get(), bloc.get(), signedInUser));
    drive();
    auto *bin = host->topDialog() ? host->topDialog()->findChild<PageRestoreBody *>() : nullptr;
    ASSERT_NE(bin, nullptr);
    ASSERT_NE(bin->restoreButton(0), nullptr);
    bin->restoreButton(0)->click();
    drive();
    EXPECT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->currentPage().id, page.id);

    StyledDialog::dismiss();
    drive();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Mine."));
    ASSERT_NE(screen->editor(), nullptr);
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("It was night. Mine."));
    flush();
    EXPECT_EQ(storedPage(page.id)->content, QStringLiteral("It was night. Mine."));
}
