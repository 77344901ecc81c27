/*
 * Paints one glyph in a colour looked up from the current tokens at each paint, so a change of
 * look needs nothing more than the repaint requested in the constructor.
 */
#include "app/widgets/button/glyph_label.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"

#include <QPainter>

GlyphLabel::GlyphLabel(QString glyph, Ink ink, int size, QWidget *parent)
    : QWidget(parent), glyph_(std::move(glyph)), ink_(ink), size_(size)
{
    setFixedSize(size_, size_);
    // Clicks fall through to whatever widget lies behind the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

QColor GlyphLabel::ink() const { return currentTokens().*ink_; }

void GlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(QRect(0, 0, size_, size_), glyphPixmap(glyph_, ink(), size_, devicePixelRatioF()));
}
