#pragma once

#include "app/features/editor/rozedizeru/special_text/special_text.h"

#include <QList>
#include <QStringView>
#include <utility>

// One edit of a text: `removed` characters at `position` replaced by `added` ones.
struct TextChange {
    int position = 0;
    int removed = 0;
    int added = 0;
};

// Splits a whole text into its special texts (hashtags, bold, strikethrough, image
// links), walking it one UTF-16 code unit at a time: a start mark opens a special
// text, nothing nests inside an open one, and an open one runs until its end mark or
// the end of its paragraph (a line break ends a hashtag; bold, strikethrough and image
// links reaching one are plain). The text between special texts is plain.
//
// retokenize() brings the spans of a text up to date after one edit without walking
// the whole text again: it restarts from the walk's state where the edit begins and
// stops as soon as the walk is back in the state the old spans record after the edit;
// everything after that point is the old spans, shifted.
class MarkTokenizer {
public:
    static QList<SpecialSpan> tokenize(QStringView text);

    // `spans` are those of the text before `change`; `text` is the text after it.
    // Answers the range [first, second) of `text` whose drawing may differ.
    static std::pair<int, int> retokenize(QList<SpecialSpan> &spans, QStringView text, TextChange change);
};
