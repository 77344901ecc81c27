#pragma once

class QWidget;

// A control that changes its value by the wheel (a slider) takes the wheel only while it
// has the focus; otherwise the wheel goes on to what holds it, so a page scrolled with the
// wheel scrolls on when the control passes under the pointer, instead of changing it.
void takeWheelOnlyWithFocus(QWidget *control);
