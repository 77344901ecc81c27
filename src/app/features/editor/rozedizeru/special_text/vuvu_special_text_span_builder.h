#pragma once

#include "app/features/editor/rozedizeru/special_text/special_text.h"

#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <functional>
#include <optional>

// How the editor draws its marks: the character formats of each special text and
// the image-tap callback. The field's base style (font, size, line height, colour)
// comes from the editor; a special span sets only the attributes of its kind.
class VuvuSpecialTextSpanBuilder {
public:
    using ImageTap = std::function<void(const QString &url)>;

    // One run of the text: plain, or (part of) a special text drawn in `format`.
    struct Piece {
        int start = 0;
        int end = 0;
        std::optional<SpecialTextKind> kind; // none: plain
        bool hidden = false;                 // an image link's characters around its name
        QTextCharFormat format;              // empty for plain pieces
    };

    VuvuSpecialTextSpanBuilder(qreal fontSize, ImageTap onImageTap, QColor accent);

    qreal fontSize() const { return fontSize_; }
    const QColor &accent() const { return accent_; }
    void setAccent(QColor accent) { accent_ = std::move(accent); }
    void tapImage(const QString &url) const;

    // The pieces of the whole text in text order (an empty text gives none).
    QList<Piece> build(QStringView text) const;
    // The drawn pieces of one special span, for [from, to) of it; plain spans give none.
    void appendPieces(const SpecialSpan &span, int from, int to, QList<Piece> &out) const;

    QTextCharFormat hashTagFormat() const;
    QTextCharFormat boldFormat() const;
    QTextCharFormat strikethroughFormat() const;
    QTextCharFormat imageNameFormat() const;
    // Characters that take no width and draw nothing.
    static QTextCharFormat hiddenFormat();

private:
    qreal fontSize_;
    ImageTap onImageTap_;
    QColor accent_;
};
