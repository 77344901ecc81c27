#pragma once

#include <QString>
#include <optional>

// Three-way merges of page texts: what two sides made of one text they both started from.
//
// Lines first (libgit2's merge of files); where both sides changed the same lines, those
// lines are merged again word by word, so that two sentences typed into one paragraph both
// stay. Where both changed the same words, both versions are kept, ours first: nothing
// either side typed is dropped. Both steps diff in time near the size of the texts times
// the size of the difference; a region too large to merge by words keeps both sides'
// lines.
namespace text_merge {

struct Merged {
    QString text;
    // No region had to keep both sides' versions of one passage.
    bool clean = true;
};

// None when the texts cannot be merged at all (a NUL character, or the merge failed).
std::optional<Merged> merge(const QString &base, const QString &ours, const QString &theirs);

// Whether `other` still holds every word `changed` added to `base` (spaces and line breaks
// aside), each where a diff of `changed` and `other` keeps it: true when `changed` added
// none. False when it cannot be told (a NUL character, or the diff failed).
bool keepsAdditions(const QString &base, const QString &changed, const QString &other);

// Where `position` in `before` lies in `after`, which a merge made from it: the same place
// when it lies in a part both texts share at their start or end (an end of a few
// characters only is taken for chance), or after the same preceding text; otherwise
// clamped to `after`.
int mapPosition(const QString &before, const QString &after, int position);

} // namespace text_merge
