#pragma once

#include <functional>

class QWidget;

// Runs `retranslate` on every language change `widget` receives (DesktopApp sends one to
// every widget when the language code changes), for as long as the widget lives: the
// one handler of QEvent::LanguageChange, instead of a changeEvent override per widget.
// The widget sets its texts itself once, when it is made.
void onLanguageChange(QWidget *widget, std::function<void()> retranslate);
