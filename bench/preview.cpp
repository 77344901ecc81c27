// The markdown preview of a 1 MB page: our HTML (cmark-gfm with our inline syntaxes and
// the shaping for the text browser) against cmark-gfm alone on the same text with the
// same extensions and options (target: at most 1.5x; the two take turns, so a busy
// machine slows them alike); Qt reading the page's HTML into a document, the part a
// worker does; the view's first screen (HTML, style sheet, the first piece laid out and
// painted; target: 200 ms) and the rest filled in on later turns of the event loop (the
// longest turn is what a key waits for), for a writer's page and for pages that are one
// long block (a paragraph of single lines, a code block, a list, a table, a paragraph
// that is one line), pages that are one run without a break in one block (a tag, a
// heading, emphasis, a link, a list item, a table cell, a code span, a line of code) and
// cmark-gfm's case that grows faster than its length.
// Beside it the two texts that used to freeze the view: a 4 MiB paragraph of tags and
// colons (our HTML against cmark-gfm alone) and forty levels of nested quotes laid out
// and painted (target: milliseconds); and the versions dialog turned to the next of
// four 1 MB versions (the turn itself, the turns after it until the new middle card is
// whole).
// A summary after the run puts each figure beside its target, with the machine's load.
#include "app/core/di/injector.h"
#include "app/core/theme/default_theme.h"
#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/widgets/overlay/motion.h"
#include "qt_bench_main.h"
#include "support/async.h"
#include "support/real_writing_store.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// A writer's page: headings, paragraphs with tags, emoji, emphasis and links, lists,
// quotes, code, tables and pictures, in English and Chinese, repeated to `bytes`.
const QByteArray &page()
{
    static const QByteArray text = [] {
        const QByteArray block =
            "## Chapter notes\n\n"
            "The rain had not stopped for three days. #draft #rain She opened the *old* notebook and read "
            "the **first** line again :smile: before she wrote anything ~~new~~ of her own.\n"
            "A second line of the same paragraph, with a link to https://example.com/notes and `code`.\n\n"
            "雨已经连续下了三天。#草稿 她打开那本旧笔记本，又读了一遍第一行 :tada:，然后才开始写。\n\n"
            "- a list item with #tag\n- another item\n  - nested item\n\n"
            "> A quote that carries on\n> over two lines.\n\n"
            "```cpp\nint main() { return 0; }\n```\n\n"
            "| name | words | state |\n|---|:-:|--:|\n| one | 1200 | draft |\n| two | 800 | done |\n\n"
            "![cover](https://example.com/cover.png) and ![local](pics/local.png)\n\n";
        QByteArray out;
        while (out.size() < 1024 * 1024)
            out += block;
        return out;
    }();
    return text;
}

// One paragraph of 4 MiB: "#a :b: " over and over (a tag, then a colon pair that is no
// emoji).
const QByteArray &tagsAndColons()
{
    static const QByteArray text = QByteArray("#a :b: ").repeated(4 * 1024 * 1024 / 7);
    return text;
}

// The pages the view is opened on: the writer's page, and 1 MB pages that are one block.
enum Shape {
    writersPage,
    oneParagraph,
    oneCodeBlock,
    oneList,
    oneTable,
    oneLine,
    tagOfLetters,
    headingOfLetters,
    headingOfWords,
    emphasisOfWords,
    linkOfWords,
    itemOfWords,
    cellOfWords,
    codeSpan,
    lineOfCode,
    slowCase,
    shapeCount
};
const char *const shapeNames[] = {"writer's page", "one paragraph", "one code block", "one list", "one table",
                                  "one line", "tag of letters", "heading, letters", "heading, words",
                                  "emphasis, words", "link, words", "item, words", "cell, words", "code span",
                                  "line of code", "![[]() x 20000"};

const QString &shapedPage(int shape)
{
    static const std::vector<QString> pages = [] {
        const auto repeated = [](const char *head, const char *line, const char *tail) {
            QByteArray out(head);
            for (int i = 0; out.size() < 1024 * 1024; ++i)
                out += QByteArray(line).replace("%n", QByteArray::number(i));
            return QString::fromUtf8(out + tail);
        };
        std::vector<QString> made(shapeCount);
        made[writersPage] = QString::fromUtf8(page());
        // Single line feeds keep one paragraph: each is a line break.
        made[oneParagraph] = repeated("", "Line %n of one long paragraph, with #tag and *emphasis* in it.\n", "");
        made[oneCodeBlock] = repeated("```cpp\n", "int line%n = compute(%n) + 1; // a line of code\n", "```\n");
        made[oneList] = repeated("", "- item %n of one long list, with #tag and *emphasis*\n", "");
        made[oneTable] = repeated("| line | text | state |\n|---|---|--:|\n", "| %n | a cell with *emphasis* | done |\n", "");
        // A paragraph without a line break: one line wrapped over thousands.
        made[oneLine] = repeated("", "word %n with #tag and *emphasis*, ", "");
        // One run without a break in one block, of letters or of words.
        const QByteArray letters(1024 * 1024, 'a');
        const QByteArray words = QByteArray("word and more ").repeated(1024 * 1024 / 14).trimmed();
        QByteArray blob;
        while (blob.size() < 1024 * 1024)
            blob += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo";
        made[tagOfLetters] = QString::fromUtf8("#" + letters);
        made[headingOfLetters] = QString::fromUtf8("# " + letters);
        made[headingOfWords] = QString::fromUtf8("# " + words);
        made[emphasisOfWords] = QString::fromUtf8("*" + words + "*");
        made[linkOfWords] = QString::fromUtf8("[" + words + "](https://example.com/)");
        made[itemOfWords] = QString::fromUtf8("- " + words + "\n- last");
        made[cellOfWords] = QString::fromUtf8("| a | b |\n|---|---|\n| " + words + " | x |");
        made[codeSpan] = QString::fromUtf8("`" + blob + "`");
        made[lineOfCode] = QString::fromUtf8("```\n" + blob + "\n```\n");
        // cmark-gfm's case that grows faster than its length.
        made[slowCase] = QString::fromUtf8(QByteArray("![[]()").repeated(20000));
        return made;
    }();
    return pages[std::size_t(shape)];
}

// The texts our HTML is compared on: the pages of the view, then the 4 MiB paragraph.
constexpr int tagsAndColonsText = shapeCount;
const char *htmlTextName(int which)
{
    return which == tagsAndColonsText ? "4 MiB paragraph of tags and colons" : shapeNames[which];
}

const QByteArray &htmlText(int which)
{
    static const std::vector<QByteArray> texts = [] {
        std::vector<QByteArray> made;
        for (int shape = 0; shape < shapeCount; ++shape)
            made.push_back(shapedPage(shape).toUtf8());
        return made;
    }();
    return which == tagsAndColonsText ? tagsAndColons() : texts[std::size_t(which)];
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// What the summary prints, filled in by the benchmarks that ran.
struct Figures {
    QString loadBefore;
    std::map<int, std::pair<double, double>> html;  // text: cmark-gfm alone, ours (ms, CPU)
    std::map<int, std::pair<double, double>> firstScreen;  // shape: CPU, wall (ms)
    std::map<int, std::pair<double, double>> fillIn;  // shape: longest turn (CPU ms), whole after (ms)
    double nestedQuotesMs = -1;
    struct Flip {
        double flipCpuMs = -1;  // the turn of the page itself
        double longestTurnMs = 0;  // then, until the new middle card is whole
        double wholeAfterMs = 0;
        double rendersMade = 0;
    } flip;
};

Figures &figures()
{
    static Figures f;
    return f;
}

// cmark-gfm alone as the preview configures it: the same options and extensions.
void cmarkGfmAlone(const QByteArray &text)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_HARDBREAKS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;
    cmark_parser *parser = cmark_parser_new(options);
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, text.constData(), size_t(text.size()));
    cmark_node *document = cmark_parser_finish(parser);
    char *html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    benchmark::DoNotOptimize(html);
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
}

// cmark-gfm alone, then our HTML, on the same text in turns; the figures are medians of
// this thread's CPU time.
void BM_HtmlAgainstCmarkGfm(benchmark::State &state)
{
    const QByteArray &utf8 = htmlText(int(state.range(0)));
    const QString text = QString::fromUtf8(utf8);
    std::vector<double> alone;
    std::vector<double> ours;
    for (auto _ : state) {
        double start = threadCpuMs();
        cmarkGfmAlone(utf8);
        alone.push_back(threadCpuMs() - start);
        start = threadCpuMs();
        benchmark::DoNotOptimize(markdown_html::render(text));
        ours.push_back(threadCpuMs() - start);
    }
    const double a = median(alone);
    const double o = median(ours);
    figures().html[int(state.range(0))] = {a, o};
    state.counters["cmark_ms"] = a;
    state.counters["ours_ms"] = o;
    state.counters["ratio"] = a > 0 ? o / a : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(utf8.size()) * 2);
    state.SetLabel(htmlTextName(int(state.range(0))));
}

// The preview's sheet: the render in a scrolling area 600 px wide, 700 px tall.
struct PreviewSheet {
    QScrollArea area;
    MarkdownRender *render;

    explicit PreviewSheet(const QString &text)
    {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(24, 24, 24, 24);
        render = new MarkdownRender(text);
        column->addWidget(render);
        column->addStretch(1);
        area.setWidget(body);
        area.resize(600, 700);
        area.show();
    }
};

// From the text to its first screen painted; no turn of the event loop in between, so
// nothing of the rest is filled in yet.
void BM_PreviewFirstScreen(benchmark::State &state)
{
    const int shape = int(state.range(0));
    const QString &text = shapedPage(shape);
    std::vector<double> cpu;
    std::vector<double> wall;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = threadCpuMs();
        auto sheet = std::make_unique<PreviewSheet>(text);
        benchmark::DoNotOptimize(sheet->area.grab());
        cpu.push_back(threadCpuMs() - start);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        state.counters["filled_in"] = sheet->render->isComplete() ? 1 : 0;
        state.counters["first_screen_chars"] = sheet->render->document()->characterCount();
        // The worker reading the rest would compete with the next opening.
        sheet.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    figures().firstScreen[shape] = {median(cpu), median(wall)};
    state.counters["cpu_ms"] = median(cpu);
    state.SetLabel(shapeNames[shape]);
}

// After the first screen: the turns of the event loop until the whole page is in (the
// time: until it is all there; the CPU time: this thread's, what the worker reading the
// HTML takes is beside it). longest_turn_ms is the CPU time of the longest turn, the
// longest a key would wait.
void BM_PreviewFillIn(benchmark::State &state)
{
    const int shape = int(state.range(0));
    const QString &text = shapedPage(shape);
    double longest = 0;
    double turns = 0;
    std::vector<double> whole;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<PreviewSheet>(text);
        sheet->area.grab();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        while (!sheet->render->isComplete()) {
            const double start = threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, threadCpuMs() - start);
            ++turns;
        }
        whole.push_back(double(clock.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(sheet->render->height());
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    figures().fillIn[shape] = {longest, median(whole)};
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
    state.SetLabel(shapeNames[shape]);
}

// What the worker takes off the UI thread: Qt's HTML reader making the whole page's
// document (with the look's style sheet, no layout). On the UI thread this would be one
// turn of the event loop; inserting the page there piece by piece instead cost Qt
// several times as much (each insert rescans the document), so it is read on a worker.
void BM_PreviewReadDocument(benchmark::State &state)
{
    const QString html = markdown_html::render(QString::fromUtf8(page()));
    const QString css = markdownCss(DefaultTheme().lightMarkdownStyleSheet({}), Qt::gray);
    for (auto _ : state) {
        QTextDocument document;
        document.setDefaultStyleSheet(css);
        document.setHtml(html);
        benchmark::DoNotOptimize(document.blockCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page().size()));
}

// Forty levels of quoting, each line one level deeper, laid out and painted.
void BM_NestedQuotes(benchmark::State &state)
{
    QString text;
    for (int level = 1; level <= state.range(0); ++level)
        text += QString(QStringLiteral("> ")).repeated(level) + QStringLiteral("level %1\n").arg(level);
    std::vector<double> wall;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        PreviewSheet sheet(text);
        benchmark::DoNotOptimize(sheet.render->document()->size());
        benchmark::DoNotOptimize(sheet.area.grab());
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    figures().nestedQuotesMs = median(wall);
}

// The versions dialog over a real store holding four versions of the 1 MB page, turned
// a page at a time: the CPU time of the turn itself (the cards it makes or moves), then
// the turns of the event loop until the new middle card shows its version whole.
void BM_VersionsFlip(benchmark::State &state)
{
    QTemporaryDir dir;
    RealWritingStore store(dir.path());
    Page made;
    made.title = QStringLiteral("Chapter 1");
    made.content = QStringLiteral("draft");
    made.author = User{.id = QStringLiteral("a00000000000000000000001")};
    const Page opened = *awaitTask(store.pages->create(made)).data;
    for (int i = 0; i < 4; ++i)
        awaitTask(store.pages->addVersion(opened.id, QStringLiteral("Version %1").arg(i),
                                          QStringLiteral("# Version %1\n\n").arg(i) + shapedPage(writersPage)));
    const ScopedInjector scope;
    injector.registerSingleton(std::shared_ptr<WritingBloc>(store.makeWritingBloc()));
    const double motion = Motion::scale;
    Motion::scale = 0;  // the turn happens at once, its slide not drawn
    {
        ContentSnapshotDialog dialog(opened.id, ContentSnapshotType::page);
        dialog.resize(1000, 700);
        dialog.show();
        QDeadlineTimer deadline(20000);
        while (dialog.isLoading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto middle = [&dialog]() -> MarkdownRender * {
            for (auto *card : dialog.findChildren<ContentVersionCard *>())
                if (card->property("pagerOffset").toInt() == 0)
                    return card->findChild<MarkdownRender *>();
            return nullptr;
        };
        const auto settle = [&] {
            while (middle() && !middle()->isComplete())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        settle();
        std::vector<double> flips;
        std::vector<double> whole;
        double longest = 0;
        double rendersMade = 0;
        for (auto _ : state) {
            // Pointers, not addresses: a new render may take the place of one just deleted.
            QList<QPointer<MarkdownRender>> before;
            for (MarkdownRender *render : dialog.findChildren<MarkdownRender *>())
                before.append(render);
            QElapsedTimer clock;
            clock.start();
            const double start = threadCpuMs();
            dialog.page(1);
            flips.push_back(threadCpuMs() - start);
            for (MarkdownRender *render : dialog.findChildren<MarkdownRender *>())
                rendersMade += std::any_of(before.cbegin(), before.cend(),
                                           [render](const QPointer<MarkdownRender> &old) { return old == render; })
                                   ? 0
                                   : 1;
            // The cards that left go on a turn of their own (the event loop's deferred
            // deletes; processEvents here does not run them).
            const double deleting = threadCpuMs();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            longest = std::max(longest, threadCpuMs() - deleting);
            while (!middle()->isComplete()) {
                const double turn = threadCpuMs();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                longest = std::max(longest, threadCpuMs() - turn);
            }
            whole.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        figures().flip = {median(flips), longest, median(whole), rendersMade / double(state.iterations())};
        state.counters["flip_cpu_ms"] = median(flips);
        state.counters["longest_turn_ms"] = longest;
        state.counters["renders_made"] = rendersMade / double(state.iterations());
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    Motion::scale = motion;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISS";
}

void summary()
{
    const Figures &f = figures();
    std::printf("\nThe preview beside its targets (load average %s before the run, %s after it):\n",
                qPrintable(f.loadBefore), qPrintable(loadAverage()));
    for (const auto &[which, times] : f.html) {
        const double ratio = times.first > 0 ? times.second / times.first : 0;
        std::printf("  HTML, %-14s: ours %.1f ms, cmark-gfm alone %.1f ms (CPU, medians) = %.2fx (target <= "
                    "1.50x): %s\n",
                    htmlTextName(which), times.second, times.first, ratio,
                    verdict(ratio <= 1.5));
    }
    for (const auto &[shape, times] : f.firstScreen)
        std::printf("  first screen, %-14s: %.0f ms CPU, %.0f ms wall (target <= 200 ms): %s\n", shapeNames[shape],
                    times.first, times.second, verdict(times.second <= 200));
    for (const auto &[shape, figure] : f.fillIn)
        std::printf("  filling in, %-14s: longest turn %.0f ms CPU (keys answered throughout; our bound <= 100 ms): "
                    "%s; whole after %.0f ms\n",
                    shapeNames[shape], figure.first, verdict(figure.first <= 100), figure.second);
    if (f.nestedQuotesMs >= 0)
        std::printf("  forty nested quotes laid out and painted: %.1f ms (target: milliseconds, <= 100 ms): %s\n",
                    f.nestedQuotesMs, verdict(f.nestedQuotesMs <= 100));
    if (f.flip.flipCpuMs >= 0)
        std::printf("  versions dialog, a turn to the next 1 MB version: %.0f ms CPU for the turn, %.1f renders made, "
                    "longest turn after it %.0f ms CPU (our bound for both <= 100 ms): %s; the new middle card whole "
                    "after %.0f ms\n",
                    f.flip.flipCpuMs, f.flip.rendersMade, f.flip.longestTurnMs,
                    verdict(f.flip.flipCpuMs <= 100 && f.flip.longestTurnMs <= 100), f.flip.wholeAfterMs);
}

}  // namespace

BENCHMARK(BM_HtmlAgainstCmarkGfm)->Unit(benchmark::kMillisecond)->DenseRange(0, slowCase - 1)->Iterations(15);
BENCHMARK(BM_HtmlAgainstCmarkGfm)->Unit(benchmark::kMillisecond)->Arg(slowCase)->Arg(tagsAndColonsText)->Iterations(3);
BENCHMARK(BM_PreviewReadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewFirstScreen)->Unit(benchmark::kMillisecond)->DenseRange(0, shapeCount - 1)->Iterations(5);
BENCHMARK(BM_PreviewFillIn)->Unit(benchmark::kMillisecond)->DenseRange(0, shapeCount - 1)->Iterations(2);
BENCHMARK(BM_NestedQuotes)->Unit(benchmark::kMillisecond)->Arg(40);
BENCHMARK(BM_VersionsFlip)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char **argv)
{
    chooseOffscreenPlatformUnlessSet();
    figures().loadBefore = loadAverage();
    return runQtBenchmarks<QApplication>(argc, argv, summary);
}
