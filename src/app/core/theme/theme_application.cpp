/*
 * Holds the one applied look and pushes it into the QApplication. applyTheme stores a copy first,
 * then sets style, palette, font and style sheet, and emits `changed` last, so listeners that call
 * currentTheme already get the new look.
 */
#include "app/core/theme/theme_application.h"

#include "app/core/theme/default_theme.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

namespace {

// Fusion with the look's tooltip delay and scroll-bar thickness.
class VelumarkStyle : public QProxyStyle {
public:
    // The two values are fixed for the life of a style object, which is why applyTheme creates a
    // new one for each look. QProxyStyle owns the Fusion style passed to it.
    VelumarkStyle(int tooltipWaitMs, int scrollbarThickness)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
          tooltipWaitMs_(tooltipWaitMs),
          scrollbarThickness_(scrollbarThickness)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay) return tooltipWaitMs_;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent) return scrollbarThickness_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int tooltipWaitMs_;
    int scrollbarThickness_;
};

std::unique_ptr<ThemeData> &applied()
{
    static std::unique_ptr<ThemeData> theme;
    return theme;
}

}  // namespace

ThemeNotifier &ThemeNotifier::instance()
{
    static ThemeNotifier notifier;
    return notifier;
}

// Builds the light look on first use if nothing was applied. The reference refers to the stored
// object, which the next applyTheme replaces, so don't keep it across a change of look.
const ThemeData &currentTheme()
{
    auto &theme = applied();
    if (!theme) theme = std::make_unique<ThemeData>(DefaultTheme().lightTheme());
    return *theme;
}

void applyTheme(const ThemeData &theme)
{
    applied() = std::make_unique<ThemeData>(theme);
    // Without a QApplication, as in a program with no widgets, the look is still stored and
    // announced.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const ThemeTokens &t = theme.tokens();
        // The application takes ownership of the style.
        QApplication::setStyle(new VelumarkStyle(t.tooltipWaitMs, t.scrollbarThickness));
        QApplication::setPalette(theme.palette());
        QApplication::setFont(theme.font());
        app->setStyleSheet(theme.styleSheet());
    }
    Q_EMIT ThemeNotifier::instance().changed();
}
