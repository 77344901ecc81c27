// The page repository over a real store: saving a 1 MB page with a version, one
// coalesced save of a small edit on a 1 MiB page (the page's whole record rewritten, as
// saves were before the page journal, beside the journal), the bulk update of 10,000 pages, a search over 10,000 pages of 2 KB and the page list of a story
// of 2,000 pages. The "transactions" counter is the write transactions one call commits.
#include "qt_bench_main.h"
#include "core/platform/platform_services.h"
#include "core/utils/object_id.h"
#include "data/core/sqlite_database.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/datasources/remote/http_client.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/page_reposity_impl.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_file_dialogs.h"
#include "support/async.h"
#include "support/commit_counter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString author = QStringLiteral("a00000000000000000000001");

// The clock moves only when a benchmark says so; a minute per save makes every save
// take a version, the costly case.
std::shared_ptr<FakeClock> benchClock()
{
    static const std::shared_ptr<FakeClock> clock = [] {
        auto c = std::make_shared<FakeClock>();
        PlatformServices::setClock(c);
        return c;
    }();
    return clock;
}

QString storyId(int n)
{
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

QString text2k(int i)
{
    return (QStringLiteral("Page %1: Lorem ipsum dolor sit amet, 写作很顺利 ").arg(i).repeated(60)).left(2048);
}

struct Bench {
    Bench()
    {
        benchClock();
        store = ObjectStore::open(dir.path());
        source = std::make_unique<ObjectStoreDataSource>(store);
        auto client = std::make_shared<PageClient>(std::make_shared<HttpClient>(), QStringLiteral("http://127.0.0.1:9"));
        pages = std::make_unique<PageReposityImpl>(*source, client, std::make_shared<FakeFileDialogs>());
    }
    ~Bench()
    {
        pages.reset();
        source.reset();
        store.reset();
    }

    // count pages of 2 KB, spread over `stories` stories, one in a hundred holding "needle";
    // numbered from `first`.
    QList<Page> fill(int count, int stories, int first = 0)
    {
        QList<Page> list;
        list.reserve(count);
        for (int i = first; i < first + count; ++i) {
            Page page;
            page.id = ObjectId::generate();
            page.title = QStringLiteral("Page %1").arg(i);
            page.content = text2k(i);
            if (i % 100 == 0)
                page.content.replace(2000, 6, QStringLiteral("needle"));
            page.order = i / stories;
            page.author = UserModel::placeholder(author);
            page.story = StoryModel::placeholder(storyId(i % stories));
            page.syncStatus = SyncItemStatus::synced;
            list.append(page);
        }
        awaitTask(pages->createMany(list));
        return list;
    }

    QTemporaryDir dir;
    std::shared_ptr<ObjectStore> store;
    std::unique_ptr<ObjectStoreDataSource> source;
    std::unique_ptr<PageReposityImpl> pages;
};

void BM_SavePageOf1MBWithVersion(benchmark::State &state)
{
    Bench bench;
    Page page;
    page.story = StoryModel::placeholder(storyId(0));
    page.author = UserModel::placeholder(author);
    page = *awaitTask(bench.pages->create(page)).data;
    const QString megabyte = QStringLiteral("0123456789abcdef").repeated(64 * 1024);
    int saves = 0;
    int transactions = 0;
    for (auto _ : state) {
        benchClock()->advanceMs(60000);
        page.content = megabyte;
        page.content[saves % megabyte.size()] = QLatin1Char('#');
        CommitCounter counter(*bench.store);
        const DataResponse<bool> saved = awaitTask(bench.pages->update(page));
        transactions = counter.commits();
        benchmark::DoNotOptimize(saved);
        ++saves;
    }
    state.counters["transactions"] = transactions;
    state.counters["versions"] = double(bench.store->pageVersions().count(
        QStringLiteral(R"(WHERE "pageId" = ?1)"), {page.id}));
    state.SetBytesProcessed(int64_t(state.iterations()) * megabyte.size() * 2);
}

// The save as it was before the page journal, in the same store: the record read, changed
// and written back whole, and the newest version looked up, in one write transaction.
void saveWholeRecord(ObjectStore &store, const Page &page)
{
    store.writeTxn([&] {
        std::optional<Page> stored = store.pages().getById(page.id);
        stored->content = page.content;
        stored->status = page.status;
        stored->title = page.title.trimmed();
        stored->updated = DateTime::now();
        if (stored->syncStatus != SyncItemStatus::created)
            stored->syncStatus = page.syncStatus;
        store.pages().put(*stored);
        SqliteStatement newest = store.database().prepare(
            QStringLiteral(R"(SELECT COUNT(*), MAX("created") FROM "PageVersion" WHERE "pageId" = ?1)"));
        newest.bind(1, stored->id);
        newest.step();
    });
}

// One coalesced save of the writing screen on a 1 MiB page (UTF-8; 734,000 characters of
// English and Chinese): a key typed in the middle since the last save, no version due.
// range(0) 0: the whole record rewritten; 1: the page journal (PageReposityImpl::update).
// The journal's bound (256 records) is not reached within the iterations; its fold costs
// one whole-record write, once per 256 saves at most.
void BM_CoalescedSaveOf1MiBPage(benchmark::State &state)
{
    const bool journal = state.range(0) == 1;
    Bench bench;
    const QString unit = QStringLiteral("The harbour at dawn, 港口的早晨. "); // 40 bytes of UTF-8
    Page page;
    page.title = QStringLiteral("Chapter 1");
    page.content = unit.repeated(1024 * 1024 / 40);
    page.story = StoryModel::placeholder(storyId(0));
    page.author = UserModel::placeholder(author);
    page.syncStatus = SyncItemStatus::synced;
    page = *awaitTask(bench.pages->create(page)).data;
    // A version was just taken: none falls due while the benchmark types.
    benchClock()->advanceMs(1);
    awaitTask(bench.pages->update(page, 3'600'000));
    qsizetype at = page.content.size() / 2;
    int transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchClock()->advanceMs(150);
        page.content.insert(at++, QLatin1Char('k'));
        page.syncStatus = SyncItemStatus::updated;
        state.ResumeTiming();
        CommitCounter counter(*bench.store);
        if (journal)
            benchmark::DoNotOptimize(awaitTask(bench.pages->update(page, 3'600'000)));
        else
            saveWholeRecord(*bench.store, page);
        transactions = counter.commits();
    }
    state.counters["transactions"] = transactions;
    state.counters["journal_records"] = bench.store->pageJournal().records(page.id);
    state.counters["characters"] = double(page.content.size());
}

void BM_UpdateManyOf10000Pages(benchmark::State &state)
{
    Bench bench;
    QList<Page> list = bench.fill(10000, 5);
    int round = 0;
    int transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchClock()->advanceMs(60000);
        ++round;
        for (Page &page : list) {
            page.content = text2k(round);
            page.syncStatus = SyncItemStatus::synced;
        }
        state.ResumeTiming();
        CommitCounter counter(*bench.store);
        awaitTask(bench.pages->updateMany(list));
        transactions = counter.commits();
    }
    state.counters["transactions"] = transactions;
    state.SetItemsProcessed(int64_t(state.iterations()) * list.size());
}

// range(0) pages of 2 KB; range(1) 1: one page in a hundred holds the keyword, 0: none.
void BM_SearchPages(benchmark::State &state)
{
    const int count = int(state.range(0));
    Bench bench;
    // In slices, so that the list being stored never holds 100,000 pages at once.
    for (int done = 0; done < count; done += 10000)
        bench.fill(std::min(10000, count - done), 5, done);
    PageListParams params;
    params.userId = author;
    params.keyword = state.range(1) ? QStringLiteral("needle") : QStringLiteral("absent");
    params.limit = 100;
    int total = 0;
    for (auto _ : state) {
        const DataResponse<DataListResult<Page>> found = awaitTask(bench.pages->search(params));
        total = found.data->total;
        benchmark::DoNotOptimize(found);
    }
    state.counters["total"] = total;
    state.SetBytesProcessed(int64_t(state.iterations()) * count * 2048);
}

// The raw scans beside it: the same test of title and content over every page, with
// SQLite's instr (which compares at every character) and with the connection's contains.
void BM_ScanPagesWith(benchmark::State &state, const char *test)
{
    const int count = int(state.range(0));
    Bench bench;
    for (int done = 0; done < count; done += 10000)
        bench.fill(std::min(10000, count - done), 5, done);
    const QString sql = QStringLiteral(R"(SELECT count(*) FROM "Page" WHERE %1)").arg(QLatin1String(test));
    qint64 found = 0;
    for (auto _ : state) {
        SqliteStatement statement = bench.store->database().prepare(sql);
        statement.bind(1, QStringLiteral("absent"));
        statement.step();
        found = statement.columnInt64(0);
    }
    state.counters["total"] = double(found);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * 2048);
}
void BM_ScanPagesInstr(benchmark::State &state)
{
    BM_ScanPagesWith(state, R"(instr("title", ?1) > 0 OR instr("content", ?1) > 0)");
}
void BM_ScanPagesContains(benchmark::State &state)
{
    BM_ScanPagesWith(state, R"(contains("title", ?1) OR contains("content", ?1))");
}

void BM_ListStoryOf2000Pages(benchmark::State &state)
{
    Bench bench;
    bench.fill(10000, 5);
    PageListParams params;
    params.storyId = storyId(3);
    qsizetype listed = 0;
    for (auto _ : state) {
        const DataResponse<QList<Page>> list = awaitTask(bench.pages->getListByStory(params));
        listed = list.data->size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["pages"] = double(listed);
}

} // namespace

BENCHMARK(BM_SavePageOf1MBWithVersion)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_CoalescedSaveOf1MiBPage)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateManyOf10000Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchPages)
    ->ArgNames({"pages", "match"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    // Long enough that the first search of a freshly written store (its pages not yet
    // mapped in, about 0.7 s at 100,000 pages) does not stand for the steady figure.
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPagesInstr)->ArgName("pages")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPagesContains)->ArgName("pages")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListStoryOf2000Pages)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
