// The search dialog opened from the writing screen's search button, over the real
// writing, page-tree and search holders on a temporary store: a picked hit opens its
// page in the tree and the editor; a hit whose page went away since says so.
#include "app/features/writing/writing_fixture.h"

#include "app/features/search/widgets/search_dialog.h"
#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "domain/usecases/writing/search_page_usecase.h"

#include <QListView>

using namespace writingtree;

namespace {

class SearchFromWritingScreen : public WritingScreenFixture {
protected:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        injector.registerSingleton(std::make_shared<SearchPageUseCase>(pageReposity));
        injector.registerSingleton(
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity));
        UiFactories::searchDialog.set([]() -> QWidget * { return new SearchDialog; });

        tree = buildTree();
        // The page the screen opens with: the most recently updated one, in another story.
        putPage(tree.defaultStory.id, {.title = QStringLiteral("Today"),
                                       .content = QStringLiteral("Written this morning."),
                                       .updated = now()});
        found = putPage(tree.otherStory.id, {.title = QStringLiteral("Harbour"),
                                             .content = QStringLiteral("The old lighthouse at the end of the pier."),
                                             .order = 2});
    }
    void TearDown() override
    {
        UiFactories::searchDialog.clear();
        WritingScreenFixture::TearDown();
    }

    // Opens the dialog with the screen's button and types the keyword; the hits follow.
    SearchDialog *searchFor(const QString &keyword)
    {
        auto *button = window->findChild<QWidget *>(QStringLiteral("searchButton"));
        if (!button || !button->isVisible()) {
            ADD_FAILURE() << "no search button";
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        drive();
        QWidget *top = host->topDialog();
        auto *dialog = qobject_cast<SearchDialog *>(top);
        if (!dialog && top)
            dialog = top->findChild<SearchDialog *>();
        if (!dialog) {
            ADD_FAILURE() << "no search dialog";
            return nullptr;
        }
        EXPECT_TRUE(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), keyword);
        drive();
        return dialog;
    }

    static QStringList hitTitles(SearchDialog *dialog)
    {
        QStringList titles;
        const QAbstractItemModel *model = dialog->results()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, 0).data().toString();
        return titles;
    }

    static void clickHit(SearchDialog *dialog, int row)
    {
        QListView *list = dialog->results();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    PageTree *sideTree() const
    {
        auto *view = window->findChild<PageTreeView *>();
        return view ? view->tree() : nullptr;
    }

    Tree tree;
    Page found;
};

} // namespace

TEST_F(SearchFromWritingScreen, APickedHitOpensItsPageInTheTreeAndTheEditor)
{
    open();
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    ASSERT_EQ(screen->editor()->getContent(), QStringLiteral("Written this morning."));
    ASSERT_NE(sideTree(), nullptr);

    SearchDialog *dialog = searchFor(QStringLiteral("lighthouse"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(hitTitles(dialog), QStringList{found.title});
    clickHit(dialog, 0);
    drive();

    EXPECT_EQ(host->dialogCount(), 0) << "the dialog closes";
    EXPECT_EQ(writing->state().currentPage.id, found.id);
    EXPECT_EQ(title()->text(), found.title);
    EXPECT_EQ(screen->editor()->getContent(), found.content);
    EXPECT_EQ(bloc->state().selectedPageId, found.id);
    EXPECT_EQ(bloc->state().notebook.id, tree.notebook.id) << "the tree shows the page's notebook";
    PageTree *shown = sideTree();
    EXPECT_EQ(shown->pageModel()->selectedKey(), found.id);
    const QModelIndex story = shown->pageModel()->indexOf(tree.otherStory.id);
    ASSERT_TRUE(story.isValid());
    EXPECT_TRUE(shown->isExpanded(story)) << "its story is opened";
    EXPECT_FALSE(shown->rowRect(found.id).isEmpty()) << "the page's row is on screen";
}

// Between the search and the pick the page went to the recycle bin, or away for good:
// the pick says so, opens nothing and shows the hits as they are now.
TEST_F(SearchFromWritingScreen, AHitWhosePageWentAwaySaysSoAndOpensNothing)
{
    // The message as an English-speaking author reads it.
    const QString savedLocale = Intl::defaultLocale();
    awaitTask(VeluLocalizations::load(Locale::fromName(QStringLiteral("en"))));
    for (const bool toTheBin : {true, false}) {
        SCOPED_TRACE(toTheBin ? "in the recycle bin" : "deleted for good");
        const Page gone = putPage(tree.story.id, {.title = QStringLiteral("Lighthouse keeper"),
                                                  .content = QStringLiteral("Notes on the lighthouse.")});
        open();
        const Page before = writing->state().currentPage;
        const QString textBefore = writing->document()->text();
        const PageTreeState treeBefore = bloc->state();
        SearchDialog *dialog = searchFor(QStringLiteral("lighthouse"));
        ASSERT_NE(dialog, nullptr);
        const QStringList titles = hitTitles(dialog);
        const int row = int(titles.indexOf(gone.title));
        ASSERT_GE(row, 0);
        ASSERT_EQ(titles.size(), 2);

        ASSERT_TRUE(awaitTask(pages->delete_(gone.id, toTheBin)).success);
        toasts.clear();
        clickHit(dialog, row);
        drive();

        EXPECT_EQ(toast(), QStringLiteral("Item not exist"));
        EXPECT_EQ(host->dialogCount(), 1) << "the dialog stays for another pick";
        EXPECT_EQ(hitTitles(dialog), QStringList{found.title}) << "the hits are searched again";
        EXPECT_EQ(writing->state().currentPage.id, before.id);
        EXPECT_EQ(screen->editor()->getContent(), textBefore);
        EXPECT_EQ(bloc->state(), treeBefore);

        // The hit that is still there opens as ever.
        clickHit(dialog, 0);
        drive();
        EXPECT_EQ(host->dialogCount(), 0);
        EXPECT_EQ(writing->state().currentPage.id, found.id);
        window.reset();
        drive();
    }
    Intl::setDefaultLocale(savedLocale);
}
