// The writing screen when a pull changed the open page on the server: the pulled text,
// or its merge with the author's, in the same editor; where the synchronisation kept the
// author's text apart from the server's, one toast that says so.
#include "app/features/writing/writing_fixture.h"

#include "app/l10n/velu_localizations.h"

#include <QTextDocument>

using namespace writingtree;

namespace {

class WritingScreenPullTest : public WritingScreenFixture {
protected:
    // The synchronisation's merge of a page with nothing of its own to send: the server's
    // text is stored, then announced.
    void pull(const QString &pageId, const QString &title, const QString &content)
    {
        Page server = *storedPage(pageId);
        const PulledPage pulled{.id = pageId,
                                .title = title,
                                .content = content,
                                .localTitle = server.title,
                                .localContent = server.content};
        server.title = title;
        server.content = content;
        awaitTask(pages->updateMany({server}));
        pulls.add(pulled);
        drive();
    }
    QList<PageVersion> versions(const QString &pageId) { return *awaitTask(pages->getVersionList(pageId)).data; }
    // The synchronisation's merge of a page with an edit of its own to send: the store
    // held `local`, merged it with the server's text into `merged`, and says so.
    void pullMerged(const QString &pageId, const QString &local, const QString &merged)
    {
        Page stored = *storedPage(pageId);
        const QString title = stored.title;
        stored.content = merged;
        stored.syncStatus = SyncItemStatus::updated;
        awaitTask(pages->updateMany({stored}));
        pulls.add(PulledPage{.id = pageId, .title = title, .content = QStringLiteral("the server's"), .merged = true,
                             .mergedTitle = title, .mergedContent = merged, .localTitle = title, .localContent = local});
        drive();
    }
    // One page of one story for each row of a table, all holding `content`; the screen
    // is opened, and showPageOfRow puts a row's page in the editor.
    QList<Page> putPagesOfRows(qsizetype rows, const QString &content)
    {
        const Story story = putStory(QString());
        QList<Page> made;
        for (qsizetype i = 0; i < rows; ++i)
            made.append(putPage(story.id, {.title = QStringLiteral("Night"), .content = content}));
        open();
        return made;
    }
    void showPageOfRow(const Page &page)
    {
        writing->add(PageFetched{.pageId = page.id});
        drive();
        ASSERT_EQ(screen->currentPage().id, page.id);
    }
};

TEST_F(WritingScreenPullTest, AnUntouchedPageShowsThePulledTextInTheSameEditorWithTheCaretKept)
{
    const struct {
        const char *name;
        int caret;
        const char *pulled;
        int expectedCaret;
    } rows[] = {
        // The text the caret followed was rewritten: the caret goes after what replaced it.
        {"a shorter text", 11, "Short.", 4},
        {"a longer text", 3, "It was night, and then day came.", 31},
    };
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    Rozedizeru *const editor = screen->editor();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        field()->setFocus();
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(row.caret);
        field()->setTextCursor(cursor);
        updates->calls.clear();

        pull(page.id, QStringLiteral("Night, retitled"), QString::fromUtf8(row.pulled));

        EXPECT_EQ(screen->editor(), editor) << "the editor is kept";
        EXPECT_EQ(editor->getContent(), QString::fromUtf8(row.pulled));
        EXPECT_EQ(field()->textCursor().position(), row.expectedCaret);
        EXPECT_EQ(title()->text(), QStringLiteral("Night, retitled"));
        EXPECT_EQ(screen->wordCount()->count(), editor->wordCount());
        flush();
        EXPECT_TRUE(updates->calls.isEmpty()) << "the pulled text is not saved back";
        EXPECT_TRUE(toasts.isEmpty());
    }

    // The next key is an edit of the pulled text.
    field()->moveCursor(QTextCursor::End);
    QTest::keyClick(field(), Qt::Key_X);
    flush();
    ASSERT_EQ(updates->calls.size(), 1);
    EXPECT_EQ(std::get<Page>(*updates->calls.last().item).content, QStringLiteral("It was night, and then day came.x"));
}

// The holder's page keeps the text it was opened with; after a saved edit, a pull that
// brings that text back is still a change of what the editor shows.
TEST_F(WritingScreenPullTest, APullBackToTheOpenedTextAfterASavedEditIsShown)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    Rozedizeru *const editor = screen->editor();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" Mine."));
    flush();
    ASSERT_EQ(storedPage(page.id)->content, QStringLiteral("It was night. Mine."));
    ASSERT_FALSE(writing->document()->hasUnsaved());
    updates->calls.clear();

    pull(page.id, page.title, page.content);

    EXPECT_EQ(screen->editor(), editor);
    EXPECT_EQ(editor->getContent(), page.content);
    flush();
    EXPECT_TRUE(updates->calls.isEmpty()) << "the pulled text is not saved back";
    EXPECT_EQ(storedPage(page.id)->content, page.content);
    EXPECT_TRUE(toasts.isEmpty());
}

// The synchronisation kept another page's unsent text and the server's as its version:
// the toast names that page; the open page and its editor stay as they are.
TEST_F(WritingScreenPullTest, AnotherPageThatKeptBothTextsIsNamedInTheToast)
{
    const Story story = putStory(QString());
    putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    Rozedizeru *const editor = screen->editor();
    const QString shown = editor->getContent();
    const Page other = putPage(story.id, {.title = QStringLiteral("Morning"), .content = QStringLiteral("Mine.")});

    pulls.add(PulledPage{.id = other.id, .title = QStringLiteral("Morning"), .content = QStringLiteral("Theirs."),
                         .keptLocal = true});
    drive();

    EXPECT_EQ(toasts, QStringList{VeluLocalizations().namedPageChangedElsewhere(QStringLiteral("Morning"))});
    EXPECT_EQ(screen->editor(), editor);
    EXPECT_EQ(editor->getContent(), shown);

    // Both renamed it and the title sent from here gave way: the toast says so, with the
    // title the page has now, not that the author's text stayed.
    toasts.clear();
    pulls.add(PulledPage{.id = other.id,
                         .title = QStringLiteral("Dawn"),
                         .content = QStringLiteral("Mine. Theirs."),
                         .keptLocal = true,
                         .merged = true,
                         .keptOwnText = true,
                         .mergedTitle = QStringLiteral("Dawn"),
                         .mergedContent = QStringLiteral("Mine. Theirs.")});
    drive();
    EXPECT_EQ(toasts, QStringList{VeluLocalizations().namedPageRenamedElsewhere(QStringLiteral("Dawn"))});
    EXPECT_EQ(editor->getContent(), shown);

    // The text sent from here gave way too (the two did not merge).
    toasts.clear();
    pulls.add(PulledPage{.id = other.id,
                         .title = QStringLiteral("Dawn"),
                         .content = QStringLiteral("Theirs alone."),
                         .keptLocal = true,
                         .merged = true,
                         .keptOwnText = true,
                         .mergedTitle = QStringLiteral("Dawn"),
                         .mergedContent = QStringLiteral("Theirs alone."),
                         .localTitle = QStringLiteral("Morning"),
                         .localContent = QStringLiteral("Mine.")});
    drive();
    EXPECT_EQ(toasts, QStringList{VeluLocalizations().namedPageTakenFromElsewhere(QStringLiteral("Dawn"))});
    EXPECT_EQ(editor->getContent(), shown);
}

// Keys typed and not saved yet when a pull brings the server's text: the two are merged
// against the text the pull replaced, the merge goes into the same editor with the caret
// after the author's keys, and it is saved to go out with the next push; nothing to say.
TEST_F(WritingScreenPullTest, KeysNotSavedYetAreMergedWithThePulledTextInTheSameEditor)
{
    const struct {
        const char *name;
        const char *pulled;
        const char *merged;
    } rows[] = {
        {"written in another place", "Far away.\nIt was night.", "Far away.\nIt was night. Mine."},
        {"written in the same place", "It was night. Theirs.", "It was night. Mine. Theirs."},
    };
    const QList<Page> pageOfRow = putPagesOfRows(qsizetype(std::size(rows)), QStringLiteral("It was night."));
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const auto &row = rows[i];
        SCOPED_TRACE(row.name);
        const Page &page = pageOfRow[i];
        ASSERT_NO_FATAL_FAILURE(showPageOfRow(page));
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        Rozedizeru *const editor = screen->editor();
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(), QStringLiteral(" Mine."));
        ASSERT_TRUE(writing->document()->hasUnsaved());
        toasts.clear();

        pull(page.id, QStringLiteral("Night (theirs)"), QString::fromUtf8(row.pulled));

        const QString merged = QString::fromUtf8(row.merged);
        EXPECT_EQ(screen->editor(), editor);
        EXPECT_EQ(editor->getContent(), merged);
        EXPECT_EQ(field()->textCursor().position(), merged.indexOf(QStringLiteral("Mine.")) + 5)
            << "still after the author's keys";
        EXPECT_EQ(title()->text(), QStringLiteral("Night (theirs)"));
        EXPECT_TRUE(toasts.isEmpty());

        flush();
        EXPECT_EQ(storedPage(page.id)->content, merged);
        EXPECT_EQ(storedPage(page.id)->title, QStringLiteral("Night (theirs)"));
        EXPECT_EQ(storedPage(page.id)->syncStatus, SyncItemStatus::updated);
        EXPECT_TRUE(toasts.isEmpty());
    }
}

// A title typed and not saved yet when the pulled text is merged stays in its field and
// is saved with the merge.
TEST_F(WritingScreenPullTest, ATitleNotSavedYetStaysThroughAMergedPull)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    title()->setFocus();
    title()->selectAll();
    QTest::keyClicks(title(), QStringLiteral("Dark night"));
    ASSERT_TRUE(writing->document()->hasUnsaved());

    pull(page.id, QStringLiteral("Night"), QStringLiteral("It was night.\nTheirs."));

    EXPECT_EQ(title()->text(), QStringLiteral("Dark night"));
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("It was night.\nTheirs."));
    flush();
    EXPECT_EQ(storedPage(page.id)->title, QStringLiteral("Dark night"));
    EXPECT_EQ(storedPage(page.id)->content, QStringLiteral("It was night.\nTheirs."));
    EXPECT_TRUE(toasts.isEmpty());
}

// The store merged the server's text with the author's: the merge goes into the same
// editor with the caret after the text it followed; keys the store had not yet are merged
// into it again and saved, with nothing said.
TEST_F(WritingScreenPullTest, AMergedTextGoesIntoTheEditorWithTheCaretKept)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Night"), .content = QStringLiteral("It was night.")});
    open();
    Rozedizeru *const editor = screen->editor();
    field()->setFocus();
    QTextCursor cursor = field()->textCursor();
    cursor.setPosition(3);
    field()->setTextCursor(cursor);
    updates->calls.clear();

    // Nothing typed since the last save: the merge is the stored text already.
    pullMerged(page.id, page.content, QStringLiteral("Far away.\nIt was night."));
    EXPECT_EQ(screen->editor(), editor);
    EXPECT_EQ(editor->getContent(), QStringLiteral("Far away.\nIt was night."));
    EXPECT_EQ(field()->textCursor().position(), 13) << "still after \"It \"";
    flush();
    EXPECT_TRUE(updates->calls.isEmpty()) << "the merge is stored already";
    EXPECT_TRUE(toasts.isEmpty());

    // Keys not saved yet when the store merged: they are merged in and saved.
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" Mine."));
    ASSERT_TRUE(writing->document()->hasUnsaved());
    pullMerged(page.id, QStringLiteral("Far away.\nIt was night."), QStringLiteral("Far away.\nIt was night.\nTheirs."));
    const QString both = QStringLiteral("Far away.\nIt was night. Mine.\nTheirs.");
    EXPECT_EQ(editor->getContent(), both);
    EXPECT_EQ(field()->textCursor().position(), QStringLiteral("Far away.\nIt was night. Mine.").size());
    flush();
    EXPECT_EQ(storedPage(page.id)->content, both);
    EXPECT_EQ(storedPage(page.id)->syncStatus, SyncItemStatus::updated);
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace

// The other program changed the line the caret is on: the merge reaches the editor as
// edits of what changed, so the next keys go on after the author's last ones, not into
// an old word.
TEST_F(WritingScreenPullTest, KeysTypedAfterAPullOfTheCaretsLineFollowTheAuthorsOwn)
{
    const struct {
        const char *name;
        const char *merged;
        const char *typedOn;
    } rows[] = {
        {"their words before and after the caret", "It was a dark night and cold!\nThe end.",
         "It was a dark night and colder!\nThe end."},
        {"their words put at the caret", "It was night and cold wind.\nThe end.",
         "It was night and colder wind.\nThe end."},
        {"their line above the caret's", "Far.\nIt was night and cold.\nThe end.",
         "Far.\nIt was night and colder.\nThe end."},
        {"their line below and the caret's end", "It was night and cold;\nThe end, or not.",
         "It was night and colder;\nThe end, or not."},
    };
    const QList<Page> pageOfRow = putPagesOfRows(qsizetype(std::size(rows)), QStringLiteral("It was night.\nThe end."));
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const auto &row = rows[i];
        SCOPED_TRACE(row.name);
        const Page &page = pageOfRow[i];
        ASSERT_NO_FATAL_FAILURE(showPageOfRow(page));
        Rozedizeru *const editor = screen->editor();
        field()->setFocus();
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(QStringLiteral("It was night").size());
        field()->setTextCursor(cursor);
        QTest::keyClicks(field(), QStringLiteral(" and cold"));
        flush();
        ASSERT_EQ(storedPage(page.id)->content, QStringLiteral("It was night and cold.\nThe end."));

        pullMerged(page.id, storedPage(page.id)->content, QString::fromUtf8(row.merged));
        ASSERT_EQ(editor->getContent(), QString::fromUtf8(row.merged));
        QTest::keyClicks(field(), QStringLiteral("er"));

        EXPECT_EQ(screen->editor(), editor);
        EXPECT_EQ(editor->getContent().toStdString(), std::string(row.typedOn));
        flush();
        EXPECT_EQ(storedPage(page.id)->content.toStdString(), std::string(row.typedOn));
    }
}

// The most common case of two programs: both wrote at the end of the page (the other
// program also changed an earlier line). The other's line arrives after the caret, and
// the next keys still go on after the author's own.
TEST_F(WritingScreenPullTest, ALineTheOtherProgramAddedAtTheEndComesAfterTheCaret)
{
    const struct {
        const char *name;
        const char *page;
        const char *merged;  // the page with " Mine." typed at its end, merged
        const char *typedOn; // " More" typed then
    } rows[] = {
        {"a line after the last", "It was night.\nThe end.", "It was night.\nThe end. Mine.\nTheirs.",
         "It was night.\nThe end. Mine. More\nTheirs."},
        {"a line after the last and words in the first", "The first line.\nTwo.",
         "The first OTHER line.\nTwo. Mine.\nTheirs.", "The first OTHER line.\nTwo. Mine. More\nTheirs."},
    };
    const Story story = putStory(QString());
    QList<Page> pageOfRow;
    for (const auto &row : rows)
        pageOfRow.append(putPage(story.id, {.title = QStringLiteral("Night"), .content = QString::fromUtf8(row.page)}));
    open();
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const auto &row = rows[i];
        SCOPED_TRACE(row.name);
        const Page &page = pageOfRow[i];
        ASSERT_NO_FATAL_FAILURE(showPageOfRow(page));
        Rozedizeru *const editor = screen->editor();
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(), QStringLiteral(" Mine."));
        flush();
        const QString stored = storedPage(page.id)->content;
        ASSERT_EQ(stored, QString::fromUtf8(row.page) + QStringLiteral(" Mine."));

        pullMerged(page.id, stored, QString::fromUtf8(row.merged));
        QTest::keyClicks(field(), QStringLiteral(" More"));

        EXPECT_EQ(editor->getContent().toStdString(), std::string(row.typedOn));
    }
}
