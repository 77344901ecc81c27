// From process start to the first painted window: Velumark's start-up (every
// registration, the holders, the start state, the window on its first route) against a
// bare Qt Widgets window, in one run. Target: at most 1.5 times the bare window. And
// from process start to a painted writing screen with a 1 MB page open, against a bare
// QTextEdit showing the same text. Target: at most 1.3 times it.
//
// The bare side is a program of its own (velumark_bare_qt) that links Qt Widgets only,
// as a user's bare window would; a child of this program would load all of Velumark's
// libraries and run their static initialisers first. The Velumark side starts this
// program again as a child ("--child=app", "--child=writing"). Each is timed from the
// start of its process to the line it prints once its window has painted; the two
// sides take turns, start by start, so a busy machine slows them alike, and the
// figures are medians. The app child starts signed out (the login route) with the
// credential store and preferences in memory, so the machine's keyring and settings
// play no part: on a data folder an earlier start left (the usual start, the one the
// ratio is taken on) and on a fresh one (the first start also creates the database).

#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/state/async.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/writing/pages/writing_screen.h"
#include "core/platform/platform_services.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_connectivity.h"
#include <QFile>
#include <QTextEdit>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString self;
std::vector<double> bareTimes;
std::vector<double> appTimes;
std::vector<double> firstStartTimes;

QElapsedTimer sinceMain;
// With VELUMARK_STARTUP_TRACE set, the app child prints where its time goes.
void trace(const char *what)
{
    if (qEnvironmentVariableIsSet("VELUMARK_STARTUP_TRACE"))
        std::fprintf(stderr, "%7.1f ms  %s\n", double(sinceMain.nsecsElapsed()) / 1e6, what);
}

// Tells the parent the frame is painted once this turn of the event loop ends, then ends
// the process at once (what follows the frame is not measured).
void reportPaintedAndExit(const char *what)
{
    trace(what);
    QTimer::singleShot(0, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    });
}

// Prints "painted" once `window` has painted, then ends the process at once (what
// follows the first frame is not measured).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window) : window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            reportPaintedAndExit("first paint");
        }
        return false;
    }

private:
    QWidget *window_;
    bool seen_ = false;
};

std::unique_ptr<DesktopApp> desktop;
std::unique_ptr<FirstPaint> watch;

QCoro::Task<void> startApp(QString dataPath)
{
    trace("event loop");
    BootstrapEnvironment environment;
    environment.dataPath = dataPath;
    environment.credentials = std::make_shared<FakeCredentialStore>();
    environment.preferences = std::make_shared<FakePreferencesStore>();
    environment.apiBaseUrl = QStringLiteral("http://127.0.0.1:1");
    environment.fileDialogs = std::make_shared<FakeFileDialogs>();
    co_await Bootstrap::init(environment);
    trace("start-up done");
    registerScreens();
    trace("screens registered");
    desktop = std::make_unique<DesktopApp>();
    trace("root built");
    watch = std::make_unique<FirstPaint>(desktop->window());
    co_await desktop->start();
    trace("window shown");
}

int appChild(int argc, char **argv, const QString &dataPath)
{
    sinceMain.start();
    QApplication app(argc, argv);
    trace("application object");
    PlatformLayers::install(PlatformLayers::system());
    QTimer::singleShot(0, &app, [dataPath] { launch(startApp(dataPath), QStringLiteral("start-up failed")); });
    return app.exec();
}

// --- Start-up to a usable writing screen with a 1 MB page open ---------------------
// Against a bare QTextEdit window loading the same text. Target: at most 1.3 times it.

std::vector<double> bareTextTimes;
std::vector<double> writingTimes;

const QString writingUser = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");

// About 1 MB of prose in paragraphs.
QString megabytePage()
{
    const QString paragraph = QStringLiteral(
        "The rain had started in the evening and never stopped. She pushed the window open a crack and "
        "listened to the bicycle bells below and the hum of a distant tram. **The tea had gone cold.** #draft \n\n");
    return paragraph.repeated(int(1024 * 1024 / paragraph.size()) + 1);
}

// Prints "painted" once the editor's text has painted (not the placeholder before it).
class EditorPaint : public QObject {
public:
    EditorPaint() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || seen_)
            return false;
        auto *viewport = qobject_cast<QWidget *>(watched);
        if (!viewport || !qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()))
            return false;
        auto *field = qobject_cast<QTextEdit *>(viewport->parentWidget());
        if (!field || field->document()->characterCount() < 1000)
            return false;
        seen_ = true;
        reportPaintedAndExit("editor painted");
        return false;
    }

private:
    bool seen_ = false;
};

std::unique_ptr<EditorPaint> editorWatch;

QCoro::Task<void> startWriting(QString dataPath)
{
    // Signed in and offline: the stored profile opens the writing route without a service.
    auto connectivity = std::make_shared<FakeConnectivity>();
    connectivity->setConnected(false);
    PlatformServices::setConnectivity(connectivity);
    BootstrapEnvironment environment;
    environment.dataPath = dataPath;
    environment.credentials = std::make_shared<FakeCredentialStore>();
    environment.preferences = std::make_shared<FakePreferencesStore>();
    environment.apiBaseUrl = QStringLiteral("http://127.0.0.1:1");
    environment.fileDialogs = std::make_shared<FakeFileDialogs>();
    Profile profile;
    profile.user.id = writingUser;
    profile.user.username = QStringLiteral("ada");
    profile.accessToken = QStringLiteral("token");
    profile.locale = QStringLiteral("en_US");
    PreferencesDataSource source(environment.preferences, environment.credentials);
    ProfileReposityImpl profiles(source);
    co_await profiles.saveProfile(profile);
    co_await Bootstrap::init(environment);
    trace("start-up done");
    registerScreens();
    desktop = std::make_unique<DesktopApp>();
    editorWatch = std::make_unique<EditorPaint>();
    co_await desktop->start();
    trace("window shown");
}

int writingChild(int argc, char **argv, const QString &dataPath)
{
    sinceMain.start();
    QApplication app(argc, argv);
    PlatformLayers::install(PlatformLayers::system());
    QTimer::singleShot(0, &app, [dataPath] { launch(startWriting(dataPath), QStringLiteral("start-up failed")); });
    return app.exec();
}

// A data folder holding the signed-in user's first synchronisation and one 1 MB page,
// and the same text in a file for the bare window.
void prepareWritingFolder(const QString &folder)
{
    const QString text = megabytePage();
    QFile out(folder + QStringLiteral("/page.txt"));
    if (out.open(QIODevice::WriteOnly))
        out.write(text.toUtf8());
    const auto store = ObjectStore::open(folder + QStringLiteral("/data/database"));
    SyncLog finished;
    finished.id = QStringLiteral("log1");
    finished.status = SyncStatus::finished;
    finished.user = User{.id = writingUser};
    Story story;
    story.id = ObjectId::generate();
    story.title = QStringLiteral("Drafts");
    story.author = UserModel::placeholder(writingUser);
    story.syncStatus = SyncItemStatus::synced;
    Page page;
    page.id = ObjectId::generate();
    page.title = QStringLiteral("A long page");
    page.content = text;
    page.author = UserModel::placeholder(writingUser);
    page.story = StoryModel::placeholder(story.id);
    page.syncStatus = SyncItemStatus::synced;
    page.created = DateTime::fromMicrosecondsSinceEpoch(1700000000000000LL, true);
    page.updated = page.created;
    store->writeTxn([&] {
        store->syncLogs().put(finished);
        store->stories().put(story);
        store->pages().put(page);
    });
}

// Starts `program` and answers the milliseconds to its "painted" line (-1: it failed).
double timeProcess(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    while (child.waitForReadyRead(10000)) {
        if (child.readAll().contains("painted")) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            child.waitForFinished(5000);
            return ms;
        }
    }
    child.kill();
    child.waitForFinished(1000);
    return -1;
}

double timeChild(const QStringList &arguments)
{
    return timeProcess(self, arguments);
}

double timeBare(const QStringList &arguments)
{
    return timeProcess(QStringLiteral(VELUMARK_BARE_QT), arguments);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration starts both sides, the bare one first on even iterations and second
// on odd ones; the iteration's time is Velumark's.
void alternate(benchmark::State &state, const std::function<double()> &bare, const std::function<double()> &app,
               std::vector<double> &bareOut, std::vector<double> &appOut)
{
    int i = 0;
    for (auto _ : state) {
        double b = 0;
        double a = 0;
        if (i++ % 2 == 0) {
            b = bare();
            a = app();
        } else {
            a = app();
            b = bare();
        }
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "the Velumark child did not paint" : "the bare program did not paint");
            return;
        }
        bareOut.push_back(b);
        appOut.push_back(a);
        state.SetIterationTime(a / 1000.0);
    }
    state.counters["bare_ms"] = median(bareOut);
    state.counters["velumark_ms"] = median(appOut);
    state.counters["ratio"] = median(appOut) / median(bareOut);
}

std::vector<double> firstStartBareTimes;

void BM_FirstWindowPainted(benchmark::State &state)
{
    QTemporaryDir used;
    if (timeChild({QStringLiteral("--child=app"), used.path()}) < 0) { // the folder an earlier start left
        state.SkipWithError("the child did not paint");
        return;
    }
    alternate(
        state, [] { return timeBare({QStringLiteral("window")}); },
        [&used] { return timeChild({QStringLiteral("--child=app"), used.path()}); }, bareTimes, appTimes);
}

void BM_FirstWindowPaintedOnAFreshFolder(benchmark::State &state)
{
    alternate(
        state, [] { return timeBare({QStringLiteral("window")}); },
        [] {
            QTemporaryDir fresh;
            return timeChild({QStringLiteral("--child=app"), fresh.path()});
        },
        firstStartBareTimes, firstStartTimes);
}

void BM_WritingScreenWithMegabytePage(benchmark::State &state)
{
    QTemporaryDir folder;
    prepareWritingFolder(folder.path());
    const QStringList bare{QStringLiteral("text"), folder.path() + QStringLiteral("/page.txt")};
    const QStringList writing{QStringLiteral("--child=writing"), folder.path() + QStringLiteral("/data")};
    if (timeChild(writing) < 0) {
        state.SkipWithError("the writing screen did not paint its page");
        return;
    }
    alternate(
        state, [&bare] { return timeBare(bare); }, [&writing] { return timeChild(writing); }, bareTextTimes,
        writingTimes);
}

BENCHMARK(BM_WritingScreenWithMegabytePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstWindowPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_FirstWindowPaintedOnAFreshFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::string(argv[1]) == "--child=app")
        return appChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "--child=writing")
        return writingChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    self = QString::fromLocal8Bit(argv[0]);
    {
        // QProcess needs an application object; the children make their own.
        QCoreApplication app(argc, argv);
        self = QCoreApplication::applicationFilePath();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    const double bare = median(bareTimes);
    const double velumark = median(appTimes);
    if (bare > 0 && velumark > 0)
        std::printf("first window painted, median of %zu turns: bare Qt Widgets program %.1f ms, Velumark %.1f ms, "
                    "ratio %.2f (target <= 1.50)\n",
                    appTimes.size(), bare, velumark, velumark / bare);
    const double firstBare = median(firstStartBareTimes);
    const double first = median(firstStartTimes);
    if (firstBare > 0 && first > 0)
        std::printf("  first start on a fresh folder: bare %.1f ms, Velumark %.1f ms, ratio %.2f\n", firstBare, first,
                    first / firstBare);
    const double bareText = median(bareTextTimes);
    const double writing = median(writingTimes);
    if (bareText > 0 && writing > 0)
        std::printf("1 MB page painted, median of %zu turns: bare QTextEdit program %.1f ms, writing screen %.1f ms, "
                    "ratio %.2f (target <= 1.30)\n",
                    writingTimes.size(), bareText, writing, writing / bareText);
    return 0;
}
