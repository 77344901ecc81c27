#pragma once

#include "app/core/global/global.h"

class QWidget;

// The translucent backdrop behind the window (mica on Windows 11). Linux has none.
class WindowEffect {
public:
    virtual ~WindowEffect() = default;
    virtual void setEffect(QWidget *window, const WindowEffectSetting &setting) = 0;
};

class NoWindowEffect final : public WindowEffect {
public:
    void setEffect(QWidget *, const WindowEffectSetting &) override {}
};
