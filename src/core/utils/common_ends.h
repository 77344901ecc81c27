#pragma once

#include <QtGlobal>

#include <algorithm>

// How much two sequences (texts, lists of lines or words) share at their start and at
// their end; the shared end never reaches into the shared start, so what lies between
// them is what differs.
struct CommonEnds {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

template <typename A, typename B>
CommonEnds commonEnds(const A &a, const B &b)
{
    const qsizetype shorter = std::min<qsizetype>(a.size(), b.size());
    CommonEnds ends;
    while (ends.prefix < shorter && a[ends.prefix] == b[ends.prefix])
        ++ends.prefix;
    while (ends.suffix < shorter - ends.prefix && a[a.size() - 1 - ends.suffix] == b[b.size() - 1 - ends.suffix])
        ++ends.suffix;
    return ends;
}
