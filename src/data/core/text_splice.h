#pragma once

#include <QString>
#include <QStringView>

// One edit of a text: `removed` code units at `start` replaced by `inserted`. between()
// finds the one range where two texts differ (their common prefix and suffix left out),
// so that a save can store what was typed rather than the whole page.
struct TextSplice {
    qsizetype start = 0;
    qsizetype removed = 0;
    QString inserted;

    // The change that turns before into after. Its ends never split a surrogate pair, so
    // `inserted` is always valid UTF-16 when `after` is. Costs one comparison of each end
    // at memcmp speed, plus a copy of the inserted text.
    static TextSplice between(QStringView before, QStringView after);

    // Whether the range lies inside a text of that length.
    bool fits(qsizetype length) const { return start >= 0 && removed >= 0 && start <= length - removed; }
    // Replaces the range in place; text must fit.
    void applyTo(QString &text) const { text.replace(start, removed, inserted); }
    bool isEmpty() const { return removed == 0 && inserted.isEmpty(); }
};

// The text as the store gives it back: UTF-8 cannot hold a lone surrogate, so one turns
// into U+FFFD on the way in. A text without surrogates is given back as it is.
QString storedFormOf(const QString &text);
