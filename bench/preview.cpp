// The markdown preview of a 1 MB page: our HTML (cmark-gfm with our inline syntaxes and
// the shaping for the text browser) against cmark-gfm alone on the same text with the
// same extensions and options (target: at most 1.5x); Qt reading the page's HTML into a
// document, the part a worker does; the view's first screen (HTML, style sheet, the
// first piece laid out and painted; target: 200 ms) and the rest filled in on later
// turns of the event loop (the longest turn is what typing waits for).
// Beside it the two texts that used to freeze the view: a 4 MiB paragraph of tags and
// colons (our HTML against cmark-gfm alone) and forty levels of nested quotes laid out
// and painted (target: milliseconds).
#include "app/core/theme/default_theme.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_render.h"
#include "qt_bench_main.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollArea>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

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

const QByteArray &benchText(const benchmark::State &state)
{
    return state.range(0) == 0 ? page() : tagsAndColons();
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(benchText(state).size()));
    state.SetLabel(state.range(0) == 0 ? "1 MB page" : "4 MiB paragraph of tags and colons");
}

void BM_CmarkGfmAlone(benchmark::State &state)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_HARDBREAKS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;
    for (auto _ : state) {
        cmark_parser *parser = cmark_parser_new(options);
        for (const char *name : {"table", "strikethrough", "autolink", "tagfilter"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, benchText(state).constData(), size_t(benchText(state).size()));
        cmark_node *document = cmark_parser_finish(parser);
        char *html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        std::free(html);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    setBytes(state);
}

void BM_PreviewHtml(benchmark::State &state)
{
    const QString text = QString::fromUtf8(benchText(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown_html::render(text));
    setBytes(state);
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
    const QString text = QString::fromUtf8(page());
    for (auto _ : state) {
        auto sheet = std::make_unique<PreviewSheet>(text);
        benchmark::DoNotOptimize(sheet->area.grab());
        state.PauseTiming();
        state.counters["filled_in"] = sheet->render->isComplete() ? 1 : 0;
        // The worker reading the rest would compete with the next opening.
        sheet.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    setBytes(state);
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// After the first screen: the turns of the event loop until the whole page is in (the
// time: until it is all there; the CPU time: this thread's, what the worker reading the
// HTML takes is beside it). longest_turn_ms is the CPU time of the longest turn, the
// longest a key would wait.
void BM_PreviewFillIn(benchmark::State &state)
{
    const QString text = QString::fromUtf8(page());
    double longest = 0;
    double turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<PreviewSheet>(text);
        sheet->area.grab();
        state.ResumeTiming();
        while (!sheet->render->isComplete()) {
            const double start = threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, threadCpuMs() - start);
            ++turns;
        }
        benchmark::DoNotOptimize(sheet->render->height());
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
    setBytes(state);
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
    setBytes(state);
}

// Forty levels of quoting, each line one level deeper, laid out and painted.
void BM_NestedQuotes(benchmark::State &state)
{
    QString text;
    for (int level = 1; level <= state.range(0); ++level)
        text += QString(QStringLiteral("> ")).repeated(level) + QStringLiteral("level %1\n").arg(level);
    for (auto _ : state) {
        PreviewSheet sheet(text);
        benchmark::DoNotOptimize(sheet.render->document()->size());
        benchmark::DoNotOptimize(sheet.area.grab());
    }
}

}  // namespace

BENCHMARK(BM_CmarkGfmAlone)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
BENCHMARK(BM_PreviewHtml)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
BENCHMARK(BM_PreviewReadDocument)->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(3);
BENCHMARK(BM_PreviewFirstScreen)->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(10);
BENCHMARK(BM_PreviewFillIn)->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(3);
BENCHMARK(BM_NestedQuotes)->Unit(benchmark::kMillisecond)->Arg(40);

int main(int argc, char **argv)
{
    chooseOffscreenPlatformUnlessSet();
    return runQtBenchmarks<QApplication>(argc, argv);
}
