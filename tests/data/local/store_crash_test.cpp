#include "data/datasources/local/object_store.h"
#include "data/local/store_writer_batch.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Starts the writer, lets it commit at least `commits` batches, kills it with SIGKILL and
// gives the highest batch it reported as committed.
qint64 runWriterAndKill(const QString &folder, int commits)
{
#ifdef VELUMARK_STORE_WRITER
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(VELUMARK_STORE_WRITER), {folder});
    EXPECT_TRUE(writer.waitForStarted(10000)) << writer.errorString().toStdString();
    qint64 last = -1;
    int seen = 0;
    QByteArray pending;
    QElapsedTimer timer;
    timer.start();
    while (seen < commits && timer.elapsed() < 30000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(100);
        pending += writer.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("committed ")) {
                last = line.mid(10).toLongLong();
                ++seen;
            }
        }
    }
    EXPECT_EQ(writer.state(), QProcess::Running) << "the writer stopped by itself";
    writer.kill(); // SIGKILL: no destructor, no checkpoint, possibly in the middle of a transaction
    writer.waitForFinished(10000);
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    EXPECT_GE(seen, commits);
    return last;
#else
    Q_UNUSED(folder);
    Q_UNUSED(commits);
    ADD_FAILURE() << "built without the store writer program (tests/tests_store.cmake)";
    return -1;
#endif
}

TEST(ObjectStoreCrash, AKilledWriterLeavesAnIntactStoreWithEveryCommittedBatch)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("database"));
    qint64 reported = -1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        reported = std::max(reported, runWriterAndKill(folder, 15 + 10 * round));
        ASSERT_GE(reported, 0);

        // Opening runs the integrity check.
        auto store = ObjectStore::open(folder);
        const qint64 batches = store->syncLogs().count();
        EXPECT_GT(batches, reported) << "a batch reported as committed is missing";
        // Whole batches only: a batch cut short by the kill left nothing behind.
        EXPECT_EQ(store->pages().count(), batches * StoreWriterBatch::pagesPerBatch + 1);
        // The page journal was replayed at open: the typed page holds every key committed.
        EXPECT_EQ(store->pages().getById(StoreWriterBatch::typedPageId)->content, StoreWriterBatch::typed(batches - 1));
        for (qint64 batch = 0; batch < batches; ++batch) {
            EXPECT_TRUE(store->syncLogs().getById(StoreWriterBatch::log(batch).id).has_value()) << batch;
            const QList<Page> pages = store->pages().findAll(
                QStringLiteral(R"(WHERE "id" IN (SELECT value FROM json_each(?1)) ORDER BY "order")"),
                {[&] {
                    QList<QString> ids;
                    for (const Page &p : StoreWriterBatch::pages(batch))
                        ids.append(p.id);
                    return ids;
                }()});
            ASSERT_EQ(pages.size(), StoreWriterBatch::pagesPerBatch) << batch;
            for (int i = 0; i < pages.size(); ++i)
                EXPECT_EQ(pages[i].content, StoreWriterBatch::content(batch, i)) << batch << ":" << i;
            const bool rewrittenByNext = batch + 1 < batches;
            EXPECT_EQ(pages[0].title, rewrittenByNext ? QStringLiteral("rewritten") : QStringLiteral("written"))
                << batch;
        }
    }
}

} // namespace
