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
    void setAccent(QColor accent);
    void tapImage(const QString &url) const;

    // The pieces of the whole text in text order (an empty text gives none).
    QList<Piece> build(QStringView text) const;
    // The drawn pieces of one special span, for [from, to) of it; plain spans give none.
    void appendPieces(const SpecialSpan &span, int from, int to, QList<Piece> &out) const;

    // Built once and shared by every span: the layout compares and files formats
    // by identity first, which keeps a key in a long paragraph cheap.
    const QTextCharFormat &hashTagFormat() const { return hashTag_; }
    const QTextCharFormat &boldFormat() const { return bold_; }
    const QTextCharFormat &strikethroughFormat() const { return strikethrough_; }
    const QTextCharFormat &imageNameFormat() const { return imageName_; }
    // Characters that take no width and draw nothing.
    const QTextCharFormat &hiddenFormat() const { return hidden_; }

private:
    qreal fontSize_;
    ImageTap onImageTap_;
    QColor accent_;
    QTextCharFormat hashTag_;
    QTextCharFormat bold_;
    QTextCharFormat strikethrough_;
    QTextCharFormat imageName_;
    QTextCharFormat hidden_;
};
