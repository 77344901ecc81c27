// The scheduled synchronisation between real clients and the local test service
// (tools/test-server, started per run): one client pushes N new pages in one cycle,
// a fresh client takes them in with its first synchronisation, and a synchronised
// client pulls N pages made elsewhere in one cycle. The time is the cycle's, from
// the tick to the finished log (the engine's two 300 ms pauses included). The counter
// "peak_rss_MB" is the peak resident memory of the process during the measured cycle
// (the kernel's high-water mark, reset just before it, after the memory the set-up
// freed went back to the system), "start_rss_MB" the memory in use when that cycle
// began, and "process_peak_MB" the peak since the program started.
//
// A client that holds unsent edits of pages another client rewrote in part pulls them,
// each needing a three-way merge: "longest_turn_ms" is the longest turn of its event
// loop from the tick until the merged pages are written (the longest gap between two
// runs of a 1 ms timer, over the iterations), beside "target_ms"; "longest_cycle_turn_ms"
// the same over the whole cycle, the push and its acknowledgement included;
// "merged_pages" the pages whose merge kept both sides (the others kept the author's text
// and the rewrite as a version). The time is the cycle's.
#include "qt_bench_main.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/remote/socket/sync_server_control.h"
#include "e2e/sync_rig.h"
#include "fakes/fake_connectivity.h"
#include "support/async.h"
#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

const QString kAccount = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench password");

double processPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A line of /proc/self/status in megabytes: "VmHWM" the high-water mark of the resident
// memory, "VmRSS" the resident memory now.
double statusMegabytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the high-water mark again from the memory in use now (Linux: "5" to
// clear_refs resets it), after handing back what the allocator keeps free.
void resetHighWater()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The peak of the measured cycles over every iteration, and the memory in use when the
// cycle of that peak began (the clients, their stores, the process itself).
struct PeakMemory {
    double cycle = 0;
    double atStart = 0;
    double startOfThis = 0;
    void start()
    {
        resetHighWater();
        startOfThis = statusMegabytes("VmRSS");
    }
    void stop()
    {
        const double peak = statusMegabytes("VmHWM");
        if (peak > cycle) {
            cycle = peak;
            atStart = startOfThis;
        }
    }
};

// The service, its user and the process-wide settings pointed at it.
struct Service {
    Service()
    {
        PlatformServices::setConnectivity(std::make_shared<FakeConnectivity>());
        BuildConfig::current().apiBaseUrl = server.baseUrl();
        BuildConfig::current().signingKey = server.signingKey();
        const QJsonObject created = TestServerControl(server).createUser(
            QJsonObject{{"username", kAccount}, {"password", kPassword}});
        userId = created.value("user").toObject().value("_id").toString();
    }
    ~Service() { PlatformServices::reset(); }

    std::unique_ptr<SyncRig> client(const QString &name, bool scheduled)
    {
        auto rig = std::make_unique<SyncRig>(name, server.baseUrl());
        if (!rig->signIn(kAccount, kPassword))
            throw std::runtime_error("sign-in failed");
        if (scheduled) {
            if (rig->firstSync(false) != SyncStatus::firstSyncFinished || !rig->startSchedule())
                throw std::runtime_error("first synchronisation failed");
        }
        return rig;
    }

    TestServer server;
    QString userId;
};

QList<Page> newPages(const QString &userId, const QString &storyId, int count)
{
    QList<Page> pages;
    pages.reserve(count);
    const QString text = QStringLiteral("A sentence of a page that is long enough to matter. ").repeated(8);
    for (int i = 0; i < count; ++i) {
        pages.append(Page{.title = QStringLiteral("Page %1").arg(i), .order = i, .author = User{.id = userId},
                          .story = StoryModel::placeholder(storyId), .content = text + QString::number(i)});
    }
    return pages;
}

// Pages made elsewhere: put on the service through its control API.
void seedService(Service &service, const QString &storyId, int count)
{
    QJsonArray pages;
    for (Page page : newPages(service.userId, storyId, count)) {
        page.id = QStringLiteral("%1").arg(quint64(0x5e0000000000ull) + quint64(pages.size()), 24, 16, QLatin1Char('0'));
        pages.append(QJsonDocument::fromJson(PageModel::toJson(page).toJson()).object());
    }
    SyncServerControl(service.server).seed(service.userId, QJsonObject{{"pages", pages}});
}

void finish(benchmark::State &state, int pages, const PeakMemory &peak)
{
    state.counters["pages"] = pages;
    state.counters["peak_rss_MB"] = peak.cycle;
    state.counters["start_rss_MB"] = peak.atStart;
    state.counters["process_peak_MB"] = processPeakMegabytes();
}

void BM_PushNewPages(benchmark::State &state)
{
    const int count = int(state.range(0));
    PeakMemory peak;
    for (auto _ : state) {
        Service service;
        auto a = service.client(QStringLiteral("BenchPush"), true);
        const Story story = a->addStory(QStringLiteral("Ten thousand pages"));
        awaitTask(a->pages().createMany(newPages(service.userId, story.id, count)));
        a->cycle(); // rotation
        peak.start();
        QElapsedTimer timer;
        timer.start();
        const bool finished = a->cycle(600000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak.stop();
        if (!finished || a->countPages(SyncItemStatus::synced) != count) {
            state.SkipWithError("the push cycle did not finish");
            break;
        }
    }
    finish(state, count, peak);
}

void BM_FirstSyncOfAFreshClient(benchmark::State &state)
{
    const int count = int(state.range(0));
    PeakMemory peak;
    for (auto _ : state) {
        Service service;
        seedService(service, QStringLiteral("5e00000000000000000000aa"), count);
        auto fresh = service.client(QStringLiteral("BenchFresh"), false);
        peak.start();
        QElapsedTimer timer;
        timer.start();
        const bool finished = fresh->firstSync(false, 600000) == SyncStatus::firstSyncFinished;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak.stop();
        if (!finished || fresh->countPages(SyncItemStatus::onDemand) != count) {
            state.SkipWithError("the first synchronisation did not finish");
            break;
        }
    }
    finish(state, count, peak);
}

void BM_PullCycleOfNewPages(benchmark::State &state)
{
    const int count = int(state.range(0));
    PeakMemory peak;
    for (auto _ : state) {
        Service service;
        auto b = service.client(QStringLiteral("BenchPull"), true);
        seedService(service, QStringLiteral("5e00000000000000000000bb"), count);
        b->cycle(); // rotation
        peak.start();
        QElapsedTimer timer;
        timer.start();
        const bool finished = b->cycle(600000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak.stop();
        if (!finished || b->countPages(SyncItemStatus::synced) != count) {
            state.SkipWithError("the pull cycle did not finish");
            break;
        }
    }
    finish(state, count, peak);
}

// About `kilobytes` of text in numbered lines.
QString linesOfText(int kilobytes, int page)
{
    QString text;
    text.reserve(kilobytes * 1024 + 128);
    for (int line = 0; text.size() < kilobytes * 1024; ++line)
        text += QStringLiteral("Line %1 of page %2, words an author wrote here and kept.\n").arg(line).arg(page);
    return text;
}

// Every 16th line written anew.
QString rewrittenInPart(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); i += 16)
        lines[i] = QStringLiteral("Line %1 rewritten on the other machine.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// The longest gap between two runs of a 1 ms timer on this thread while it runs: the
// longest turn of the event loop.
class TurnWatch {
public:
    TurnWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double gap = double(clock_.nsecsElapsed()) / 1e6;
            clock_.restart();
            longest_ = std::max(longest_, gap);
            if (onTurn_)
                onTurn_();
        });
    }
    void start(std::function<void()> onTurn = {})
    {
        onTurn_ = std::move(onTurn);
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
    std::function<void()> onTurn_;
};

void BM_LongestTurnOfAMergingPull(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int kilobytes = int(state.range(1));
    double longestPull = 0;
    double longestCycle = 0;
    int mergedPages = 0;
    for (auto _ : state) {
        Service service;
        auto writer = service.client(QStringLiteral("BenchWriter"), true);
        auto reader = service.client(QStringLiteral("BenchReader"), true);
        const Story story = writer->addStory(QStringLiteral("Long pages"));
        QList<Page> pages;
        for (int i = 0; i < count; ++i)
            pages.append(writer->addPage(story.id, QStringLiteral("Page %1").arg(i), linesOfText(kilobytes, i)));
        if (!writer->syncRound() || !reader->syncRound()) {
            state.SkipWithError("the pages did not reach the reader");
            break;
        }
        for (const Page &page : pages) {
            reader->editPage(page.id, page.title,
                             QStringLiteral("An opening typed here.\n") + page.content +
                                 QStringLiteral("\nA close typed here."));
            writer->editPage(page.id, page.title, rewrittenInPart(page.content));
        }
        if (!writer->syncRound() || !reader->cycle()) { // the writer's push; the reader's rotation
            state.SkipWithError("the rewrites did not reach the service");
            break;
        }

        TurnWatch watch;
        const qsizetype from = reader->events().size();
        bool merged = false;
        watch.start([&] {
            if (merged)
                return;
            for (qsizetype i = from; i < reader->events().size(); ++i)
                merged = merged || reader->events()[i] == SyncStatus::readyToPush;
            if (merged)
                longestPull = std::max(longestPull, watch.longest());
        });
        QElapsedTimer timer;
        timer.start();
        const bool finished = reader->cycle(600000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        watch.stop();
        longestCycle = std::max(longestCycle, watch.longest());
        // The author's text stays, merged with the rewrite or, where a merge would cost
        // more than its budget, beside the rewrite kept as a version.
        bool authorsTextKept = true;
        mergedPages = 0;
        for (const Page &page : pages) {
            const std::optional<Page> stored = reader->page(page.id);
            authorsTextKept = authorsTextKept && stored && stored->content.startsWith(QStringLiteral("An opening"));
            if (stored && stored->content.contains(QStringLiteral("rewritten on the other machine")))
                ++mergedPages;
        }
        if (!finished || !merged || !authorsTextKept) {
            state.SkipWithError("the pull lost the author's text or did not finish");
            break;
        }
    }
    state.counters["pages"] = count;
    state.counters["page_KB"] = kilobytes;
    state.counters["merged_pages"] = mergedPages;
    state.counters["longest_turn_ms"] = longestPull;
    state.counters["longest_cycle_turn_ms"] = longestCycle;
    state.counters["target_ms"] = 100;
}

BENCHMARK(BM_PushNewPages)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSyncOfAFreshClient)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullCycleOfNewPages)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestTurnOfAMergingPull)
    ->Args({5, 1024})
    ->Args({50, 100})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
