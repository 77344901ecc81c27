#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

// The four inline marks of the editor. A special text stands for its whole source
// (marks included) and changes only how it is drawn; the text itself is never changed.
enum class SpecialTextKind { hashTag, strikethrough, bold, imageLink };

// One special text found in the whole text.
struct SpecialSpan {
    SpecialTextKind kind = SpecialTextKind::hashTag;
    int start = 0;       // offset of the first character of its start mark
    int end = 0;         // one past its last character; the text's end when never closed
    bool closed = false; // its end mark was read
    bool styled = false; // false: drawn plain, in the field's base style
    // The characters drawn: [start, end) except for an image link, whose bracketed
    // name alone is shown (the rest takes no width).
    int shownStart = 0;
    int shownEnd = 0;
    QString link; // the image address of a styled image link

    int length() const { return end - start; }
    bool operator==(const SpecialSpan &) const = default;
};

// "#" up to the next space or the end of its paragraph.
struct HashTagText {
    static constexpr QChar flag = u'#';
    static constexpr QChar endFlag = u' ';
};

struct StrikethroughText {
    static inline const QString flag = QStringLiteral("~~");
    static inline const QString endFlag = QStringLiteral("~~");
};

struct BoldText {
    static inline const QString flag = QStringLiteral("**");
    static inline const QString endFlag = QStringLiteral("**");
    // Bold and strikethrough are drawn plain when they contain a line break.
    static inline const QRegularExpression regExp{QStringLiteral("[\\r\\n]")};
};

struct ImageLink {
    static inline const QString flag = QStringLiteral("![");
    static constexpr QChar endFlag = u')';
    static inline const QRegularExpression nameRegExp{QStringLiteral("\\[([^\\s]+)\\]"),
                                                      QRegularExpression::UseUnicodePropertiesOption};
    static inline const QRegularExpression linkRegExp{QStringLiteral("((https|http)?:\\/\\/)[^\\s\\)]+"),
                                                      QRegularExpression::UseUnicodePropertiesOption};
    static inline const QRegularExpression endRegExp{QStringLiteral("\\s|[\\r\\n]"),
                                                     QRegularExpression::UseUnicodePropertiesOption};
};

namespace special_text {

int startMarkLength(SpecialTextKind kind);

// Whitespace as the marks' patterns mean it (\s with Unicode properties, plus line breaks).
bool isWhitespace(QChar c);

// The finished span of a special text of `kind` over text[start, end): whether it is
// styled and which part of it is shown.
SpecialSpan finish(SpecialTextKind kind, QStringView text, int start, int end, bool closed);

} // namespace special_text
