// The three-way merge of page texts two machines changed, and the check of a pulled text
// pushed over this machine's own (keepsAdditions), beside their targets, and beside
// `git merge-file` run as a process on the same texts.
//
// Targets (the counter `target_ms`): a 1 MiB page with a few edits on each side, 20 ms
// for the merge and for keepsAdditions; the worst inputs (both sides rewrote every line
// of 1 MiB, one line of 1 MB changed on both, 100 KB of one repeated word, two unrelated
// rewrites of 1 MiB), 200 ms, answered with a merge or, past the budget of work, with none
// (the caller then keeps the author's text and the other side's as a page version). The
// merge runs on the UI thread during a pull, where no turn may take 100 ms: the budget is
// set so that every worst input is answered within about 60 ms, on a loaded machine too.
#include "core/utils/text_merge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString writersPage()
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

enum Kind {
    fewEdits,
    linesAtTheEnd,
    longParagraphOnBoth,
    everyLineOnBoth,
    oneLongLine,
    oneRepeatedWord,
    unrelatedRewrites,
};

Sides sides(int kind)
{
    Sides s;
    switch (kind) {
    case fewEdits:
        s.base = writersPage();
        s.ours = s.base;
        s.theirs = s.base;
        s.ours.insert(1000, QStringLiteral("ours "));
        s.ours.insert(600000, QStringLiteral("ours again "));
        s.theirs.insert(s.theirs.indexOf(QLatin1Char('\n'), 1000) + 1, QStringLiteral("A line of theirs.\n"));
        s.theirs.insert(700000, QStringLiteral(" theirs"));
        s.theirs.remove(900000, 30);
        break;
    case linesAtTheEnd:
        s.base = writersPage();
        s.ours = s.base + QStringLiteral("ours one\nours two");
        s.theirs = s.base + QStringLiteral("theirs one");
        break;
    case longParagraphOnBoth: {
        s.base = writersPage();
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
    case everyLineOnBoth:
        s.base = writersPage();
        s.ours = s.base;
        s.theirs = s.base;
        s.ours.replace(QStringLiteral("story"), QStringLiteral("tale"));
        s.theirs.replace(QStringLiteral("word after word"), QStringLiteral("line by line"));
        break;
    case oneLongLine:
        s.base = writersPage().replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.ours = s.base;
        s.theirs = s.base;
        s.ours.insert(s.ours.indexOf(QLatin1Char(' '), 2000) + 1, QStringLiteral("ours "));
        s.ours.insert(s.ours.indexOf(QLatin1Char(' '), 800000) + 1, QStringLiteral("ours at the end "));
        s.theirs.insert(s.theirs.indexOf(QLatin1Char(' '), 400000) + 1, QStringLiteral("theirs "));
        break;
    case oneRepeatedWord:
        for (int i = 0; s.base.size() < 100 * 1024; ++i)
            s.base += QStringLiteral("word ");
        s.ours = s.base;
        s.theirs = s.base;
        s.ours.insert(5000, QStringLiteral("ours "));
        s.ours.insert(60000, QStringLiteral("more "));
        s.theirs.insert(30000, QStringLiteral("theirs "));
        s.theirs.remove(80000, 50);
        break;
    default:
        for (int i = 0; s.base.size() < 1024 * 1024; ++i) {
            s.base += QStringLiteral("b%1 ").arg(i);
            s.ours += QStringLiteral("o%1 ").arg(i);
            s.theirs += QStringLiteral("t%1 ").arg(i);
        }
        break;
    }
    return s;
}

const char *nameOf(int kind)
{
    static const char *names[] = {"few edits each side",      "lines at the end on both", "a long paragraph on both",
                                  "every line on both (worst)", "one line of 1 MB (worst)", "one repeated word, 100 KB (worst)",
                                  "unrelated rewrites (worst)"};
    return names[kind];
}

double targetOf(int kind)
{
    return kind <= longParagraphOnBoth ? 20 : 200;
}

void BM_Merge(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const Sides s = sides(kind);
    bool merged = false;
    for (auto _ : state) {
        const auto result = text_merge::merge(s.base, s.ours, s.theirs);
        merged = result.has_value();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(nameOf(kind)) + (merged ? ", merged" : ", not merged: kept as a version"));
    state.counters["target_ms"] = targetOf(kind);
}
BENCHMARK(BM_Merge)->DenseRange(fewEdits, unrelatedRewrites)->Unit(benchmark::kMillisecond)->UseRealTime();

// What pushedOver asks of every pull of a page this machine pushed: whether the pulled
// text still holds what this machine added.
void BM_KeepsAdditions(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const Sides s = sides(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(text_merge::keepsAdditions(s.base, s.ours, s.theirs));
    state.SetLabel(nameOf(kind));
    state.counters["target_ms"] = targetOf(kind);
}
BENCHMARK(BM_KeepsAdditions)->DenseRange(fewEdits, unrelatedRewrites)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same texts through `git merge-file -p` as a whole process, for comparison.
void BM_GitMergeFile(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty()) {
        state.SkipWithError("git is not installed");
        return;
    }
    const Sides s = sides(kind);
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QString &text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        return file.write(text.toUtf8()) >= 0;
    };
    if (!write("base", s.base) || !write("ours", s.ours) || !write("theirs", s.theirs)) {
        state.SkipWithError("the texts could not be written");
        return;
    }
    const QStringList arguments{QStringLiteral("merge-file"), QStringLiteral("-p"), dir.filePath(QStringLiteral("ours")),
                                dir.filePath(QStringLiteral("base")), dir.filePath(QStringLiteral("theirs"))};
    for (auto _ : state) {
        QProcess process;
        process.start(git, arguments);
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetLabel(nameOf(kind));
}
BENCHMARK(BM_GitMergeFile)->DenseRange(fewEdits, unrelatedRewrites)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
