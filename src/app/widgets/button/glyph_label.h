#pragma once

#include "app/core/theme/theme_tokens.h"

#include <QString>
#include <QWidget>

// One glyph in a colour of the look, drawn at every paint: unlike a label holding a
// pixmap made once, it follows a change of look at once.
class GlyphLabel : public QWidget {
    Q_OBJECT

public:
    using Ink = QColor ThemeTokens::*;

    GlyphLabel(QString glyph, Ink ink, int size, QWidget *parent = nullptr);

    QColor ink() const;
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString glyph_;
    Ink ink_;
    int size_;
};
