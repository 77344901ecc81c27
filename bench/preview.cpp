// The markdown preview of a 1 MB page: our HTML (cmark-gfm with our inline syntaxes and
// the shaping for the text browser) against cmark-gfm alone on the same text with the
// same extensions and options, and the whole view (HTML, style sheet, layout).
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_render.h"
#include "qt_bench_main.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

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

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page().size()));
}

void BM_CmarkGfmAlone(benchmark::State &state)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_HARDBREAKS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;
    for (auto _ : state) {
        cmark_parser *parser = cmark_parser_new(options);
        for (const char *name : {"table", "strikethrough", "autolink", "tagfilter"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, page().constData(), size_t(page().size()));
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
    const QString text = QString::fromUtf8(page());
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown_html::render(text));
    setBytes(state);
}

// What opening the preview costs on top: the text browser takes the HTML and lays it out
// at the sheet's width (pictures are not fetched: nothing answers on this machine).
void BM_PreviewShown(benchmark::State &state)
{
    const QString text = QString::fromUtf8(page());
    for (auto _ : state) {
        MarkdownRender render(text);
        render.resize(552, render.height());
        benchmark::DoNotOptimize(render.height());
    }
    setBytes(state);
}

}  // namespace

BENCHMARK(BM_CmarkGfmAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewShown)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    chooseOffscreenPlatformUnlessSet();
    return runQtBenchmarks<QApplication>(argc, argv);
}
