#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// What a person checks on a picture of `widget` (a window, a screen or an open dialog),
// as gtest failures that name the widget and the text:
// - every visible child lies inside the window;
// - no text is cut: each text a widget draws lies inside the widget and is not
//   shortened with an ellipsis, and a one-line label's text fits its contents rect;
// - each text keeps its contrast (WCAG ratio, at least contrastFloor) on the surface
//   it is drawn on, as the window shows it now.
// Fields that scroll their text (line edits, editors, item views) are left out: their
// text scrolls by design.
struct LooksRightOptions {
    // WCAG's floor for large text and the parts of controls: 3:1. (Body text is held to
    // 4.5:1 by the theme's own contrast test, colour by colour.)
    double contrastFloor = 3.0;
    // Whether every child must lie inside the window.
    bool childrenInside = true;
    // objectNames of widgets that shorten a text of the author's on purpose (a long title).
    QStringList mayElide;
};

void expectLooksRight(QWidget *widget, const QString &what = {}, const LooksRightOptions &options = {});

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
