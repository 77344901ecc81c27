// Every action that reads, replaces or leaves the open page, with keys typed a moment
// before it (not written yet): the keys are in what the action stored, wrote or shows.
#include "app/features/writing/writing_fixture.h"

#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"
#include "fakes/manual_scheduler.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace writingtree;

namespace {

// Drives the real writing screen over fake stores and checks that keys still waiting to be saved
// are not lost when something else happens to the open page. Each row of the one test's table
// first gets a fresh page from openAndType(), which leaves " Keys." unsaved, then runs its action
// and looks for the text in the store, the version list, an exported file or the editor. All rows
// share one screen, store and temporary folder, so a row has to leave the screen usable for the
// next. Time moves only by hand: tickWithoutSaving() advances the marathon's clock, while flush()
// lets waiting saves be written.
class WritingScreenKeysKeptTest : public WritingScreenFixture {
public:
    using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;

    // The marathon's button and clock on the screen, over a server that creates and ends
    // every marathon, counting from the open page's text as start-up wires it.
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        // The same object tickWithoutSaving() fires, so the test decides when scheduled work runs.
        PlatformServices::setScheduler(scheduler);
        // Echoes the marathon it was given with an id filled in, so both creating and ending one
        // succeed with the same id.
        const auto answer = [](const WritingMarathonParams &p) {
            WritingMarathon m = p.writingMarathon;
            m.id = QStringLiteral("m-1");
            return DataResponse<WritingMarathon>::ok(m);
        };
        create->answerWith(answer);
        finish->answerWith(answer);
        // The text is read through the lambda at the time of the call, because no page is open yet
        // during SetUp; without a writing bloc it counts from empty text.
        marathons = std::make_shared<WritingMarathonBloc>(
            create, finish, [this] { return writing ? writing->document()->text() : QString(); });
        injector.registerSingleton(marathons);
        writing_marathon::registerFactories();
        zen_mode::registerFactories();
    }
    void TearDown() override
    {
        // The slots are reached through a static list and outlive this fixture, so what the
        // factories put there is cleared before the next test.
        for (UiSlot *slot : UiSlot::all())
            slot->clear();
        WritingScreenFixture::TearDown();
        marathons.reset();
    }

    // A failed ASSERT here returns from this helper only; the calling action carries on.
    void startMarathon(WritingMarathonMode mode)
    {
        marathons->add(WritingMarathonStarted{.writingMarathon = {.mode = mode}});
        drive();
        ASSERT_TRUE(marathons->state().isStarted());
    }

    // Seconds of the marathon's clock, the saves' delay left standing: an edit typed
    // before them is still waiting when they end.
    void tickWithoutSaving(int seconds)
    {
        // The clock moves before the scheduler fires, so a tick already sees the new second;
        // events are then delivered so its effects arrive before the next one. Neither drive() nor
        // flush() is called here.
        for (int i = 0; i < seconds; ++i) {
            clock->advanceMs(1000);
            scheduler->fire();
            QCoreApplication::processEvents();
        }
    }

    struct Open {
        Notebook notebook;
        Story story;
        Page page;
        Page other;  // another page of the story
    };

    // A page of its own notebook and story, open in the editor, with " Keys." typed at
    // its end and waiting to be written.
    Open openAndType(const QString &name)
    {
        Open o;
        o.notebook = putNotebook({.title = name + QStringLiteral(" book")});
        o.story = putStory(o.notebook.id, {.title = name + QStringLiteral(" story")});
        o.other = putPage(o.story.id, {.title = QStringLiteral("Other"), .content = QStringLiteral("Other text.")});
        // The title is also the file name inside the exported archives, so the export rows build
        // their entry paths from it.
        o.page = putPage(o.story.id, {.title = name, .content = QStringLiteral("Start.")});
        writing->add(PageFetched{.pageId = o.page.id});
        drive();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void
        // and this one returns the page.
        EXPECT_EQ(screen->currentPage().id, o.page.id);
        field()->setFocus();
        field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(), QStringLiteral(" Keys."));
        // The precondition of every row: had the keys been written already, the action would prove
        // nothing.
        EXPECT_TRUE(writing->document()->hasUnsaved());
        return o;
    }

    // "Start." as stored by openAndType() plus the typed " Keys.".
    static QString typed() { return QStringLiteral("Start. Keys."); }

    // Reads the file itself when no entry is named, otherwise that entry of the zip. Any failure
    // gives an empty string, which can't equal typed(), so a missing export fails the caller's
    // comparison.
    QString exported(const QString &file, const QString &entry = {})
    {
        if (entry.isEmpty()) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        }
        QuaZip zip(file);
        if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
            return QString();
        QuaZipFile part(&zip);
        return part.open(QIODevice::ReadOnly) ? QString::fromUtf8(part.readAll()) : QString();
    }

    // The text the store was last given for page `id`.
    QString lastWritten(const QString &id) const
    {
        // Searches from the newest call back, skipping calls without an item and those for other
        // types or pages. The recorded calls remain after a story or notebook is deleted, so the
        // delete rows can still see what was written before.
        for (auto it = updates->calls.crbegin(); it != updates->calls.crend(); ++it)
            if (it->item && std::holds_alternative<Page>(*it->item) && std::get<Page>(*it->item).id == id)
                return std::get<Page>(*it->item).content;
        return QString();
    }

    // Shared by all rows, so each export uses a file name of its own; a leftover file could
    // otherwise satisfy a later check.
    QTemporaryDir folder;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<MarathonCall> create = std::make_shared<MarathonCall>();
    std::shared_ptr<MarathonCall> finish = std::make_shared<MarathonCall>();
    std::shared_ptr<WritingMarathonBloc> marathons;
};

TEST_F(WritingScreenKeysKeptTest, EveryActionOnTheOpenPageKeepsTheKeysTypedJustBefore)
{
    // Gives the screen a story and page to open before the rows make their own.
    const Story start = putStory(QString());
    putPage(start.id, {.title = QStringLiteral("First"), .content = QStringLiteral("first")});
    open();
    const struct {
        const char *name;
        // Runs the action and checks what it kept of the page `o`.
        std::function<void(const Open &o)> act;
    } actions[] = {
        {"switch page",
         [this](const Open &o) {
             // No flush() before the check: leaving the page must itself write the keys. Going
             // back then shows that the stored text is what the editor loads.
             writing->add(PageFetched{.pageId = o.other.id});
             drive();
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
             writing->add(PageFetched{.pageId = o.page.id});
             drive();
             EXPECT_EQ(screen->editor()->getContent(), typed());
         }},
        {"switch story",
         [this](const Open &o) {
             const Story story = putStory(o.notebook.id, {.title = QStringLiteral("Next story")});
             const Page next = putPage(story.id, {.title = QStringLiteral("Next"), .content = QStringLiteral("n")});
             writing->add(PageFetched{.pageId = next.id});
             drive();
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
         }},
        {"switch notebook",
         [this](const Open &o) {
             writing->add(WritingItemEmpty{.saveFirst = true});
             drive();
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
         }},
        {"delete the page, then restore it from the bin",
         [this](const Open &o) {
             // The deletion and the screen's notice of it are separate steps. The page's record
             // must still be readable afterwards, with the keys in it, for the bin to restore.
             ASSERT_TRUE(awaitTask(bloc->deleteItem(o.page.id, WritingItemType::page)).success);
             writing->add(WritingItemDeleted{.id = o.page.id, .type = WritingItemType::page});
             drive();
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
             StyledDialog::show(writing_dialogs::pageRestoreDialog(writing.get(), bloc.get(), signedInUser));
             drive();
             auto *bin = host->topDialog() ? host->topDialog()->findChild<PageRestoreBody *>() : nullptr;
             // Button 0 is this page's because no earlier row deletes anything; a deleting row
             // placed above could change that.
             ASSERT_TRUE(bin && bin->restoreButton(0));
             bin->restoreButton(0)->click();
             drive();
             StyledDialog::dismiss();
             drive();
             ASSERT_EQ(screen->view(), WritingScreen::View::editor);
             EXPECT_EQ(screen->editor()->getContent(), typed());
         }},
        {"delete the story",
         [this](const Open &o) {
             ASSERT_TRUE(awaitTask(bloc->deleteItem(o.story.id, WritingItemType::story)).success);
             EXPECT_EQ(lastWritten(o.page.id), typed()) << "written before the story went";
         }},
        {"delete the notebook",
         [this](const Open &o) {
             ASSERT_TRUE(awaitTask(bloc->deleteItem(o.notebook.id, WritingItemType::notebook)).success);
             EXPECT_EQ(lastWritten(o.page.id), typed()) << "written before the notebook went";
         }},
        {"export the page",
         [this](const Open &o) {
             dialogs->answer = folder.filePath(QStringLiteral("page.md"));
             awaitTask(bloc->exportPage(o.page.id));
             EXPECT_EQ(exported(folder.filePath(QStringLiteral("page.md"))), typed());
         }},
        {"export the story",
         [this](const Open &o) {
             dialogs->answer = folder.filePath(QStringLiteral("story.zip"));
             awaitTask(bloc->exportStory(o.story.id));
             // The title is the row's name cut to 12 characters, so the entry here is "export the
             // s.md".
             EXPECT_EQ(exported(folder.filePath(QStringLiteral("story.zip")), o.page.title + QStringLiteral(".md")),
                       typed());
         }},
        {"export the notebook",
         [this](const Open &o) {
             dialogs->answer = folder.filePath(QStringLiteral("book.zip"));
             awaitTask(bloc->exportNotbook(o.notebook.id, signedInUser));
             // Pages lie in a folder named after their story: "export the n story/export the
             // n.md".
             EXPECT_EQ(exported(folder.filePath(QStringLiteral("book.zip")),
                                  o.story.title + u'/' + o.page.title + QStringLiteral(".md")),
                       typed());
         }},
        {"export from the editor",
         [this](const Open &) {
             dialogs->answer = folder.filePath(QStringLiteral("current.md"));
             awaitTask(writing->exportCurrentPage());
             EXPECT_EQ(exported(folder.filePath(QStringLiteral("current.md"))), typed());
         }},
        {"restore a version",
         [this](const Open &o) {
             writing->add(PageUpdated{.title = o.page.title, .content = QStringLiteral("An old version."),
                                        .pageId = o.page.id, .refetch = true});
             drive();
             EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("An old version."));
             // The replaced text was never saved before this action, so finding it among the
             // versions shows the keys were captured before the old version took their place.
             const QList<PageVersion> versions = *awaitTask(pages->getVersionList(o.page.id)).data;
             EXPECT_TRUE(std::any_of(versions.begin(), versions.end(),
                                     [](const PageVersion &v) { return v.content == typed(); }))
                 << "the replaced text is a version";
         }},
        {"a pull of the page",
         [this](const Open &o) {
             // The store still holds "Start." because the keys are unsaved. That text becomes
             // localContent, the base of the merge, and must be taken before server.content is
             // overwritten below.
             Page server = *storedPage(o.page.id);
             const PulledPage pulled{.id = o.page.id, .title = o.page.title, .content = QStringLiteral("Theirs.\nStart."),
                                     .localTitle = server.title, .localContent = server.content};
             server.content = pulled.content;
             awaitTask(pages->updateMany({server}));
             // Announced only after the store has the server's text. With base "Start.", theirs
             // "Theirs.\nStart." and the editor's "Start. Keys.", both changes are kept.
             pulls.add(pulled);
             drive();
             flush();
             EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("Theirs.\nStart. Keys."));
             EXPECT_EQ(storedPage(o.page.id)->content, QStringLiteral("Theirs.\nStart. Keys."));
         }},
        {"marathon start",
         [this](const Open &o) {
             startMarathon(WritingMarathonMode::freeStyle);
             // "Start. Keys." is two words; counting the stored "Start." would give 1.
             EXPECT_EQ(marathons->startCount(), 2) << "the keys before the start are the page's words";
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
             EXPECT_EQ(screen->editor()->getContent(), typed());
             // Ends the marathon and closes its dialogs so that neither reaches into the next row.
             marathons->add(WritingMarathonStopped{});
             drive();
             host->dismissAllDialogs();
             drive();
         }},
        {"marathon survival",
         [this](const Open &o) {
             startMarathon(WritingMarathonMode::survival);
             // Typed after the start, so these keys are unsaved when the marathon empties the
             // page, whatever the start itself wrote.
             QTest::keyClicks(field(), QStringLiteral(" More."));
             ASSERT_TRUE(writing->document()->hasUnsaved());
             tickWithoutSaving(62);
             drive();
             EXPECT_EQ(screen->editor()->getContent(), QString());
             EXPECT_EQ(storedPage(o.page.id)->content, QString());
             const QList<PageVersion> versions = *awaitTask(pages->getVersionList(o.page.id)).data;
             // Fatal, because first() on an empty list is invalid.
             ASSERT_FALSE(versions.isEmpty());
             // The newest text has to head the list: "Start. Keys. More.", including the keys
             // typed during the marathon.
             EXPECT_EQ(versions.first().content, typed() + QStringLiteral(" More.")) << "the emptied text is a version";
             host->dismissAllDialogs();
             drive();
         }},
        {"sign out",
         [this](const Open &o) {
             // Signing out puts the sign-in screen in the writing screen's place.
             window.reset();
             // Lets the write set off by closing the window finish before the store is read.
             drive();
             EXPECT_EQ(storedPage(o.page.id)->content, typed());
             // Builds a new screen, so the text checked below comes from the store and not from
             // the old editor.
             open();
             writing->add(PageFetched{.pageId = o.page.id});
             drive();
             EXPECT_EQ(screen->editor()->getContent(), typed());
         }},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.name);
        const Open o = openAndType(QString::fromUtf8(action.name).left(12));
        // An ASSERT that fails inside an action leaves only its lambda, so this also stops the
        // loop after a fatal failure in an earlier row.
        ASSERT_FALSE(HasFatalFailure());
        action.act(o);
        // Writes whatever the action left waiting, so no edit is carried into the next row.
        flush();
    }
}

} // namespace
