// Writes batches to the store in <folder> until it is killed. Each batch is one write
// transaction: `pagesPerBatch` new pages, a rewrite of one page of the batch before, a key
// typed into one page through the page journal, and a sync log whose lastPulledAt is the
// batch number. Prints "committed <batch>" after each
// commit. Used by the crash test, which kills it with SIGKILL at some point.

#include "data/datasources/local/object_store.h"
#include "data/local/store_writer_batch.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <store folder>\n", argv[0]);
        return 2;
    }
    try {
        auto store = ObjectStore::open(QString::fromLocal8Bit(argv[1]));
        for (qint64 batch = store->syncLogs().count();; ++batch) {
            store->writeTxn([&] {
                for (const Page &page : StoreWriterBatch::pages(batch))
                    store->pages().put(page);
                if (batch > 0)
                    store->pages().put(StoreWriterBatch::rewritten(batch - 1));
                if (batch == 0) {
                    Page typed;
                    typed.id = StoreWriterBatch::typedPageId;
                    store->pages().put(typed);
                }
                store->pageJournal().open(StoreWriterBatch::typedPageId);
                store->pageJournal().save(StoreWriterBatch::typedPageId, StoreWriterBatch::typed(batch),
                                          {QStringLiteral("typed"), DateTime::now()});
                store->syncLogs().put(StoreWriterBatch::log(batch));
            });
            std::printf("committed %lld\n", static_cast<long long>(batch));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store writer: %s\n", e.what());
        return 1;
    }
}
