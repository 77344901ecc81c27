// One keystroke on a 1 MB page full of marks, typed at the end and in the middle of a
// long paragraph, as a bare QTextEdit (no highlighter) costs it and as the editor
// costs it: the editor alone (its mirror of the text, the marks and their drawing),
// and the whole keystroke of the writing screen (the editor, the word count, the
// edit sent to WritingBloc and its coalesced save through the real store). Each
// keystroke is measured to the end of its layout and paint.
//
// After the run, a summary gives each figure beside its target: the editor alone at
// most 1.3 times the bare field, the whole keystroke at most 2 times, and the
// resident memory with the page open under 100 MB.
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/platform/platform_services.h"
#include "support/async.h"
#include "support/real_writing_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// --- the page ----------------------------------------------------------------------

struct PageText {
    QString text;
    int paragraphEnd = 0;    // the end of a long paragraph in the middle of the page
    int paragraphMiddle = 0; // the middle of that paragraph
};

const PageText &page()
{
    static const PageText p = [] {
        const QString sentence = QStringLiteral(
            "The **storm** broke over the #harbour and ~~nobody~~ everyone ran for the boats; "
            "雨下得很大，港口里一片混乱。 ![map](https://img.example/harbour-map.png) Then all was quiet again. ");
        const QString paragraph = sentence.repeated(60); // about 12,000 characters
        PageText out;
        while (out.text.size() < 1024 * 1024) {
            out.text += paragraph;
            out.text += QStringLiteral("\n\n");
        }
        const qsizetype middleParagraph = out.text.indexOf(QStringLiteral("\n\n"), out.text.size() / 2);
        out.paragraphEnd = int(middleParagraph);
        out.paragraphMiddle = int(middleParagraph - paragraph.size() / 2);
        return out;
    }();
    return p;
}

int startOf(int arg)
{
    return arg == 0 ? page().paragraphEnd : page().paragraphMiddle;
}

// --- measuring -----------------------------------------------------------------------

// Best nanoseconds per keystroke of each variant over the repetitions.
std::map<std::string, double> &best()
{
    static std::map<std::string, double> m;
    return m;
}
double &rssMegabytes()
{
    static double v = 0;
    return v;
}

void record(const std::string &name, benchmark::State &state, qint64 nanoseconds)
{
    const double perKey = double(nanoseconds) / double(state.iterations());
    auto &slot = best()[name];
    slot = slot == 0 ? perKey : std::min(slot, perKey);
}

void placeCaret(QTextEdit *edit, int position)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    QCoreApplication::processEvents();
}

// One key: pressed, released, laid out and painted.
void keystroke(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

void show(QWidget *w)
{
    w->resize(760, 700);
    w->show();
    QCoreApplication::processEvents();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// --- the writing screen's part -----------------------------------------------------

// The store with the page, WritingBloc with the page open, and the editor whose change
// reaction is the writing screen's: read the content, count the words, send the edit.
struct WritingScreen {
    QTemporaryDir dir;
    std::unique_ptr<RealWritingStore> store;
    std::unique_ptr<WritingBloc> bloc;
    std::unique_ptr<Rozedizeru> editor;
    Page opened;
    int words = 0;
    int saves = 0;

    WritingScreen()
    {
        store = std::make_unique<RealWritingStore>(dir.path());
        Story story;
        story.title = QStringLiteral("Harbour");
        const DataResponse<Story> storyMade = awaitTask(store->stories->create(story));
        Page p;
        p.title = QStringLiteral("Chapter 1");
        p.content = page().text;
        p.author = User{.id = QStringLiteral("a00000000000000000000001")};
        p.story = Story{.id = storyMade.data->id};
        opened = *awaitTask(store->pages->create(p)).data;

        bloc = store->makeWritingBloc();
        bloc->subscribe(bloc.get(), [this](const WritingState &, const WritingState &next) {
            if (next.status == WritingStatus::pageUpdated)
                ++saves;
        });
        bloc->add(PageLoaded{.page = opened});
        QDeadlineTimer deadline(10000);
        while (bloc->state().status != WritingStatus::loaded && !deadline.hasExpired())
            QCoreApplication::processEvents();

        editor = std::make_unique<Rozedizeru>(false, opened.content, QStringLiteral("system"),
                                              QStringLiteral("medium"), [this] { changed(); });
        show(editor->editor());
    }
    ~WritingScreen()
    {
        awaitTask(bloc->flushPendingSave());
        editor.reset();
        bloc.reset();
        store.reset();
    }

    void changed()
    {
        const QString content = editor->getContent();
        words = editor->wordCount(); // kept edit by edit, not recounted over the page
        bloc->add(PageUpdated{.title = opened.title, .content = content, .pageId = opened.id,
                              .snapshotInterval = 60000});
    }
    QTextEdit *field() const { return editor->editor()->textField(); }
};

// --- benchmarks ----------------------------------------------------------------------

void BM_PageOpenResidentMemory(benchmark::State &state)
{
    for (auto _ : state) {
        WritingScreen screen;
        QCoreApplication::processEvents();
        rssMegabytes() = residentMegabytes();
        state.counters["rss_MB"] = rssMegabytes();
        state.counters["page_chars"] = double(page().text.size());
    }
}

void BM_BareTextEdit(benchmark::State &state)
{
    QTextEdit edit;
    edit.setAcceptRichText(false);
    edit.setPlainText(page().text);
    show(&edit);
    placeCaret(&edit, startOf(int(state.range(0))));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        keystroke(&edit);
    record(std::string("bare/") + (state.range(0) == 0 ? "end" : "middle"), state, timer.nsecsElapsed());
}

void BM_EditorAlone(benchmark::State &state)
{
    Rozedizeru editor(false, page().text, QStringLiteral("system"), QStringLiteral("medium"), [] {});
    show(editor.editor());
    QTextEdit *field = editor.editor()->textField();
    placeCaret(field, startOf(int(state.range(0))));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        keystroke(field);
    record(std::string("editor/") + (state.range(0) == 0 ? "end" : "middle"), state, timer.nsecsElapsed());
}

void BM_WholeKeystroke(benchmark::State &state)
{
    WritingScreen screen;
    placeCaret(screen.field(), startOf(int(state.range(0))));
    screen.saves = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        keystroke(screen.field());
    record(std::string("whole/") + (state.range(0) == 0 ? "end" : "middle"), state, timer.nsecsElapsed());
    state.counters["saves"] = screen.saves;
    state.counters["keys_per_save"] = screen.saves ? double(state.iterations()) / screen.saves : 0;
}

// The same keystrokes at a fast author's pace (one every 100 ms): the coalesced save
// then comes every second or third key, between keys. CPU time per key, saves included.
void BM_WholeKeystrokeAtTenKeysPerSecond(benchmark::State &state)
{
    WritingScreen screen;
    placeCaret(screen.field(), startOf(int(state.range(0))));
    screen.saves = 0;
    for (auto _ : state) {
        keystroke(screen.field());
        state.PauseTiming();
        QDeadlineTimer pause(100);
        while (!pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::max<qint64>(1, pause.remainingTime())));
        state.ResumeTiming();
    }
    state.counters["saves"] = screen.saves;
}

// One coalesced save of the page through the real store.
void BM_SaveOfThePage(benchmark::State &state)
{
    WritingScreen screen;
    int n = 0;
    for (auto _ : state) {
        screen.bloc->add(PageUpdated{.title = screen.opened.title,
                                     .content = screen.opened.content + QString::number(++n),
                                     .pageId = screen.opened.id,
                                     .snapshotInterval = 60000});
        awaitTask(screen.bloc->flushPendingSave());
    }
}

void summary()
{
    std::printf("\nPer keystroke on a %lld-character page (best of the repetitions):\n",
                static_cast<long long>(page().text.size()));
    for (const char *where : {"end", "middle"}) {
        const double bare = best()[std::string("bare/") + where];
        const double editor = best()[std::string("editor/") + where];
        const double whole = best()[std::string("whole/") + where];
        if (bare <= 0)
            continue;
        std::printf("  %-6s bare %.3f ms | editor %.3f ms = %.2fx (target <= 1.30x) | whole %.3f ms = %.2fx "
                    "(target <= 2.00x)\n",
                    where, bare / 1e6, editor / 1e6, editor / bare, whole / 1e6, whole / bare);
    }
    std::printf("  resident memory with the page open: %.1f MB (target < 100 MB)\n", rssMegabytes());
}

} // namespace

BENCHMARK(BM_PageOpenResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTextEdit)->Arg(0)->Arg(1)->Iterations(800)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorAlone)->Arg(0)->Arg(1)->Iterations(800)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeKeystroke)->Arg(0)->Arg(1)->Iterations(800)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeKeystrokeAtTenKeysPerSecond)->Arg(1)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveOfThePage)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    PlatformServices::reset();
    return 0;
}
