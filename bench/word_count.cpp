// Word and punctuation counts over a long mixed text: the hand-written counters
// against the regular-expression statement of the same rules.
#include "core/utils/helper.h"
#include "support/word_count_reference.h"

#include <benchmark/benchmark.h>

namespace {
const QString &corpus()
{
    // Made once and shared by the four benchmarks, so their times compare directly.
    static const QString text = reference::mixedCorpus(5 * 1024 * 1024); // 10 MB of UTF-16
    return text;
}

void setBytes(benchmark::State &state)
{
    // size() counts UTF-16 units, hence the factor 2: 5,242,880 units are 10,485,760 bytes for
    // each iteration. The casts keep the product in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus().size()) * 2);
}

void BM_WordCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Helper::wordCount(corpus()));
    // Called after the loop, when the iteration count is final.
    setBytes(state);
}
// Same text and same byte count as BM_WordCount, so the two throughputs give the speed-up
// directly.
void BM_WordCountRegex(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::wordCount(corpus()));
    setBytes(state);
}
void BM_TokenCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Helper::tokenCount(corpus()));
    setBytes(state);
}
void BM_TokenCountRegex(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::tokenCount(corpus()));
    setBytes(state);
}
} // namespace

BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCountRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenCountRegex)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
