#include "support/ui/looks_right.h"

#include <QAbstractScrollArea>
#include <QGraphicsEffect>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// One text as a widget's painting draws it, in the widget's coordinates.
struct DrawnText {
    QString text;
    QRectF box;    // from the ascent above the baseline to the descent below, as wide as its advance
    QRectF ink;    // what its glyphs cover
    QColor colour; // the pen's, with the painter's opacity in its alpha
};

// A paint engine that keeps the texts drawn through it and draws nothing else.
class TextRecordingEngine final : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyOpacity)
            opacity_ = state.opacity();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(p);
        QColor colour = pen_.color();
        colour.setAlphaF(colour.alphaF() * opacity_);
        texts.append({item.text(), transform_.mapRect(box), transform_.mapRect(ink), colour});
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> texts;

private:
    QTransform transform_;
    QPen pen_;
    qreal opacity_ = 1;
};

// A device as large and as dense as the widget it records, so fonts resolve as on screen.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(const QWidget *widget)
        : size_(widget->size()), dpiX_(widget->logicalDpiX()), dpiY_(widget->logicalDpiY())
    {
    }
    QPaintEngine *paintEngine() const override { return &engine_; }
    const QList<DrawnText> &texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return int(size_.width() * 25.4 / dpiX_);
        case PdmHeightMM: return int(size_.height() * 25.4 / dpiY_);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX: return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY: return dpiY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    mutable TextRecordingEngine engine_;
};

// The texts `widget` draws itself (its children left out).
QList<DrawnText> textsDrawnBy(QWidget *widget)
{
    TextRecorder recorder(widget);
    // An effect (a shadow, a fade) draws the widget through a picture, whose texts would
    // be lost: it is off while the texts are taken.
    QGraphicsEffect *effect = widget->graphicsEffect();
    const bool effectOn = effect && effect->isEnabled();
    if (effectOn)
        effect->setEnabled(false);
    widget->render(&recorder, QPoint(), QRegion(widget->rect()), {});
    if (effectOn)
        effect->setEnabled(true);
    return recorder.texts();
}

QString describe(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->objectName());
    return name;
}

std::string rectText(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1)
        .toStdString();
}

// Emoji draw in their own colours, whatever the pen: their contrast is the picture's.
bool isEmoji(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const bool pictograph = (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
                                (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0xFE0F ||
                                c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF);
        if (!pictograph)
            return false;
    }
    return true;
}

bool isScrollViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Widgets whose text scrolls inside them by design, and what lies in a scrolled viewport.
bool scrollsItsText(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractScrollArea *>(widget) ||
           isScrollViewport(widget);
}

bool insideScrolledViewport(const QWidget *widget, const QWidget *top)
{
    if (widget == top)
        return false;
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (isScrollViewport(w))
            return true;
    return false;
}

// What of `widget` the window shows: its rect cut by every ancestor's, in window coordinates.
QRect shownPart(const QWidget *widget, const QWidget *top)
{
    if (widget == top)
        return top->rect();
    QRect shown(widget->mapTo(top, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        shown &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    return shown & top->rect();
}

// The surface under a text: the colour most of the pixels around its box have (its
// first and last rows and columns, where glyphs seldom reach), taken in steps of 16
// per channel so that a gradient counts as one colour, and averaged within that step.
QColor surfaceColour(const QImage &picture, const QRect &area)
{
    struct Bin {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    QHash<QRgb, Bin> bins;
    const QRect inside = area & picture.rect();
    const auto note = [&](int x, int y) {
        const QRgb rgb = picture.pixel(x, y);
        Bin &bin = bins[rgb & 0xf0f0f0];
        ++bin.count;
        bin.r += qRed(rgb);
        bin.g += qGreen(rgb);
        bin.b += qBlue(rgb);
    };
    for (int x = inside.left(); x <= inside.right(); ++x) {
        note(x, inside.top());
        note(x, inside.bottom());
    }
    for (int y = inside.top() + 1; y < inside.bottom(); ++y) {
        note(inside.left(), y);
        note(inside.right(), y);
    }
    Bin best;
    for (const Bin &bin : std::as_const(bins))
        if (bin.count > best.count)
            best = bin;
    if (best.count == 0)
        return {};
    return QColor(int(best.r / best.count), int(best.g / best.count), int(best.b / best.count));
}

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor blended(const QColor &over, const QColor &under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// A one-line plain label's text against the room its contents rect gives it.
void expectLabelTextFits(const QLabel *label, const std::string &where)
{
    if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
        return;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
    int width = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        width = std::max(width, label->fontMetrics().horizontalAdvance(line));
    EXPECT_LE(width, room.width() + 1) << where << describe(label).toStdString() << " cuts \""
                                       << label->text().toStdString() << "\": " << width << " px in "
                                       << room.width();
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void expectLooksRight(QWidget *widget, const QString &what, const LooksRightOptions &options)
{
    ASSERT_NE(widget, nullptr);
    QWidget *top = widget->window();
    const std::string where = what.isEmpty() ? std::string() : what.toStdString() + ": ";
    QImage picture = top->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    if (ratio != 1)
        picture = picture.scaled(top->size());

    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.prepend(widget);
    for (QWidget *w : std::as_const(widgets)) {
        // A child window (a pop-up, a tooltip) and what it holds are pictures of their own.
        if (w->window() != top || (w != widget && (w->isWindow() || !w->isVisibleTo(widget))) || !w->isVisible() ||
            w->size().isEmpty())
            continue;
        const QRect inWindow(w->mapTo(top, QPoint(0, 0)), w->size());
        if (options.childrenInside && w != top && !insideScrolledViewport(w, top))
            EXPECT_TRUE(top->rect().contains(inWindow))
                << where << describe(w).toStdString() << " at " << rectText(inWindow) << " lies outside the window "
                << rectText(top->rect());
        if (scrollsItsText(w))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            expectLabelTextFits(label, where);

        const QRect shown = shownPart(w, top);
        // What the glyphs cover must lie inside; their bounds are rounded out, and
        // antialiasing may reach a pixel and a half past it.
        const QRectF room = QRectF(w->rect()).adjusted(-1.5, -1.5, 1.5, 1.5);
        for (const DrawnText &text : textsDrawnBy(w)) {
            // Nothing to see: white space, or a mark of no width (a variation selector).
            if (text.text.trimmed().isEmpty() || text.box.width() < 0.5)
                continue;
            const std::string said = describe(w).toStdString() + " draws \"" + text.text.toStdString() + "\"";
            if (!options.mayElide.contains(w->objectName()))
                EXPECT_FALSE(text.text.contains(QChar(0x2026))) << where << said << ", shortened";
            EXPECT_TRUE(room.contains(text.ink))
                << where << said << " at " << rectText(text.ink) << ", cut by its bounds " << rectText(w->rect());
            if (!w->isEnabled() || text.colour.alpha() == 0 || isEmoji(text.text))
                continue;
            const QRect box =
                text.box.translated(w->mapTo(top, QPoint(0, 0))).toAlignedRect().adjusted(-1, -1, 1, 1) & shown;
            if (box.width() < 2 || box.height() < 2)
                continue;
            const QColor surface = surfaceColour(picture, box);
            const QColor ink = blended(text.colour, surface);
            const double contrast = contrastRatio(ink, surface);
            EXPECT_GE(contrast, options.contrastFloor)
                << where << said << " in " << ink.name().toStdString() << " on " << surface.name().toStdString()
                << ": contrast " << contrast;
        }
    }
}
