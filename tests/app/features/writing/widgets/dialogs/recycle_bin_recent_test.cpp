/*
 * Opens the recycle bin and recent pages dialogs as real widgets, clicks through them and compares
 * what they show with pages written to the fixture's store. Two use case wrappers stand between
 * that store and the bloc behind the dialogs, so a test can record the offsets asked for or switch
 * a listing to failure. Most tests run in the same order: put pages, show a dialog, let pending
 * work finish with drive(), then check. Two blocs are handed to each dialog: binWriting, built
 * here around the wrappers, and the fixture's bloc, whose state holds the tree's selection.
 */
#include "app/features/writing/writing_fixture.h"

#include "app/core/di/ui_factories.h"
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"
#include "app/features/writing/widgets/dialogs/recent_open_dialog.h"
#include "app/features/writing/widgets/page_tree_view/tree/page_tree_model.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "core/utils/helper.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

using namespace writingtree;
using namespace std::chrono_literals;

namespace {

// The bin's listing over the real store, noting the first row of every table page
// asked for, or failing when told.
class RecordingRestoreList final : public UseCase<DataListResult<Page>, PageListParams> {
public:
    explicit RecordingRestoreList(std::shared_ptr<PageReposity> pages) : inner_(std::move(pages)) {}

    // Works as a pass-through: it notes the offset, then awaits the real use case and hands its
    // answer back unchanged. The flag is read on each call, so a test can turn failure on between
    // two openings of the bin.
    QCoro::Task<DataResponse<DataListResult<Page>>> call(PageListParams params) override
    {
        // Noted before the failure check, so a failing request is recorded too, and before params
        // is moved into the inner call.
        offsets.append(params.offset);
        // Fails by exception, unlike ScriptedRecentList, which answers with a failed response.
        // Since this is a coroutine, the exception reaches whoever awaits the task and not the
        // place where it was started.
        if (fail)
            throw std::runtime_error("disk I/O error");
        DataResponse<DataListResult<Page>> answer = co_await inner_.call(std::move(params));
        co_return answer;
    }

    QList<int> offsets;
    bool fail = false;

private:
    GetRestorePageListUseCase inner_;
};

// Adds to the page tree fixture a second WritingBloc whose two listings can be scripted. The
// wrappers and the other use cases share the fixture's repositories, so a page restored or cleared
// through a dialog is changed in the same store that the tree reads.
class WritingDialogs : public PageTreeViewFixture {
protected:
    void SetUp() override
    {
        PageTreeViewFixture::SetUp();
        // The base SetUp has to run first because the wrappers take its pageReposity, and both
        // wrappers have to exist before the bloc that receives them.
        restoreList = std::make_shared<RecordingRestoreList>(pageReposity);
        recentList = std::make_shared<ScriptedRecentList>(pageReposity);
        binWriting = std::make_unique<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(pageReposity, storyReposity),
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity), recentList,
            fetchPage, std::make_shared<GetPageVersionListUseCase>(pageReposity),
            std::make_shared<ExportPageUseCase>(pageReposity), std::make_shared<RestorePageUseCase>(pageReposity),
            restoreList, std::make_shared<ClearRestorePageListUseCase>(pageReposity),
            std::make_shared<UploadPageUseCase>(pageReposity));
    }
    void TearDown() override
    {
        // The dialogs' bodies hold the holder: the window and its overlays go first.
        window.reset();
        // Released after the widgets that were given its raw pointer and before the base fixture
        // is taken down, the reverse of SetUp.
        binWriting.reset();
        PageTreeViewFixture::TearDown();
    }

    // The recent list over the real store; fails when told.
    class ScriptedRecentList final : public UseCase<QList<Page>, QString> {
    public:
        explicit ScriptedRecentList(std::shared_ptr<PageReposity> pages) : inner_(std::move(pages)) {}
        QCoro::Task<DataResponse<QList<Page>>> call(QString userId) override
        {
            // Answers with a failed response and does not throw, so the recent pages test covers
            // the other way a listing can fail.
            if (fail)
                co_return DataResponse<QList<Page>>::fail(makeFailure());
            DataResponse<QList<Page>> answer = co_await inner_.call(std::move(userId));
            co_return answer;
        }
        bool fail = false;

    private:
        GetRecentPageListUseCase inner_;
    };

    // `count` deleted pages of the signed-in user in `storyId`, newest deletion first.
    QList<Page> trash(const QString &storyId, int count)
    {
        // Page i is stamped i + 1 minutes ago, so the index in the returned list is also the
        // page's position in the bin. With 25 pages, deleted[10] was updated 11 minutes ago and is
        // the first row of the second table page.
        QList<Page> pages;
        for (int i = 0; i < count; ++i)
            pages << putPage(storyId, {.title = QStringLiteral("Deleted %1").arg(i),
                                       .status = -1,
                                       .syncStatus = SyncItemStatus::deleted,
                                       .updated = minutesAgo(i + 1)});
        return pages;
    }

    // Shows the bin and runs its first load before looking for the body. The result is null when
    // no dialog is on top or it holds no such body, so callers assert on it before use.
    PageRestoreBody *openBin()
    {
        StyledDialog::show(writing_dialogs::pageRestoreDialog(binWriting.get(), bloc.get(), signedInUser));
        drive();
        return host->topDialog() ? host->topDialog()->findChild<PageRestoreBody *>() : nullptr;
    }

    // Reads one column of the table page now shown. A cell without an item gives an empty string,
    // so the list has one entry per row and its size can stand for the row count.
    static QStringList column(PageRestoreBody *bin, int c)
    {
        QStringList texts;
        for (int row = 0; row < bin->table()->rowCount(); ++row)
            texts << (bin->table()->item(row, c) ? bin->table()->item(row, c)->text() : QString());
        return texts;
    }

    // The expected first column, "1" to count. It starts again on each table page, so the third
    // page of a 25 page bin expects 1 to 5 and not 21 to 25.
    static QStringList numbers(int count)
    {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << QString::number(i);
        return out;
    }

    // Asks the tree's model and not the store, so a tree has to be opened first.
    bool inTree(const QString &id) const { return tree()->pageModel()->indexOf(id).isValid(); }

    // The same objects that binWriting holds, kept here so a test can read offsets and set fail
    // while the bloc uses them.
    std::shared_ptr<RecordingRestoreList> restoreList;
    std::shared_ptr<ScriptedRecentList> recentList;
    std::unique_ptr<WritingBloc> binWriting;
};

}  // namespace

// 25 deleted pages: three table pages of 10, 10 and 5 rows, each numbered from 1, with
// the story, the title and both times; the paging controls follow.
TEST_F(WritingDialogs, TheBinPagesItsRowsTenAtATime)
{
    const Tree t = buildTree();
    const QList<Page> deleted = trash(t.story.id, 25);
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->dataSource()->totalCount(), 25);
    EXPECT_TRUE(bin->clearButton()->isEnabled());
    EXPECT_FALSE(bin->isLoading());
    EXPECT_FALSE(bin->loadingIndicator()->isVisible());

    // The range label counts across the whole bin, while the row numbers start again on each page.
    // Its dash is not ASCII, hence the fromUtf8 below.
    const struct {
        int first;
        int rows;
        const char *range;
    } pages[] = {{0, 10, "1–10 / 25"}, {10, 10, "11–20 / 25"}, {20, 5, "21–25 / 25"}};
    for (const auto &page : pages) {
        SCOPED_TRACE(page.first);
        EXPECT_EQ(bin->firstRowIndex(), page.first);
        ASSERT_EQ(bin->table()->rowCount(), page.rows);
        EXPECT_EQ(column(bin, 0), numbers(page.rows));
        EXPECT_EQ(bin->rangeLabel()->text(), QString::fromUtf8(page.range));
        // The first row's offset doubles as the index into the deleted list, because trash()
        // returns the pages in the bin's order.
        const Page &firstDeleted = deleted[page.first];
        EXPECT_EQ(bin->table()->item(0, 1)->text(), t.story.title);
        EXPECT_EQ(bin->table()->item(0, 2)->text(), firstDeleted.title);
        EXPECT_EQ(bin->table()->item(0, 3)->text(), Helper::formatDate(firstDeleted.created));
        EXPECT_EQ(bin->table()->item(0, 4)->text(), Helper::formatDate(firstDeleted.updated));
        ASSERT_NE(bin->restoreButton(0), nullptr);
        EXPECT_EQ(bin->previousButton()->isEnabled(), page.first > 0);
        // For 25 pages the last table page starts at 20, so Next is enabled at 0 and 10 and
        // disabled at 20.
        EXPECT_EQ(bin->nextButton()->isEnabled(), page.first < 20);
        if (page.first < 20) {
            bin->nextButton()->click();
            // Checked between the click and drive(), the moment when the load has started but not
            // finished. After drive() the indicator could no longer be seen.
            EXPECT_TRUE(bin->isLoading()) << "a page shows the loading indicator while it loads";
            EXPECT_TRUE(bin->loadingIndicator()->isVisible());
            drive();
        }
    }
    bin->previousButton()->click();
    drive();
    EXPECT_EQ(bin->firstRowIndex(), 10);
    // One request for opening, two for Next and one for Previous. The second 10 shows that going
    // back loads the rows again.
    EXPECT_EQ(restoreList->offsets, (QList<int>{0, 10, 20, 10}));
}

// Restoring takes the page out of the bin's table, which loads its page again, and puts
// it back into the tree, the selection kept.
TEST_F(WritingDialogs, RestorePutsThePageBackIntoTheTree)
{
    const Tree t = buildTree();
    const QList<Page> deleted = trash(t.story.id, 3);
    openTree(t.page.id, t.notebook.id);
    // Makes sure the later check proves something: the page must be absent from the tree before it
    // is restored.
    ASSERT_FALSE(inTree(deleted[1].id));
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(bin->table()->rowCount(), 3);

    // The argument is a row of the shown table page, counted from 0, so this is deleted[1], the
    // middle of the three.
    bin->restoreButton(1)->click();
    drive();
    EXPECT_EQ(toast(), VeluLocalizations().restoreSuccess());
    EXPECT_EQ(column(bin, 2), (QStringList{deleted[0].title, deleted[2].title}));
    // The rows left are numbered 1 and 2, without a gap where the restored page stood.
    EXPECT_EQ(column(bin, 0), numbers(2));
    EXPECT_EQ(bin->dataSource()->totalCount(), 2);
    EXPECT_TRUE(inTree(deleted[1].id));
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);
    EXPECT_EQ(host->dialogCount(), 1) << "the bin stays open";
}

// The last row of the last table page goes back: the table shows the page before it,
// without asking for rows past the end of the bin.
TEST_F(WritingDialogs, RestoringTheLastRowOfTheLastPageShowsThePageBefore)
{
    const Tree t = buildTree();
    // 21 pages fill two table pages and leave a single row on the third, at offset 20.
    const QList<Page> deleted = trash(t.story.id, 21);
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    bin->nextButton()->click();
    drive();
    bin->nextButton()->click();
    drive();
    ASSERT_EQ(bin->firstRowIndex(), 20);
    ASSERT_EQ(bin->table()->rowCount(), 1);
    // Drops the offsets 0, 10 and 20 from getting here, so what follows is the restore's own
    // loading.
    restoreList->offsets.clear();

    bin->restoreButton(0)->click();
    drive();
    // After the restore 20 pages are left, so offset 20 would lie past the end. Exactly one
    // request, for 10, is expected, not a try at 20 followed by a step back.
    EXPECT_EQ(restoreList->offsets, QList<int>{10});
    EXPECT_EQ(bin->firstRowIndex(), 10);
    EXPECT_EQ(bin->table()->rowCount(), 10);
    EXPECT_EQ(column(bin, 0), numbers(10));
    EXPECT_EQ(bin->rangeLabel()->text(), QStringLiteral("11–20 / 20"));
    EXPECT_FALSE(bin->nextButton()->isEnabled());
}

// Pages that left the bin elsewhere (another device's sync) while a later table page
// was shown: the next load lands on the last page that still has rows.
TEST_F(WritingDialogs, ABinThatShrankElsewhereShowsItsLastPage)
{
    const Tree t = buildTree();
    const QList<Page> deleted = trash(t.story.id, 15);
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    bin->nextButton()->click();
    drive();
    ASSERT_EQ(bin->firstRowIndex(), 10);
    // Restores ten of the 15 pages directly in the store, so the open bin is not told and still
    // stands at offset 10. Five pages are left, which fit on the first table page.
    for (int i = 5; i < 15; ++i)
        awaitTask(pages->restore(deleted[i].id));
    bin->refresh();
    drive();
    // Offset 10 no longer has rows with a total of 5, so the refresh has to land on 0 with the
    // table still visible, not on an empty page.
    EXPECT_EQ(bin->firstRowIndex(), 0);
    EXPECT_EQ(column(bin, 2).size(), 5);
    EXPECT_TRUE(bin->table()->isVisible());
}

// Clearing asks first: cancel keeps everything; confirm empties the bin, which then shows
// the placeholder and a disabled clear button.
TEST_F(WritingDialogs, ClearAsksFirstAndAnEmptyBinShowsThePlaceholder)
{
    const Tree t = buildTree();
    trash(t.story.id, 12);
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    // Clearing starts from the second table page, which holds 2 of the 12 rows. That lets the test
    // see that cancel keeps the position and that a confirmed clear returns to offset 0.
    bin->nextButton()->click();
    drive();

    bin->clearButton()->click();
    drive();
    // The confirmation opens on top of the bin, so it is the top dialog now, and cancelling it
    // brings the count back to 1.
    auto *confirm = qobject_cast<ConfirmDialog *>(host->topDialog());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->message(), VeluLocalizations().confirmClear());
    confirm->cancelButton()->click();
    drive();
    EXPECT_EQ(host->dialogCount(), 1);
    EXPECT_EQ(bin->dataSource()->totalCount(), 12);
    EXPECT_EQ(bin->table()->rowCount(), 2);

    bin->clearButton()->click();
    drive();
    confirmDialog();
    EXPECT_EQ(toast(), VeluLocalizations().clearSuccess());
    EXPECT_EQ(bin->dataSource()->totalCount(), 0);
    EXPECT_EQ(bin->firstRowIndex(), 0);
    EXPECT_TRUE(bin->placeholder()->isVisible());
    EXPECT_FALSE(bin->table()->isVisible());
    EXPECT_FALSE(bin->clearButton()->isEnabled());
    EXPECT_FALSE(bin->previousButton()->isEnabled());
    EXPECT_FALSE(bin->nextButton()->isEnabled());
}

// A page without a story shows an empty story cell; a failed listing shows an empty
// bin without a message.
TEST_F(WritingDialogs, StorylessRowsAndAFailedListing)
{
    putPage(QString(), {.title = QStringLiteral("Orphan"), .status = -1, .syncStatus = SyncItemStatus::deleted});
    PageRestoreBody *bin = openBin();
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(bin->table()->rowCount(), 1);
    EXPECT_EQ(bin->table()->item(0, 1)->text(), QString());
    EXPECT_EQ(bin->table()->item(0, 2)->text(), QStringLiteral("Orphan"));
    // The first bin is closed before the listing is made to fail, so the second opening starts
    // with a new body. The old pointer is not used again before it is assigned anew.
    StyledDialog::dismiss();
    drive();

    restoreList->fail = true;
    // Emptied so that the last check speaks for the failed opening alone.
    toasts.clear();
    bin = openBin();
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->dataSource()->totalCount(), 0);
    EXPECT_TRUE(bin->placeholder()->isVisible());
    EXPECT_FALSE(bin->clearButton()->isEnabled());
    EXPECT_TRUE(toasts.isEmpty());
}

// The tree header shows both buttons once the dialogs are provided, and each opens its
// dialog.
TEST_F(WritingDialogs, TheTreeHeaderOpensTheBinAndTheRecentPages)
{
    const Tree t = buildTree();
    openTree(t.page.id, t.notebook.id);
    // Both factories are set before the header is built, as its buttons depend on them. The
    // callables capture the fixture and run on a click, so they may be called only while it lives.
    UiFactories::pageRestoreDialog.set([this]() -> QWidget * {
        return writing_dialogs::pageRestoreDialog(binWriting.get(), bloc.get(), signedInUser);
    });
    UiFactories::recentOpenDialog.set([this]() -> QWidget * {
        return writing_dialogs::recentOpenDialog(binWriting.get(), bloc.get(), signedInUser);
    });
    auto *header = new PageTreeView(bloc.get(), writing.get(), environment());
    // Adding the header to the window's layout gives it a parent, so it is deleted with the window
    // in TearDown.
    window->layout()->addWidget(header);
    header->show();
    QCoreApplication::processEvents();
    const struct {
        const char *button;
        const char *body;
    } cases[] = {{"restorePageButton", "pageRestoreBody"}, {"recentOpenButton", "recentOpenBody"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // Buttons and bodies are looked up by object name, so renaming one in the widgets breaks
        // this test at run time and not when it is compiled.
        auto *button = header->findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        drive();
        ASSERT_EQ(host->dialogCount(), 1);
        EXPECT_NE(host->topDialog()->findChild<QWidget *>(QString::fromLatin1(c.body)), nullptr);
        // Closes the dialog so that the next case again expects a count of exactly 1.
        StyledDialog::dismiss();
        drive();
    }
}

// The recent pages: the shimmer for 300 ms, then the pages newest first with their
// update times; choosing one opens it in the editor, selects it in its notebook's tree
// and closes the dialog.
TEST_F(WritingDialogs, RecentPagesShimmerThenListAndChoosingOpensThePage)
{
    const Tree t = buildTree();
    // Stamped with the current time so that it sorts ahead of the pages from buildTree, and put in
    // another story than the one holding the trashed pages of the other tests.
    const Page recent = putPage(t.otherStory.id, {.title = QStringLiteral("Just edited"), .order = 5,
                                                  .updated = now()});
    openTree(t.page.id, t.notebook.id);
    StyledDialog::show(writing_dialogs::recentOpenDialog(binWriting.get(), bloc.get(), signedInUser));
    // Handles pending events without drive(), which would carry the dialog past its loading state,
    // as the placeholder test below relies on.
    QCoreApplication::processEvents();
    auto *body = host->topDialog()->findChild<RecentOpenBody *>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isLoading());
    EXPECT_TRUE(body->shimmer()->isVisible());
    EXPECT_EQ(body->shimmer()->bars().size(), 10);
    EXPECT_EQ(body->shimmer()->width(), 500);
    // Time moves by hand here: 299 ms must still show the shimmer and 1 ms more must end it, which
    // pins the limit at 300 ms without real waiting.
    delay->advance(299ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(body->isLoading()) << "the shimmer stays for 300 ms";
    delay->advance(1ms);
    QCoreApplication::processEvents();
    ASSERT_FALSE(body->isLoading());
    EXPECT_FALSE(body->shimmer()->isVisible());
    EXPECT_TRUE(body->card()->isVisible());
    const QList<RecentPageRow *> rows = body->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first()->page().id, recent.id);
    EXPECT_EQ(rows.first()->updatedText(), Helper::formatDate(recent.updated));
    EXPECT_EQ(rows.first()->focusPolicy(), Qt::StrongFocus);

    // The choice closes the dialog that holds the rows, so they are not touched afterwards and the
    // checks compare with the stored page's id.
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    drive();
    EXPECT_EQ(host->dialogCount(), 0);
    // One choice has to reach both blocs: the tree's selection is kept in bloc, the page open in
    // the editor in binWriting.
    EXPECT_EQ(bloc->state().selectedPageId, recent.id);
    EXPECT_EQ(binWriting->state().currentPage.id, recent.id);
}

// No pages, or a failed listing: the empty placeholder, without a message.
TEST_F(WritingDialogs, RecentPagesEmptyOrFailedShowThePlaceholder)
{
    // The first pass lists a store into which this test has put no pages, the second gets a failed
    // response. Both have to end in the same view.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        recentList->fail = fail;
        StyledDialog::show(writing_dialogs::recentOpenDialog(binWriting.get(), bloc.get(), signedInUser));
        drive();
        auto *body = host->topDialog()->findChild<RecentOpenBody *>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isLoading());
        EXPECT_TRUE(body->placeholder()->isVisible());
        EXPECT_TRUE(body->rows().isEmpty());
        EXPECT_TRUE(toasts.isEmpty());
        // Closed at the end of each pass, so the next one finds its own body under the top dialog.
        StyledDialog::dismiss();
        drive();
    }
}
