// The scheduled synchronisation between real clients and the local test service
// (tools/test-server, started per run): one client pushes N new pages in one cycle,
// a fresh client takes them in with its first synchronisation, and a synchronised
// client pulls N pages made elsewhere in one cycle. The time is the cycle's, from
// the tick to the finished log (the engine's two 300 ms pauses included). The counter
// "peak_rss_MB" is the peak resident memory of the process during the measured cycle
// (the kernel's high-water mark, reset just before it, after the memory the set-up
// freed went back to the system), "start_rss_MB" the memory in use when that cycle
// began, and "process_peak_MB" the peak since the program started.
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

BENCHMARK(BM_PushNewPages)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSyncOfAFreshClient)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullCycleOfNewPages)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
