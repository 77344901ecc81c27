// The object store with 10,000 pages of 2 KB: put in one write transaction and in one
// transaction each, read back by id one at a time and in one read transaction, and a
// query over all of them.
#include "data/datasources/local/object_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int pageCount = 10000;

QList<Page> makePages()
{
    // One copy of the phrase is 31 UTF-16 units, so 80 copies give 2480, enough for left() to cut
    // exactly 2048.
    const QString content = QStringLiteral("Lorem ipsum dolor sit amet, 写作 ").repeated(80).left(2048);
    QList<Page> pages;
    pages.reserve(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        Page page;
        // The index in hexadecimal, padded with zeros to 24 digits: page 255 gets 22 zeros and
        // then "ff". Ids are therefore unique and the same on every run.
        page.id = QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'));
        page.title = QStringLiteral("Page %1").arg(i);
        page.content = content;
        // Orders run from 0 to 49 and repeat, so 200 pages share each one and the sorted query has
        // to fall back on its second key.
        page.order = i % 50;
        Story story;
        // A hundred pages in a row share a story: page 250 belongs to story 2.
        story.id = QStringLiteral("%1").arg(i / 100, 24, 16, QLatin1Char('0'));
        page.story = story;
        // Each page is one microsecond later than the one before, so no two tie on "updated".
        page.created = DateTime::fromMicrosecondsSinceEpoch(1714000000000000LL + i);
        page.updated = page.created;
        pages.append(page);
    }
    return pages;
}

const QList<Page> &pages()
{
    static const QList<Page> list = makePages();
    return list;
}

QList<QString> pageIds()
{
    QList<QString> ids;
    for (const Page &page : pages())
        ids.append(page.id);
    return ids;
}

void setItems(benchmark::State &state)
{
    // One iteration handles the whole set, so 5 iterations count as 50,000 items. The cast comes
    // first to keep the product in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * pageCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * pageCount * 2048);
}

void BM_PutPagesInOneTransaction(benchmark::State &state)
{
    for (auto _ : state) {
        // Every iteration opens a store in a new folder, with the clock stopped, so the puts never
        // meet ids left by the previous iteration.
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = ObjectStore::open(dir.path());
        state.ResumeTiming();
        store->writeTxn([&] {
            for (const Page &page : pages())
                store->pages().put(page);
        });
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    setItems(state);
}

void BM_PutPagesOneTransactionEach(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = ObjectStore::open(dir.path());
        state.ResumeTiming();
        for (const Page &page : pages())
            store->writeTxn([&] { store->pages().put(page); });
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    setItems(state);
}

// A store holding the pages, made once for the read benchmarks.
struct FilledStore {
    FilledStore()
    {
        store = ObjectStore::open(dir.path());
        store->writeTxn([&] {
            for (const Page &page : pages())
                store->pages().put(page);
        });
    }
    // Declared before the store because members are destroyed in reverse order: the store pointer
    // is released before the folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<ObjectStore> store;
};

void BM_GetPagesByIdEach(benchmark::State &state)
{
    // Filled before the loop, so the writes stay out of the measured time.
    FilledStore filled;
    const QList<QString> ids = pageIds();
    for (auto _ : state) {
        for (const QString &id : ids)
            benchmark::DoNotOptimize(filled.store->pages().getById(id));
    }
    setItems(state);
}

void BM_GetPagesByIdInOneReadTransaction(benchmark::State &state)
{
    FilledStore filled;
    const QList<QString> ids = pageIds();
    for (auto _ : state) {
        // One transaction encloses all the lookups; the difference from BM_GetPagesByIdEach shows
        // what sharing it saves.
        filled.store->readTxn([&] {
            for (const QString &id : ids)
                benchmark::DoNotOptimize(filled.store->pages().getById(id));
        });
    }
    setItems(state);
}

void BM_FindAllPagesSorted(benchmark::State &state)
{
    FilledStore filled;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            filled.store->pages().findAll(QStringLiteral(R"(WHERE "status" = ?1 ORDER BY "order" ASC, "updated" DESC)"),
                                          {0}));
    setItems(state);
}

} // namespace

BENCHMARK(BM_PutPagesInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PutPagesOneTransactionEach)->Unit(benchmark::kMillisecond)->Iterations(3);
// With no fixed count, the library picks the iterations itself and may call the function several
// times, filling a new store each time.
BENCHMARK(BM_GetPagesByIdEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPagesByIdInOneReadTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllPagesSorted)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
