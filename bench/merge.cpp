// The three-way merge of a 1 MiB page that two machines changed: a few lines in different
// places, lines typed at the end on both, one long paragraph changed on both (merged word
// by word), and a page both rewrote (the largest difference).
#include "core/utils/text_merge.h"

#include <benchmark/benchmark.h>

namespace {

QString basePage()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("Paragraph %1 tells a little more of the story, word after word, 雨が降っていた。\n").arg(i);
    return text;
}

struct Sides {
    QString base;
    QString ours;
    QString theirs;
};

Sides sides(int kind)
{
    Sides s{basePage(), {}, {}};
    s.ours = s.base;
    s.theirs = s.base;
    switch (kind) {
    case 0: // different places
        s.ours.insert(1000, QStringLiteral("ours "));
        s.theirs.insert(700000, QStringLiteral(" theirs"));
        break;
    case 1: // lines at the end on both
        s.ours += QStringLiteral("ours one\nours two");
        s.theirs += QStringLiteral("theirs one");
        break;
    case 2: { // one paragraph, a long one, on both
        QString paragraph;
        for (int i = 0; i < 2000; ++i)
            paragraph += QStringLiteral("word%1 ").arg(i);
        const qsizetype at = s.base.indexOf(QLatin1Char('\n'), 500000) + 1;
        s.base.insert(at, paragraph + QLatin1Char('\n'));
        s.ours = s.base;
        s.theirs = s.base;
        s.ours.insert(at + 100, QStringLiteral("OURS "));
        s.theirs.insert(at + 9000, QStringLiteral(" THEIRS"));
        break;
    }
    default: // both rewrote every line
        s.ours.replace(QStringLiteral("story"), QStringLiteral("tale"));
        s.theirs.replace(QStringLiteral("word after word"), QStringLiteral("line by line"));
        break;
    }
    return s;
}

void BM_MergeMebibytePage(benchmark::State &state)
{
    const Sides s = sides(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text_merge::merge(s.base, s.ours, s.theirs));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.base.size()) * 2);
}
BENCHMARK(BM_MergeMebibytePage)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
