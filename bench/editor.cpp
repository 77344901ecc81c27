// One keystroke on a 1 MB page full of marks, typed at the end and in the middle of a
// long paragraph: as a bare QTextEdit costs it (same text, font and line height, no
// highlighter), as the editor alone costs it (its mirror of the text, the marks and
// their drawing), and as the writing screen's whole keystroke costs it (the editor,
// the word count, the edit sent to WritingBloc and its share of the coalesced save
// through the real store). Each keystroke is measured to the end of its layout and
// paint, in thread CPU time.
//
// The three take turns key by key in one loop, so a busy machine slows them alike;
// the figures are their ratios. A summary after the run puts each beside its target:
// the editor alone at most 1.3 times the bare field, the whole keystroke at most 1.5
// times, and the resident memory after typing under 100 MB.
#include "app/core/theme/text_style.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/platform/platform_services.h"
#include "qt_bench_main.h"
#include "support/async.h"
#include "support/real_writing_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlockFormat>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <ctime>
#include <map>

namespace {

// --- the page ----------------------------------------------------------------------

struct PageText {
    QString text;
    int paragraphEnd = 0;    // the end of a long paragraph in the middle of the page
    int paragraphMiddle = 0; // the middle of that paragraph
};

// Paragraphs of about 11,000 characters, Latin and Chinese. Dense: every sentence
// holds bold, a hashtag, strikethrough and an image link (six drawn ranges in 180
// characters). Light: one mark per sentence, the four kinds in turn.
PageText makePage(bool dense)
{
    const QStringList sentences =
        dense ? QStringList{QStringLiteral(
                    "The **storm** broke over the #harbour and ~~nobody~~ everyone ran for the boats; "
                    "雨下得很大，港口里一片混乱。 ![map](https://img.example/harbour-map.png) Then all was quiet again. ")}
              : QStringList{QStringLiteral("The **storm** broke over the harbour and everyone ran for the boats; "
                                           "雨下得很大，港口里一片混乱。 Then all was quiet again. "),
                            QStringLiteral("The storm broke over the #harbour and everyone ran for the boats; "
                                           "雨下得很大，港口里一片混乱。 Then all was quiet again. "),
                            QStringLiteral("The storm broke over the harbour and ~~nobody~~ everyone ran for the "
                                           "boats; 雨下得很大，港口里一片混乱。 Then all was quiet again. "),
                            QStringLiteral("The storm broke over the harbour and everyone ran for the boats; "
                                           "雨下得很大，港口里一片混乱。 ![map](https://img.example/m.png) Then all was quiet. ")};
    QString paragraph;
    for (int i = 0; paragraph.size() < 11000; ++i)
        paragraph += sentences[i % sentences.size()];
    PageText out;
    while (out.text.size() < 1024 * 1024) {
        out.text += paragraph;
        out.text += QStringLiteral("\n\n");
    }
    const qsizetype middleParagraph = out.text.indexOf(QStringLiteral("\n\n"), out.text.size() / 2);
    out.paragraphEnd = int(middleParagraph);
    out.paragraphMiddle = int(middleParagraph - paragraph.size() / 2);
    return out;
}

const PageText &page(bool dense = true)
{
    static const PageText densePage = makePage(true);
    static const PageText lightPage = makePage(false);
    return dense ? densePage : lightPage;
}

// --- measuring -----------------------------------------------------------------------

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Totals {
    double bare = 0;
    double editor = 0;
    double whole = 0;
};
std::map<std::string, Totals> &results()
{
    static std::map<std::string, Totals> m;
    return m;
}
Totals &paced()
{
    static Totals t;
    return t;
}
struct Memory {
    double aloneGrowth = 0;
    double bareGrowth = 0;
    double open = 0;
    double typed = 0;
    double heap = 0;
};
Memory &memory()
{
    static Memory m;
    return m;
}
constexpr int typedKeys = 300;

double liveHeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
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

void show(QWidget *w)
{
    w->resize(760, 700);
    w->show();
    QCoreApplication::processEvents();
}

// Qt lays a long document out in steps while the loop is idle; the keys are
// measured on a finished layout, with every mark drawn.
void finishLayout(QTextEdit *edit)
{
    // The marks of a long page past its opening are drawn in idle slices: done first too.
    if (auto *body = qobject_cast<RozedizeruBody *>(edit->parentWidget()))
        if (MarkHighlighter *highlighter = body->highlighter())
            highlighter->formatBacklogNow();
    edit->document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
}

void placeCaret(QTextEdit *edit, int position)
{
    finishLayout(edit);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    // The caret's line in the middle of the view in every field: what a key repaints
    // depends on where its paragraph sits on screen.
    QScrollBar *bar = edit->verticalScrollBar();
    bar->setValue(bar->value() + edit->cursorRect().top() - edit->viewport()->height() / 2);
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

// The page's saves, timed: whichever keystroke's event processing a save falls in,
// it is counted for the whole keystroke.
class TimedUpdate final : public UseCase<bool, WritingItemParams> {
public:
    explicit TimedUpdate(std::shared_ptr<UseCase<bool, WritingItemParams>> inner) : inner_(std::move(inner)) {}
    QCoro::Task<DataResponse<bool>> call(WritingItemParams params) override
    {
        const qint64 start = threadCpuNs();
        DataResponse<bool> response = co_await inner_->call(std::move(params));
        ns += threadCpuNs() - start;
        ++count;
        co_return response;
    }
    qint64 ns = 0;
    int count = 0;

private:
    std::shared_ptr<UseCase<bool, WritingItemParams>> inner_;
};

// --- the writing screen's part -----------------------------------------------------

// The store with the page, WritingBloc with the page open, and the editor whose change
// reaction is the writing screen's: count the words, send the edit (without its text).
struct WritingScreen {
    QTemporaryDir dir;
    std::unique_ptr<RealWritingStore> store;
    std::shared_ptr<TimedUpdate> saves;
    std::unique_ptr<WritingBloc> bloc;
    std::unique_ptr<Rozedizeru> editor;
    Page opened;
    int words = 0;

    explicit WritingScreen(const QString &text = page().text)
    {
        store = std::make_unique<RealWritingStore>(dir.path());
        Story story;
        story.title = QStringLiteral("Harbour");
        const DataResponse<Story> storyMade = awaitTask(store->stories->create(story));
        Page p;
        p.title = QStringLiteral("Chapter 1");
        p.content = text;
        p.author = User{.id = QStringLiteral("a00000000000000000000001")};
        p.story = Story{.id = storyMade.data->id};
        opened = *awaitTask(store->pages->create(p)).data;

        std::shared_ptr<PageReposity> pages = store->pages;
        std::shared_ptr<StoryReposity> stories = store->stories;
        std::shared_ptr<NotebookReposity> notebooks = store->notebooks;
        saves = std::make_shared<TimedUpdate>(std::make_shared<UpdateWritingItemUseCase>(notebooks, stories, pages));
        bloc = std::make_unique<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(pages, stories),
            std::make_shared<GetWritingItemUseCase>(notebooks, stories, pages), saves,
            std::make_shared<GetRecentPageListUseCase>(pages), std::make_shared<FetchPageUseCase>(pages),
            std::make_shared<GetPageVersionListUseCase>(pages), std::make_shared<ExportPageUseCase>(pages),
            std::make_shared<RestorePageUseCase>(pages), std::make_shared<GetRestorePageListUseCase>(pages),
            std::make_shared<ClearRestorePageListUseCase>(pages), std::make_shared<UploadPageUseCase>(pages));
        bloc->add(PageLoaded{.page = opened});
        QDeadlineTimer deadline(10000);
        while (bloc->state().status != WritingStatus::loaded && !deadline.hasExpired())
            QCoreApplication::processEvents();

        // As the screen does: the editor shows the holder's document, which a save reads
        // when it is written.
        editor = std::make_unique<Rozedizeru>(bloc->document()->controller(), false, QStringLiteral("system"),
                                              QStringLiteral("medium"), [this] { changed(); });
        show(editor->editor());
    }
    ~WritingScreen()
    {
        awaitTask(bloc->document()->stored());
        editor.reset();
        bloc.reset();
        store.reset();
    }

    void changed()
    {
        words = bloc->wordCount()->state().words; // kept edit by edit, not recounted over the page
        bloc->add(PageUpdated{.title = opened.title, .pageId = opened.id, .snapshotInterval = 60000});
    }
    QTextEdit *field() const { return editor->editor()->textField(); }
};

// A plain QTextEdit showing the text as the editor does (font, size, line height).
std::unique_ptr<QTextEdit> bareTextEdit(const RozedizeruBody &like, const QString &text)
{
    auto edit = std::make_unique<QTextEdit>();
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(like.textField()->font());
    edit->document()->setDocumentMargin(0);
    QTextCursor cursor(edit->document());
    QTextBlockFormat format;
    format.setLineHeight(like.controller()->lineHeight(), QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(text);
    return edit;
}

// --- benchmarks ----------------------------------------------------------------------

// What the editor alone grows by over 300 keys; then resident memory with the page
// open in the writing screen's arrangement (the editor,
// WritingBloc, the real store), and after 300 keys typed at the end of a long paragraph
// at ten keys a second, so that the coalesced saves run as they do for an author. Runs
// first, in a process nothing else has grown yet. "heap_MB" is what the C library
// holds for live allocations after the keys: against "typed_MB", what is live and what
// is freed memory not handed back.
void BM_ResidentMemory(benchmark::State &state)
{
    for (auto _ : state) {
        {
            // The editor alone first: what its own keys leave behind.
            Rozedizeru alone(false, page().text, QStringLiteral("system"), QStringLiteral("medium"), [] {});
            show(alone.editor());
            placeCaret(alone.editor()->textField(), page().paragraphEnd);
            const double before = residentMegabytes();
            for (int i = 0; i < typedKeys; ++i)
                keystroke(alone.editor()->textField());
            memory().aloneGrowth = residentMegabytes() - before;
            state.counters["alone_growth_MB"] = memory().aloneGrowth;
            // And a bare field's, for comparison.
            const std::unique_ptr<QTextEdit> bare = bareTextEdit(*alone.editor(), page().text);
            show(bare.get());
            placeCaret(bare.get(), page().paragraphEnd);
            const double bareBefore = residentMegabytes();
            for (int i = 0; i < typedKeys; ++i)
                keystroke(bare.get());
            memory().bareGrowth = residentMegabytes() - bareBefore;
            state.counters["bare_growth_MB"] = memory().bareGrowth;
        }
        WritingScreen screen;
        QCoreApplication::processEvents();
        memory().open = residentMegabytes();
        placeCaret(screen.field(), page().paragraphEnd);
        for (int i = 0; i < typedKeys; ++i) {
            keystroke(screen.field());
            QEventLoop pause;
            QTimer::singleShot(100, &pause, &QEventLoop::quit);
            pause.exec();
        }
        awaitTask(screen.bloc->document()->stored());
        QCoreApplication::processEvents();
        memory().typed = residentMegabytes();
        memory().heap = liveHeapMegabytes();
        state.counters["open_MB"] = memory().open;
        state.counters["typed_MB"] = memory().typed;
        state.counters["heap_MB"] = memory().heap;
        state.counters["page_chars"] = double(page().text.size());
    }
}

// Arg 0: typing at the end of the paragraph (0) or in its middle (1); arg 1: the
// dense page (1) or the light one (0).
void BM_Keystroke(benchmark::State &state)
{
    const bool dense = state.range(1) == 1;
    const PageText &text = page(dense);
    const int at = state.range(0) == 0 ? text.paragraphEnd : text.paragraphMiddle;
    WritingScreen whole(text.text);
    Rozedizeru alone(false, text.text, QStringLiteral("system"), QStringLiteral("medium"), [] {});
    show(alone.editor());
    const std::unique_ptr<QTextEdit> bare = bareTextEdit(*alone.editor(), text.text);
    show(bare.get());
    placeCaret(bare.get(), at);
    placeCaret(alone.editor()->textField(), at);
    placeCaret(whole.field(), at);

    qint64 bareNs = 0, aloneNs = 0, wholeNs = 0;
    // A save falling into another keystroke's event processing is moved to the whole one.
    auto timed = [&](QWidget *target, qint64 &total) {
        const qint64 savesBefore = whole.saves->ns;
        const qint64 start = threadCpuNs();
        keystroke(target);
        const qint64 spent = threadCpuNs() - start;
        const qint64 saved = whole.saves->ns - savesBefore;
        total += spent - saved;
        wholeNs += saved;
    };
    const int savesBefore = whole.saves->count;
    for (auto _ : state) {
        timed(bare.get(), bareNs);
        timed(alone.editor()->textField(), aloneNs);
        timed(whole.field(), wholeNs);
    }
    const double n = double(state.iterations());
    Totals &t = results()[std::string(dense ? "dense " : "light ") + (state.range(0) == 0 ? "end" : "middle")];
    t.bare = bareNs / n;
    t.editor = aloneNs / n;
    t.whole = wholeNs / n;
    state.counters["bare_us"] = t.bare / 1e3;
    state.counters["editor_us"] = t.editor / 1e3;
    state.counters["whole_us"] = t.whole / 1e3;
    state.counters["editor_x"] = t.editor / t.bare;
    state.counters["whole_x"] = t.whole / t.bare;
    state.counters["keys_per_save"] = n / std::max(1, whole.saves->count - savesBefore);
}

// A fast author's pace: each field gets a key every 100 ms (the bare field and the
// writing screen take turns 50 ms apart). A key's cost is its thread CPU time with the
// event processing up to the next key, so the coalesced save (every second key or so,
// between keys) is counted in full.
void BM_KeystrokeAtTenKeysPerSecond(benchmark::State &state)
{
    WritingScreen whole;
    RozedizeruBody &view = *whole.editor->editor();
    const std::unique_ptr<QTextEdit> bare = bareTextEdit(view, page().text);
    show(bare.get());
    placeCaret(bare.get(), page().paragraphMiddle);
    placeCaret(whole.field(), page().paragraphMiddle);
    auto keyThenWait = [](QWidget *target) {
        const qint64 start = threadCpuNs();
        keystroke(target);
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
        return threadCpuNs() - start;
    };
    const int savesBefore = whole.saves->count;
    qint64 bareNs = 0, wholeNs = 0;
    for (auto _ : state) {
        bareNs += keyThenWait(bare.get());
        wholeNs += keyThenWait(whole.field());
    }
    const double n = double(state.iterations());
    paced() = {bareNs / n, 0, wholeNs / n};
    state.counters["bare_us"] = bareNs / n / 1e3;
    state.counters["whole_us"] = wholeNs / n / 1e3;
    state.counters["whole_x"] = double(wholeNs) / double(bareNs);
    state.counters["keys_per_save"] = n / std::max(1, whole.saves->count - savesBefore);
}

// One save of the page through the real store.
void BM_SaveOfThePage(benchmark::State &state)
{
    WritingScreen screen;
    int n = 0;
    for (auto _ : state) {
        screen.bloc->add(PageUpdated{.title = screen.opened.title,
                                     .content = screen.opened.content + QString::number(++n),
                                     .pageId = screen.opened.id,
                                     .snapshotInterval = 60000});
        awaitTask(screen.bloc->document()->stored());
    }
}

// A copy that the card's clipboard watcher adds to a 2 MB card, appended as an edit at
// the end (0) against writing the whole text back with the copy on it (1), as the
// watcher did before: the one costs what it adds, the other a copy and a compare of the
// whole card on every copy.
void BM_CardCopy(benchmark::State &state)
{
    QString card;
    while (card.size() < 2 * 1000 * 1000)
        card += QStringLiteral("A line copied into the card earlier, 剪贴板里的一行。\n");
    Rozedizeru editor(false, card, QStringLiteral("system"), QStringLiteral("medium"), [] {});
    const QString copied = QStringLiteral("the text just copied\n");
    // The first edit lays the whole card out; that is not the copy's cost.
    editor.appendContent(copied);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (state.range(0) == 0)
            editor.appendContent(copied);
        else
            editor.setContent(editor.getContent() + copied);
    }
}

void summary()
{
    std::printf("\nPer keystroke on a %lld-character page, thread CPU time, keys taking turns:\n",
                static_cast<long long>(page().text.size()));
    std::printf("  (dense: six drawn mark ranges per 180 characters; light: one per sentence)\n");
    for (const auto &[where, t] : results()) {
        if (t.bare <= 0)
            continue;
        std::printf("  %-12s bare %.3f ms | editor %.3f ms = %.2fx (target <= 1.30x) | whole %.3f ms = %.2fx "
                    "(target <= 1.50x)\n",
                    where.c_str(), t.bare / 1e6, t.editor / 1e6, t.editor / t.bare, t.whole / 1e6,
                    t.whole / t.bare);
    }
    if (paced().bare > 0)
        std::printf("  at 10 keys a second, dense middle: bare %.3f ms | whole %.3f ms = %.2fx, the save counted in "
                    "full\n",
                    paced().bare / 1e6, paced().whole / 1e6, paced().whole / paced().bare);
    if (memory().open > 0) {
        std::printf("  resident memory: %.1f MB with the page open, %.1f MB after %d keys with their saves (target "
                    "< 100 MB; %.1f MB of it live)\n",
                    memory().open, memory().typed, typedKeys, memory().heap);
        std::printf("  over %d keys the editor alone grows by %.1f MB, a bare field by %.1f MB\n", typedKeys,
                    memory().aloneGrowth, memory().bareGrowth);
    }
}

} // namespace

BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeAtTenKeysPerSecond)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOfThePage)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCopy)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    chooseOffscreenPlatformUnlessSet();
    return runQtBenchmarks<QApplication>(argc, argv, summary);
}
