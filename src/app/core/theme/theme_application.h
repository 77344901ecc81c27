#pragma once

#include "app/core/theme/theme_data.h"

#include <QObject>

class QApplication;

// The look the application shows now. Custom-painted widgets read its tokens when they
// paint; Qt repaints every widget when the palette changes, and `changed` tells the
// few that keep colours outside paint events.
class ThemeNotifier : public QObject {
    Q_OBJECT

public:
    static ThemeNotifier &instance();

Q_SIGNALS:
    void changed();
};

// The applied look (the light look until one is applied).
const ThemeData &currentTheme();
inline const ThemeTokens &currentTokens() { return currentTheme().tokens(); }

// Applies a look to the whole application: Fusion style with the look's timing hints,
// palette, font and style sheet. Widgets repaint; `ThemeNotifier::changed` is sent.
void applyTheme(const ThemeData &theme);
