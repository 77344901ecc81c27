#pragma once

#include <QString>
#include <optional>

// Three-way merges of page texts: what two sides made of one text they both started from.
//
// Each side's changes to the base are found by a diff of lines; where both sides changed
// the same lines, those lines are diffed again word by word. The merge then walks the
// base once: text neither side changed is written once, a range either side deleted is
// left out, and what each side typed is written whole where it typed it; where both typed
// at one place, ours and then theirs (a run one side's text already holds, as after a
// merge of the other's, once; so is a run the other side's nearby run holds whole, as when
// a merge of ours placed it elsewhere). Each diff strips the common start and end first and
// works within a budget, so that the cost follows the size of the change; past the budget
// (some 60 ms of work) the texts are not merged at all.
namespace text_merge {

struct Merged {
    QString text;
    // No place had to keep both sides' versions of one passage.
    bool clean = true;
};

// None when the texts cannot be merged (a NUL character, or the difference is too large
// to be merged within the budget of work).
std::optional<Merged> merge(const QString &base, const QString &ours, const QString &theirs);

// Whether `other` still holds every word `changed` added to `base` (spaces and line breaks
// aside), each where a diff of `changed` and `other` keeps it: true when `changed` added
// none. False when it cannot be told (a NUL character, or a difference too large for the
// budget). Time follows the size of the changes, not of the texts.
bool keepsAdditions(const QString &base, const QString &changed, const QString &other);

} // namespace text_merge
