// The editor's Ctrl+Alt+E on the writing screen, and in the zen panel opened over it:
// the page the writing holder has open is exported, with the keys typed a moment before.
#include "app/features/writing/writing_fixture.h"

#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/features/writing/open_page_export.h"

#include <QFile>
#include <QTemporaryDir>

using namespace writingtree;

namespace {

class WritingScreenExportTest : public WritingScreenFixture {
public:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        open_page_export::registerFactories();
        zen_mode::registerFactories();
    }
    // The UiFactories entries are static and outlive the fixture, so what this test added is
    // cleared before the base tears down its own part.
    void TearDown() override
    {
        UiFactories::exportOpenPage.clear();
        UiFactories::zenModePanel.clear();
        UiFactories::zenController.clear();
        WritingScreenFixture::TearDown();
    }

    // A file that can't be opened reads as an empty string, so an export that wrote nothing shows
    // up as a failed comparison.
    static QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(WritingScreenExportTest, TheEditorsExportShortcutExportsTheOpenPageFromTheScreenAndFromZen)
{
    open();
    const Notebook notebook = putNotebook({.title = QStringLiteral("Book")});
    const Story story = putStory(notebook.id, {.title = QStringLiteral("Story")});
    const Page page = putPage(story.id, {.title = QStringLiteral("Chapter"), .content = QStringLiteral("Start.")});
    writing->add(PageFetched{.pageId = page.id});
    drive();
    // Checked before typing, so that the keys below are known to go into this page.
    ASSERT_EQ(screen->currentPage().id, page.id);
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" Keys."));

    // The answer has to be in place before the shortcut, because the export asks the dialog for
    // its path while it runs.
    dialogs->answer = folder.filePath(QStringLiteral("screen.md"));
    QTest::keyClick(field(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    drive();
    ASSERT_EQ(dialogs->requests.size(), 1);
    // Nothing drives or flushes between the typing and the shortcut, so the export itself has to
    // pick up the fresh keys.
    EXPECT_EQ(read(folder.filePath(QStringLiteral("screen.md"))), QStringLiteral("Start. Keys."));

    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    drive();
    auto *zen = qobject_cast<ZenModePanel *>(host->topDialog());
    // The cast gives null when another dialog, or none, is on top; stopping here keeps the next
    // line from using it.
    ASSERT_NE(zen, nullptr);
    RozedizeruTextField *zenField = zen->editor()->editor()->textField();
    zenField->setFocus();
    zenField->moveCursor(QTextCursor::End);
    QTest::keyClicks(zenField, QStringLiteral(" Zen."));
    dialogs->answer = folder.filePath(QStringLiteral("zen.md"));
    QTest::keyClick(zenField, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    drive();
    // Requests add up over the test: one from the screen, one from zen. The second file holds both
    // typed pieces, so zen continues the same page's text.
    ASSERT_EQ(dialogs->requests.size(), 2);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("zen.md"))), QStringLiteral("Start. Keys. Zen."));
}

} // namespace
