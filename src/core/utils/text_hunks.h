#pragma once

#include <QList>
#include <QStringView>

// What changed from one text to another, as ranges: the few places where a pulled or
// merged text differs from the one an editor shows, so that only they are edited.
namespace text_hunks {

// `removed` characters of the old text at `from` give way to `added` characters of the
// new text at `newFrom`.
struct Hunk {
    qsizetype from = 0;
    qsizetype removed = 0;
    qsizetype newFrom = 0;
    qsizetype added = 0;
    bool operator==(const Hunk &) const = default;
};

// The work (steps of the diff) past which the rest of a region is taken as one hunk.
inline constexpr qint64 defaultBudget = 4'000'000;

// The hunks that turn `before` into `after`, in order, apart from each other, none
// inside a surrogate pair or between a carriage return and its line feed. The shared
// start and end are stripped first, then lines are compared, then the characters
// inside the lines that changed; the cost follows the size of the change, and past
// `budget` steps a region (or the whole middle) is one hunk.
QList<Hunk> diff(QStringView before, QStringView after, qint64 budget = defaultBudget);

} // namespace text_hunks
