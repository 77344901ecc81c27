// The page tree with a notebook of 50 stories and 5,000 pages: building the view,
// fetching it again into a shown view, an expander click, and relabelling the open
// page's row on each keystroke (target: under 1 ms per keystroke).
//
// The holders are the real ones; their use cases answer from memory, so what is
// measured is the tree (holders, model, view and paint), not the store.

#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"
#include "app/widgets/overlay/motion.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_delay.h"

#include "qt_bench_main.h"

#include <QApplication>
#include <QHash>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Raising this or the counts below lengthens ids once an index passes 999, because idOf() pads its
// numbers but does not cut them.
constexpr int storyCount = 50;
// Per story: 88 top-level pages and 4 groups of 2 child pages: 100 pages.
constexpr int topPagesPerStory = 88;
constexpr int groupsPerStory = 4;
// A story's top-level list holds 4 groups and 88 pages, 92 entries; the 8 children are kept apart
// under their groups, which makes up the 100.
constexpr int childrenPerGroup = 2;

// Ids have one letter for the kind and then zero-padded numbers of 3, 3 and 2 digits, so idOf('c',
// 2, 1, 1) gives "c00200101". The letter keeps a story, group and page with the same numbers
// apart. Widths hold for a and b up to 999 and c up to 99.
QString idOf(char kind, int a, int b = 0, int c = 0)
{
    return QStringLiteral("%1%2%3%4").arg(QChar::fromLatin1(kind)).arg(a, 3, 10, QLatin1Char('0')).arg(b, 3, 10, QLatin1Char('0')).arg(c, 2, 10, QLatin1Char('0'));
}

// The notebook in memory, as the listing use cases give it.
struct Library {
    QList<Story> stories;
    // Holds the groups as well as the plain pages of a story, groups first.
    QHash<QString, QList<Page>> topLevel; // by story id
    // Only groups have an entry; looking up any other id with value() gives an empty list.
    QHash<QString, QList<Page>> children; // by parent id
    // Overwritten for each plain page, so it ends as the last page of the last story: story 49,
    // page 87, "p04908700".
    QString lastPageId;

    Library()
    {
        for (int s = 0; s < storyCount; ++s) {
            Story story;
            story.id = idOf('s', s);
            story.title = QStringLiteral("Story %1").arg(s);
            story.order = s;
            story.emojiIcon = QStringLiteral("📕");
            story.syncStatus = SyncItemStatus::synced;
            QList<Page> top;
            for (int g = 0; g < groupsPerStory; ++g) {
                Page group;
                group.id = idOf('g', s, g);
                group.title = QStringLiteral("Part %1").arg(g);
                group.type = PageType::group;
                // The size before the append is the next free position, so groups take 0 to 3 and
                // the plain pages carry on from 4 to 91.
                group.order = int(top.size());
                group.syncStatus = SyncItemStatus::synced;
                top.append(group);
                QList<Page> kids;
                for (int c = 0; c < childrenPerGroup; ++c) {
                    Page child;
                    child.id = idOf('c', s, g, c);
                    child.title = QStringLiteral("Chapter %1").arg(c);
                    child.order = c;
                    child.syncStatus = SyncItemStatus::synced;
                    kids.append(child);
                }
                children.insert(group.id, kids);
            }
            for (int p = 0; p < topPagesPerStory; ++p) {
                Page page;
                page.id = idOf('p', s, p);
                page.title = QStringLiteral("Page %1 of story %2").arg(p).arg(s);
                page.order = int(top.size());
                // Pages 9, 19 and so on up to 79 are on demand, 8 in each story, so the view meets
                // both states. The last page, 87, is synced.
                page.syncStatus = p % 10 == 9 ? SyncItemStatus::onDemand : SyncItemStatus::synced;
                top.append(page);
                lastPageId = page.id;
            }
            topLevel.insert(story.id, top);
            stories.append(story);
        }
    }
};

// Built on the first call and shared by all rigs. The reference stays valid until the program
// ends, which is why the use cases may capture it by reference.
const Library &library()
{
    static const Library l;
    return l;
}

template <class T, class P, class F>
class MemoryUseCase final : public UseCase<T, P> {
public:
    explicit MemoryUseCase(F answer) : answer_(std::move(answer)) {}
    // The body never awaits anything, so the answer is ready without a turn of the event loop. The
    // parameters come by value and therefore live in the coroutine's own frame.
    QCoro::Task<DataResponse<T>> call(P params) override { co_return answer_(params); }

private:
    F answer_;
};

// T and P are named by the caller while F is deduced from the lambda. Returning the base type
// hides the lambda's type from the holders' constructors.
template <class T, class P, class F>
std::shared_ptr<UseCase<T, P>> memory(F answer)
{
    return std::make_shared<MemoryUseCase<T, P, F>>(std::move(answer));
}

// The two holders and a shown tree view of the notebook.
struct Rig {
    // The same object is installed in PlatformServices and kept here, so that settle() and the
    // benchmarks can move its time by hand.
    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    std::unique_ptr<PageTreeBloc> pageTree;
    std::unique_ptr<WritingBloc> writing;
    std::unique_ptr<QWidget> window;
    // Owned by the window, its parent widget; it must not be deleted or used after the window is
    // reset.
    PageTreeView *view = nullptr;

    Rig()
    {
        // Installed before the holders are built, so that no real timer is waited for while
        // measuring.
        PlatformServices::setDelay(delay);
        Motion::scale = 0;
        const Library &l = library();
        auto byStory = memory<QList<Page>, PageListParams>(
            [&l](const PageListParams &p) { return DataResponse<QList<Page>>::ok(l.topLevel.value(p.storyId)); });
        auto byParent = memory<QList<Page>, PageListParams>(
            [&l](const PageListParams &p) { return DataResponse<QList<Page>>::ok(l.children.value(p.parentId)); });
        auto stories = memory<QList<Story>, StoryListParams>(
            [&l](const StoryListParams &) { return DataResponse<QList<Story>>::ok(l.stories); });
        // Succeeds without carrying an item, for the use cases whose result the measured paths do
        // not need.
        auto none = memory<WritingItem, WritingItemParams>(
            [](const WritingItemParams &) { return DataResponse<WritingItem>::ok(); });
        auto ok = memory<bool, WritingItemParams>([](const WritingItemParams &) { return DataResponse<bool>::ok(true); });
        auto notebooks = memory<QList<Notebook>, QString>([](const QString &) { return DataResponse<QList<Notebook>>::ok({}); });
        auto exported = memory<bool, ExportParams>([](const ExportParams &) { return DataResponse<bool>::ok(true); });
        pageTree = std::make_unique<PageTreeBloc>(byParent, stories, byStory, none, ok, none, ok, notebooks, exported,
                                                  exported, exported);

        auto recent = memory<Page, WritingItemParams>([](const WritingItemParams &) { return DataResponse<Page>::ok(); });
        auto pageList = memory<QList<Page>, QString>([](const QString &) { return DataResponse<QList<Page>>::ok({}); });
        // Answers with a failure, unlike its neighbours: no page content comes from this use case.
        auto fetch = memory<Page, QString>([](const QString &) { return DataResponse<Page>::fail(); });
        auto versions = memory<QList<PageVersion>, QString>(
            [](const QString &) { return DataResponse<QList<PageVersion>>::ok({}); });
        auto byId = memory<bool, QString>([](const QString &) { return DataResponse<bool>::ok(true); });
        auto restoreList = memory<DataListResult<Page>, PageListParams>(
            [](const PageListParams &) { return DataResponse<DataListResult<Page>>::ok({}); });
        writing = std::make_unique<WritingBloc>(recent, none, ok, pageList, fetch, versions, exported, byId,
                                                restoreList, byId, byId);

        window = std::make_unique<QWidget>();
        window->resize(300, 800);
        // The view gets plain pointers to both holders, so they must outlive it; the destructor
        // relies on the window going first.
        view = new PageTreeView(pageTree.get(), writing.get(), PageTreeEnvironment{}, window.get());
        view->resize(300, 800);
        window->show();
        QCoreApplication::processEvents();
    }

    ~Rig()
    {
        // Deletes the view along with the window while the holders it points to still exist. The
        // delay is put back last, after the holders that may have waits pending on it are gone.
        window.reset();
        writing.reset();
        pageTree.reset();
        PlatformServices::reset();
    }

    // Advances the manual time in steps of 500 ms until no wait is pending, including waits
    // started by earlier ones, and then lets Qt deliver what was posted. A wait that renews itself
    // without end would keep this loop running.
    void settle()
    {
        while (delay->pendingCount() > 0)
            delay->advance(500ms);
        QCoreApplication::processEvents();
    }

    // Returns only when the tree has settled, so a timed call covers the reading, the emission and
    // the view's update.
    void fetch(const QString &selected)
    {
        PageTreeFetched event;
        event.id = selected;
        pageTree->add(event);
        settle();
    }
};

// The tree is fetched once, untimed, so each iteration measures only a new view over a holder that
// is already filled. The rig's own view stays in the window beside it.
void BM_BuildView(benchmark::State &state)
{
    Rig rig;
    rig.fetch(QString());
    const QList<TreeNode> nodes = rig.pageTree->state().treeList;
    for (auto _ : state) {
        auto *view = new PageTreeView(rig.pageTree.get(), rig.writing.get(), PageTreeEnvironment{}, rig.window.get());
        view->resize(300, 800);
        view->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->tree()->pageModel()->totalRows());
        state.PauseTiming();
        // Deleted outside the timing, and in each iteration, so that views do not pile up in the
        // window and slow the later ones.
        delete view;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rig.view->tree()->pageModel()->totalRows());
}
BENCHMARK(BM_BuildView)->Unit(benchmark::kMillisecond);

// A refresh: the whole tree read again (from memory) and shown over the same rows.
void BM_FetchIntoShownView(benchmark::State &state)
{
    Rig rig;
    // The first fetch fills the view before the clock starts; each timed one then meets rows that
    // are already shown.
    rig.fetch(library().lastPageId);
    for (auto _ : state)
        rig.fetch(library().lastPageId);
    state.counters["rows"] = double(rig.view->tree()->pageModel()->totalRows());
}
BENCHMARK(BM_FetchIntoShownView)->Unit(benchmark::kMillisecond);

// The user opens and closes a story with 100 rows.
void BM_ToggleStory(benchmark::State &state)
{
    Rig rig;
    rig.fetch(QString());
    // Story 25, in the middle of the list, so there are rows both above and below the ones that
    // appear and vanish.
    const QString story = library().stories.at(storyCount / 2).id;
    for (auto _ : state) {
        // Looked up again in each iteration, because the previous one gave the holder a new tree.
        // The node is copied before the flag is flipped, leaving the shown tree untouched until
        // the event arrives. Iterations alternate between opening and closing, so the time is an
        // average of both.
        const TreeNode *node = rig.view->controller().find(story);
        TreeNode toggled = *node;
        toggled.expanded = !toggled.expanded;
        PageTreeReloaded event;
        event.treeList = rig.view->controller().replace(story, toggled);
        rig.pageTree->add(std::move(event));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ToggleStory)->Unit(benchmark::kMicrosecond);

// One keystroke in the open page's title: the writing holder saves it and emits the
// page; the tree finds the row, relabels it through its holder and repaints.
void BM_RelabelOpenPage(benchmark::State &state)
{
    Rig rig;
    const QString open = library().lastPageId;
    rig.fetch(open);
    // The same page as lastPageId, since groups are listed before plain pages and the last entry
    // is therefore page 87 of story 49.
    Page page = library().topLevel.value(library().stories.last().id).last();
    page.syncStatus = SyncItemStatus::synced;
    rig.writing->add(PageLoaded{.page = page});
    rig.settle();
    // Brings the row into the visible part; a row outside it would be relabelled without being
    // painted.
    rig.view->tree()->scrollTo(rig.view->tree()->pageModel()->indexOf(open));
    QCoreApplication::processEvents();
    // A title typed and erased again, so that it stays as long as titles are.
    const QString typed = QStringLiteral(" and its second draft");
    QString title = page.title;
    qsizetype at = 0;
    for (auto _ : state) {
        // Cycles through 0 to 21 added characters: the first iteration adds one, the 21st the
        // whole text, and the 22nd returns to the bare title. Neighbouring iterations always
        // differ, so no update repeats the title before it.
        at = (at + 1) % (typed.size() + 1);
        title = page.title + typed.left(at);
        PageUpdated edit;
        edit.title = title;
        edit.content = QStringLiteral("text");
        edit.pageId = open;
        rig.writing->add(edit);
        // Moves time past the save delay, so the save belonging to this keystroke runs inside its
        // own iteration instead of being left pending.
        rig.delay->advance(WritingBloc::saveDelay);
        QCoreApplication::processEvents();
    }
    // Looked up after the loop and compared with the last title sent, so a run in which the edits
    // do not reach the tree is reported as an error and not as a fast time.
    const QModelIndex row = rig.view->tree()->pageModel()->indexOf(open);
    if (row.data().toString() != title)
        state.SkipWithError("the row was not relabelled");
}
BENCHMARK(BM_RelabelOpenPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object exists, since Qt picks its platform plugin when that
    // is constructed.
    chooseOffscreenPlatformUnlessSet();
    return runQtBenchmarks<QApplication>(argc, argv);
}
