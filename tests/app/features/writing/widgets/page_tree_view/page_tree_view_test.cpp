/*
 * Drives the page tree view with clicks, hovers, menu choices and confirmed dialogs, then compares
 * what the tree shows with the tree bloc, the writing bloc and the store. Stored data comes first,
 * because a fetch shows what is in the store at that moment; openTree() then loads it for a page
 * or a notebook. Events given to a bloc wait until drive() or a helper runs them, and some tests
 * use that gap to look at a state in between. Selection lives in the tree bloc and the open page
 * in the writing bloc, so tests that open a page often check both.
 */
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/writing/writing_fixture.h"

#include "app/features/writing/widgets/page_tree_view/notebook_list_item.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_shimmer.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "support/ui/plain_text_checks.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QSignalSpy>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace writingtree;

using PageTreeViewTest = PageTreeViewFixture;

// The event is queued by add() and the fetch finishes only in drive(), so the placeholder can be
// seen between the two.
TEST_F(PageTreeViewTest, ShowsThePlaceholderWhileFetchingThenTheTree)
{
    const Tree t = buildTree();
    PageTreeFetched event;
    event.notebookId = t.notebook.id;
    event.author = alice;
    bloc->add(event);
    EXPECT_FALSE(view->isShowingTree());
    EXPECT_TRUE(view->shimmer()->isVisible());
    drive();
    EXPECT_TRUE(view->isShowingTree());
    // rowCount() without a parent counts the top level only, here the two stories. totalRows()
    // counts nested rows too, which leaves eight below them.
    EXPECT_EQ(tree()->pageModel()->rowCount(), 2);
    EXPECT_EQ(tree()->pageModel()->totalRows(), 10);
}

TEST_F(PageTreeViewTest, TapsOpenPagesToggleStoriesAndLeaveGroupsToTheirExpander)
{
    const Tree t = buildTree();
    // The extra child gives the page something to expand. It has to be stored before openTree(),
    // or the fetched tree would not hold it.
    const Page child = putPage(t.story.id, {.title = QStringLiteral("Under notes"), .parent = t.page.id});
    openTree(QString(), t.notebook.id);

    // A story toggles open and closed; the selection stays.
    clickRow(t.story.id);
    EXPECT_TRUE(tree::find(bloc->state().treeList, t.story.id)->expanded);
    EXPECT_TRUE(rowExpanded(t.story.id));
    EXPECT_TRUE(bloc->state().selectedPageId.isEmpty());

    // A top-level page with a child page opens, is selected and expanded.
    clickRow(t.page.id);
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);
    EXPECT_TRUE(rowExpanded(t.page.id));
    EXPECT_TRUE(tree()->rowRect(child.id).isValid());
    EXPECT_EQ(writing->state().status, WritingStatus::loaded);
    EXPECT_EQ(writing->state().currentPage.id, t.page.id);
    // The selection is read through the model as well, since the bloc could be right while the row
    // is not marked as selected.
    EXPECT_TRUE(tree()->pageModel()->indexOf(t.page.id).data(PageTreeModel::SelectedRole).toBool());

    // A group's row does nothing; its expander opens and closes it.
    const PageTreeState before = bloc->state();
    clickRow(t.group.id);
    // Comparing the whole state, not just the selection, also catches an expansion or a reload
    // caused by the tap.
    EXPECT_TRUE(bloc->state() == before);
    EXPECT_FALSE(rowExpanded(t.group.id));
    clickExpander(t.group.id);
    EXPECT_TRUE(rowExpanded(t.group.id));
    EXPECT_TRUE(tree::find(bloc->state().treeList, t.group.id)->expanded);
    clickExpander(t.group.id);
    EXPECT_FALSE(tree::find(bloc->state().treeList, t.group.id)->expanded);
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);

    // During a marathon a page tap shows the toast and sends nothing.
    clickExpander(t.group.id);
    marathon = true;
    // The copy is taken with the group open again, so child1 has a row to tap and the only thing
    // left to change the state is that tap.
    const PageTreeState opened = bloc->state();
    clickRow(t.child1.id);
    EXPECT_EQ(toast(), VeluLocalizations().marathonInProgress());
    EXPECT_TRUE(bloc->state() == opened);
    EXPECT_EQ(writing->state().currentPage.id, t.page.id);
}

// A rename on each keystroke must reach the row as a data change in place. Rebuilding the model
// would also show the right title, but the author would lose the scroll position while typing.
TEST_F(PageTreeViewTest, RelabellingWhileTypingKeepsScrollAndNeverResets)
{
    const Notebook notebook = putNotebook();
    QString typed;
    // Four stories of thirty pages make 120 page rows, enough to need scrolling. The page to be
    // typed in is "Page 2.15", in the middle of the third story, so there are rows above and below
    // it.
    for (int s = 0; s < 4; ++s) {
        const Story story = putStory(notebook.id, {.title = QStringLiteral("Story %1").arg(s), .order = s});
        for (int p = 0; p < 30; ++p) {
            const Page page = putPage(story.id, {.title = QStringLiteral("Page %1.%2").arg(s).arg(p), .order = p});
            if (s == 2 && p == 15)
                typed = page.id;
        }
    }
    openTree(typed, notebook.id);
    // A copy: each click replaces the state's list.
    const QList<TreeNode> stories = bloc->state().treeList;
    // A click toggles a story, so those the state already has as expanded are skipped; clicking
    // them would close them.
    for (const TreeNode &story : stories)
        if (!story.expanded)
            clickRow(story.key);
    tree()->scrollTo(tree()->pageModel()->indexOf(typed), QAbstractItemView::PositionAtCenter);
    clickRow(typed);
    ASSERT_EQ(writing->state().currentPage.id, typed);
    const int scroll = tree()->verticalScrollBar()->value();
    // The position must be above zero, or the comparison at the end would also hold for a view
    // that had jumped to the top.
    ASSERT_GT(scroll, 0);

    // The spies start after the tree is opened and expanded, so they count only what typing
    // causes.
    QSignalSpy resets(tree()->pageModel(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserts(tree()->pageModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(tree()->pageModel(), &QAbstractItemModel::rowsRemoved);
    QString title = QStringLiteral("Page 2.15");
    // Six edits, one for each character, take the title from "Page 2.15 " to "Page 2.15 draft".
    // Driving after each one makes the tree follow every step instead of only the last title.
    for (const QChar c : QStringLiteral(" draft")) {
        title += c;
        PageUpdated edit;
        edit.title = title;
        edit.content = QStringLiteral("text");
        edit.pageId = typed;
        writing->add(edit);
        drive();
        EXPECT_EQ(tree()->pageModel()->indexOf(typed).data().toString(), title);
    }
    // A model reset makes a view drop its expanded rows and selection, so even one reset during
    // typing would be felt.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count() + removes.count(), 0);
    EXPECT_EQ(tree()->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(bloc->state().selectedPageId, typed);
    EXPECT_EQ(storedPage(typed)->title, title);
}

TEST_F(PageTreeViewTest, ExpandingFromStateSendsNoReload)
{
    const Tree t = buildTree();
    std::vector<PageTreeState> states;
    // The subscription comes before openTree() so that both states of the fetch are recorded, the
    // first included.
    bloc->subscribe(bloc.get(), [&](const PageTreeState &, const PageTreeState &next) { states.push_back(next); });
    // Only the page is named, with no notebook. The path to open is story, then group, then
    // child2, so two levels must expand.
    openTree(t.child2.id, QString());

    // The view opened the path to the selected page by itself...
    EXPECT_TRUE(rowExpanded(t.story.id));
    EXPECT_TRUE(rowExpanded(t.group.id));
    // ...and the holder heard nothing of it: a fetch's two states, no reload.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states.back().updated);
    // The row is expanded in the view while the bloc's flag is still false: the opened path
    // belongs to the view and is not written back.
    EXPECT_FALSE(tree::find(bloc->state().treeList, t.story.id)->expanded);
}

TEST_F(PageTreeViewTest, AFailedOrThrownDownloadClosesTheLoadingOverlay)
{
    const Tree t = buildTree();
    // A page known by its title only: its content is still on the server, which is what gives the
    // row its download button.
    const Page remote = putPage(t.story.id, {.title = QStringLiteral("Remote"), .content = QString(), .order = 5,
                                             .syncStatus = SyncItemStatus::onDemand});
    openTree(remote.id, QString());
    // The tree has one download button, shown for the hovered row, so the pointer must be on the
    // row before the button can be clicked.
    hover(remote.id);
    ASSERT_EQ(tree()->hoveredKey(), remote.id);
    HoverIconButton *download = tree()->downloadButton();
    ASSERT_TRUE(download->isVisible());

    // The failure after the exception shows that a throw leaves nothing behind that would block
    // the next download or keep the overlay up.
    for (auto outcome : {ScriptedFetchPage::Outcome::fail, ScriptedFetchPage::Outcome::throw_,
                         ScriptedFetchPage::Outcome::fail}) {
        fetchPage->outcome = outcome;
        // The count is taken afresh in each round, so the check below means exactly one more
        // request per click.
        const int calls = fetchPage->calls;
        hover(remote.id);
        ASSERT_TRUE(download->isVisible());
        download->click();
        drive();
        EXPECT_EQ(fetchPage->calls, calls + 1);
        EXPECT_FALSE(host->isLoadingShown());
        EXPECT_TRUE(writing->state().isPageLoadFail());
    }

    // Offline the button says so and starts nothing.
    online = false;
    const int calls = fetchPage->calls;
    hover(remote.id);
    download->click();
    drive();
    EXPECT_EQ(fetchPage->calls, calls);
    EXPECT_FALSE(host->isLoadingShown());
    EXPECT_EQ(toast(), VeluLocalizations().deviceOffline());

    // A download that arrives fetches the tree again; its build closes the overlay and
    // the row loses its button.
    online = true;
    // Starting from the stored page keeps its id and title; only the content and the sync status
    // change, as a download would change them.
    Page arrived = *storedPage(remote.id);
    arrived.content = QStringLiteral("from the server");
    arrived.syncStatus = SyncItemStatus::synced;
    fetchPage->page = arrived;
    fetchPage->outcome = ScriptedFetchPage::Outcome::succeed;
    // The scripted use case only returns the page. Without this write the tree fetched afterwards
    // would find the old record and still show the row as not downloaded.
    store().writeTxn([&] { store().pages().put(arrived); }); // what the real use case stores
    hover(remote.id);
    download->click();
    drive();
    EXPECT_FALSE(host->isLoadingShown());
    EXPECT_EQ(bloc->state().selectedPageId, remote.id);
    EXPECT_FALSE(tree::find(bloc->state().treeList, remote.id)->data.onDemand);
    hover(remote.id);
    // Makes sure the row really is hovered; otherwise the hidden button below would prove nothing.
    EXPECT_EQ(tree()->hoveredKey(), remote.id);
    EXPECT_FALSE(tree()->downloadButton()->isVisible());
}

// The download's overlay is its own: a rebuild of the tree for another reason while the
// page is still on its way leaves it up; the build the download brings ends it.
TEST_F(PageTreeViewTest, OnlyTheDownloadsOwnTreeBuildClosesItsOverlay)
{
    const Tree t = buildTree();
    const Page remote = putPage(t.story.id, {.title = QStringLiteral("Remote"), .content = QString(), .order = 5,
                                             .syncStatus = SyncItemStatus::onDemand});
    openTree(remote.id, QString());
    online = true;
    Page arrived = *storedPage(remote.id);
    arrived.content = QStringLiteral("from the server");
    arrived.syncStatus = SyncItemStatus::synced;
    fetchPage->page = arrived;
    fetchPage->outcome = ScriptedFetchPage::Outcome::succeed;
    // Stored before the click, so the tree build that follows the download finds the page as
    // synced.
    store().writeTxn([&] { store().pages().put(arrived); });
    hover(remote.id);
    tree()->downloadButton()->click();
    // Runs only what is ready now. drive() would also sit out the pause before the page is shown,
    // and the overlay would already be gone.
    QCoreApplication::processEvents();
    ASSERT_TRUE(host->isLoadingShown());

    // The page has arrived and waits its pause before it is shown: the tree is rebuilt
    // meanwhile, as a rename of a row rebuilds it.
    const int fetches = fetchPage->calls;
    std::vector<PageTreeStatus> built;
    bloc->subscribe(bloc.get(), [&](const PageTreeState &, const PageTreeState &next) { built.push_back(next.status); });
    PageTreeReloaded rebuilt;
    // The state's own list is sent back, so the tree is built again with the row still marked as
    // not downloaded.
    rebuilt.treeList = bloc->state().treeList;
    bloc->add(rebuilt);
    QCoreApplication::processEvents();
    // Exactly one loaded state proves that the other build took place; without it an overlay still
    // showing would say nothing.
    ASSERT_EQ(built, std::vector<PageTreeStatus>{PageTreeStatus::loaded});
    EXPECT_TRUE(host->isLoadingShown());

    drive();
    // Still the same count: the overlay was ended by the download already under way, not by a
    // second one.
    EXPECT_EQ(fetchPage->calls, fetches);
    EXPECT_FALSE(host->isLoadingShown());
    EXPECT_FALSE(tree::find(bloc->state().treeList, remote.id)->data.onDemand);
}

// The open page is child2 while the deletion is aimed at its group, so the editor turns to deleted
// only if it hears of the child too, not just of the group.
TEST_F(PageTreeViewTest, DeletingAGroupTellsTheEditorOfEachBinnedChild)
{
    const Tree t = buildTree();
    openTree(t.child2.id, QString());
    clickRow(t.child2.id);
    ASSERT_EQ(writing->state().currentPage.id, t.child2.id);

    // The menu entry only asks; nothing is deleted until confirmDialog() accepts.
    chooseMenu(t.group.id, VeluLocalizations().delete_());
    confirmDialog();

    EXPECT_EQ(writing->state().status, WritingStatus::deleted);
    EXPECT_FALSE(tree::find(bloc->state().treeList, t.group.id));
    // An invalid rectangle means the tree has no row for the page any more.
    EXPECT_FALSE(tree()->rowRect(t.child2.id).isValid());
    EXPECT_EQ(toast(), VeluLocalizations().deleteSuccess());
    expectSoftDeleted(storedPage(t.child2.id));
    // The selection stays on the deleted page: no row is highlighted.
    EXPECT_EQ(bloc->state().selectedPageId, t.child2.id);
}

// The open page deleted from its own row (a plain page, a group's child): the editor
// hears of it and shows it deleted, so its next keystroke cannot save it back to life.
TEST_F(PageTreeViewTest, DeletingTheOpenPagesOwnRowTellsTheEditor)
{
    const Tree t = buildTree();
    // Both pages are deleted from the same stored tree, one after the other. Each round opens the
    // tree again, so the second starts from a loaded page and not from the deleted state.
    for (const Page &page : {t.page, t.child1}) {
        SCOPED_TRACE(page.title.toStdString());
        openTree(page.id, QString());
        clickRow(page.id);
        ASSERT_EQ(writing->state().currentPage.id, page.id);
        ASSERT_EQ(writing->state().status, WritingStatus::loaded);
        chooseMenu(page.id, VeluLocalizations().delete_());
        // Keys typed a moment before the confirmation go to the bin with the page.
        const QString typed = QStringLiteral("typed just before deleting ") + page.title;
        // The text goes straight into the open document's controller; the event after it carries
        // only the title and the page id.
        writing->document()->controller()->setText(typed);
        writing->add(PageUpdated{.title = page.title, .pageId = page.id});
        // The text must still be unsaved here. Had it been written already, the content check
        // below would pass without the deletion saving anything.
        ASSERT_TRUE(writing->document()->hasUnsaved());
        confirmDialog();

        EXPECT_EQ(writing->state().status, WritingStatus::deleted);
        EXPECT_FALSE(tree::find(bloc->state().treeList, page.id));
        expectSoftDeleted(storedPage(page.id));
        // A soft-deleted page keeps its record, so the last words can still be read from it.
        EXPECT_EQ(storedPage(page.id)->content, typed);
        EXPECT_EQ(toast(), VeluLocalizations().deleteSuccess());
    }
}

TEST_F(PageTreeViewTest, RowMenusOfferWhatEachKindAllows)
{
    const Tree t = buildTree();
    const Page remote = putPage(t.story.id, {.title = QStringLiteral("Remote"), .order = 5,
                                             .syncStatus = SyncItemStatus::onDemand});
    openTree(QString(), t.notebook.id);
    const VeluLocalizations l;
    // The "-" stands for a separator between groups of entries.
    const QStringList page = {l.addItem(l.childPage()), l.export_(), l.delete_(), "-", l.syncToCloud(), l.syncToLocal()};
    EXPECT_EQ(menuLabels(view->menuItems(t.page.id)), page);
    // mid(1) drops the first entry: a child page gets the same menu as a top-level page, except
    // that it cannot take children of its own.
    EXPECT_EQ(menuLabels(view->menuItems(t.child1.id)), page.mid(1));
    // A page that is not downloaded gets no menu at all.
    EXPECT_TRUE(view->menuItems(remote.id).isEmpty());
    EXPECT_EQ(menuLabels(view->menuItems(t.group.id)), QStringList({l.addItem(l.childPage()), l.edit(), l.delete_()}));
    EXPECT_EQ(menuLabels(view->menuItems(t.story.id)),
              QStringList({l.addItem(l.page()), l.addItem(l.group()), "-", l.edit(), l.export_(), l.delete_()}));

    // Offline the sync entries only say so.
    online = false;
    chooseMenu(t.page.id, l.syncToLocal());
    // The offline answer comes before any dialog is opened, so there is nothing for the author to
    // dismiss.
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(toast(), l.deviceOffline());
}

TEST_F(PageTreeViewTest, AddingAChildPageOpensAndSelectsIt)
{
    const Tree t = buildTree();
    openTree(QString(), t.notebook.id);
    chooseMenu(t.group.id, VeluLocalizations().addItem(VeluLocalizations().childPage()));
    // The pointer leads into the bloc's current list, so it is looked up after the page was added;
    // a new state would replace that list.
    const TreeNode *group = tree::find(bloc->state().treeList, t.group.id);
    ASSERT_EQ(group->children.size(), 3);
    const TreeNode &added = group->children.last();
    EXPECT_TRUE(added.data.isChildPage);
    EXPECT_EQ(added.data.parentId, t.group.id);
    EXPECT_EQ(bloc->state().selectedPageId, added.key);
    EXPECT_TRUE(rowExpanded(t.group.id));
    // The new page must be open in the editor too. A selected row alone would leave the author
    // typing into the former page.
    EXPECT_EQ(writing->state().currentPage.id, added.key);
    EXPECT_EQ(toast(), VeluLocalizations().addSuccess());
}

TEST_F(PageTreeViewTest, StoryRowsAddPagesFromTheirHoverButton)
{
    const Tree t = buildTree();
    openTree(QString(), t.notebook.id);
    EXPECT_FALSE(tree()->storyAddButton()->isVisible());
    // The add button belongs to the hovered story, so the pointer decides which story gets the
    // page. Moving on to a page row hides it again, as checked at the end.
    hover(t.otherStory.id);
    ASSERT_TRUE(tree()->storyAddButton()->isVisible());
    tree()->storyAddButton()->click();
    drive();

    const TreeNode *story = tree::find(bloc->state().treeList, t.otherStory.id);
    ASSERT_EQ(story->children.size(), 3);
    EXPECT_TRUE(story->expanded);
    EXPECT_EQ(bloc->state().selectedPageId, story->children.last().key);
    EXPECT_EQ(writing->state().currentPage.id, story->children.last().key);

    hover(t.otherPage.id);
    EXPECT_FALSE(tree()->storyAddButton()->isVisible());
}

TEST_F(PageTreeViewTest, HeaderOfTheDefaultNotebookOffersOnlyItsTwoActions)
{
    buildTree();
    // With neither a page nor a notebook named, the tree falls back to the default notebook.
    openTree(QString(), QString());
    NotebookListItem *header = view->notebookHeader();
    const VeluLocalizations l;
    EXPECT_EQ(header->shownTitle(), l.defaultNotebook());
    defaultNotebookName = QStringLiteral("Drafts");
    // The new name shows with no event or drive() in between: the header asks for it whenever the
    // title is read.
    EXPECT_EQ(header->shownTitle(), "Drafts");
    EXPECT_EQ(menuLabels(header->menuItems()), QStringList({l.addItem(l.story()), l.export_()}));
}

// A notebook title is the author's text: the header and its tooltip show it as typed,
// markup and all.
TEST_F(PageTreeViewTest, TheHeaderShowsTheNotebookTitleAsPlainTextAndSoDoesItsTooltip)
{
    // Read as rich text, the tags would vanish and the N would turn bold; as plain text every
    // character stays visible.
    const QString title = QStringLiteral("<b>N</b> & <i>co</i>");
    const Notebook notebook = putNotebook({.title = title});
    const Story story = putStory(notebook.id, {.title = QStringLiteral("First")});
    const Page page = putPage(story.id, {.title = QStringLiteral("Notes")});
    openTree(page.id, QString());
    clickRow(page.id);
    NotebookListItem *header = view->notebookHeader();
    ASSERT_EQ(header->shownTitle(), title);
    auto *label = header->findChild<QLabel *>(QStringLiteral("notebookTitle"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), title);  // wide enough: not cut
    // text() gives back the string as set even when the label renders it as markup, so what is
    // drawn has to be checked separately.
    expectDrawnLiterally(label, title);

    QLabel *tip = shownToolTip(label);
    ASSERT_NE(tip, nullptr);
    expectDrawnLiterally(tip, title);
    // Qt shows tooltips through one application-wide window, so this one is hidden before the next
    // test runs.
    QToolTip::hideText();
}

TEST_F(PageTreeViewTest, DeletingTheShownNotebookSwitchesToTheDefaultOneAndEmptiesTheEditor)
{
    const Tree t = buildTree();
    openTree(t.page.id, QString());
    clickRow(t.page.id);
    NotebookListItem *header = view->notebookHeader();
    EXPECT_EQ(header->shownTitle(), "Novels");
    const VeluLocalizations l;
    EXPECT_EQ(menuLabels(header->menuItems()), QStringList({l.addItem(l.story()), l.edit(), l.export_(), l.delete_()}));

    // The menu items carry their own actions, so the entry is found by its label and run directly,
    // without opening a menu.
    for (const auto &item : header->menuItems())
        if (item.label == l.delete_())
            item.onPressed();
    confirmDialog();

    EXPECT_FALSE(storedNotebook(t.notebook.id));
    // An empty notebook id is how the state names the default notebook. Its tree is one story,
    // "Loose", with its page in brackets.
    EXPECT_TRUE(bloc->state().notebook.id.isEmpty());
    EXPECT_EQ(labels(bloc->state().treeList), "Loose[Loose page]");
    EXPECT_EQ(header->shownTitle(), l.defaultNotebook());
    // The editor ends up empty, not on a deleted page as when a page or group is deleted from its
    // row.
    EXPECT_EQ(writing->state().status, WritingStatus::empty);
    EXPECT_EQ(toast(), l.deleteSuccess());
}

TEST_F(PageTreeViewTest, HeaderRefreshWithNothingSelectedShowsTheSignedInUsersDefaultNotebook)
{
    buildTree();
    openTree(QString(), QString());
    // An event built with no values carries an empty tree, so the story found below can only come
    // from the refresh.
    bloc->add(PageTreeReloaded()); // nothing selected
    view->notebookHeader()->refreshButton()->click();
    drive();
    EXPECT_EQ(labels(bloc->state().treeList), "Loose[Loose page]");
}

// An export from the tree takes the open page as the author last typed it: the keys still
// waiting to be written are stored first, whether the page goes out alone, in its story
// or in its notebook.
TEST_F(PageTreeViewTest, ExportingFromTheTreeWritesTheOpenPagesWaitingKeysFirst)
{
    const Tree t = buildTree();
    openTree(t.page.id, QString());
    clickRow(t.page.id);
    ASSERT_EQ(writing->state().currentPage.id, t.page.id);

    const VeluLocalizations l;
    // Running the action only starts the export, so this helper drives it to its end; the file
    // must exist when it returns.
    const auto exportNotebook = [&] {
        for (const auto &item : view->notebookHeader()->menuItems())
            if (item.label == l.export_())
                item.onPressed();
        drive();
    };
    const struct {
        const char *name;
        std::function<void()> export_;
        QString file;
        // The path inside the archive depends on what is exported: a story puts its page at the
        // root as "Notes.md", a notebook puts it under the story's title as "First/Notes.md".
        QString entry;  // the open page inside the archive; empty: the file is the page
    } cases[] = {
        {"the page", [&] { chooseMenu(t.page.id, l.export_()); }, QStringLiteral("notes.md"), QString()},
        {"its story", [&] { chooseMenu(t.story.id, l.export_()); }, QStringLiteral("first.zip"),
         QStringLiteral("Notes.md")},
        {"its notebook", exportNotebook, QStringLiteral("novels.zip"), QStringLiteral("First/Notes.md")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case types a different text, so one that exported the words of the case before it
        // would fail.
        const QString typed = QStringLiteral("typed a moment ago, before exporting ") + QString::fromLatin1(c.name);
        writing->document()->controller()->setText(typed);
        writing->add(PageUpdated{.title = t.page.title, .pageId = t.page.id, .snapshotInterval = 60000});
        ASSERT_TRUE(writing->document()->hasUnsaved());

        QTemporaryDir folder;
        // The answer for the file dialog has to be ready before the export asks for a path. The
        // folder is new in each round and removed at its end.
        dialogs->answer = folder.filePath(c.file);
        c.export_();
        QByteArray exported;
        if (c.entry.isEmpty()) {
            QFile file(folder.filePath(c.file));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            exported = file.readAll();
        } else {
            QuaZip zip(folder.filePath(c.file));
            ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
            // QuaZipFile reads whichever entry is current in the archive, so the entry is chosen
            // before it is opened.
            ASSERT_TRUE(zip.setCurrentFile(c.entry)) << c.entry.toStdString();
            QuaZipFile entry(&zip);
            ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
            exported = entry.readAll();
        }
        // Compared as standard strings so that a mismatch prints as readable text.
        EXPECT_EQ(QString::fromUtf8(exported).toStdString(), typed.toStdString());
    }
}
