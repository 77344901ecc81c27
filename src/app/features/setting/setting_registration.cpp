/*
 * Stores in two UiFactories slots the lambdas that build a new, parentless settings dialog or
 * setting panel per call.
 */
#include "app/features/setting/setting_registration.h"

#include "app/core/di/ui_factories.h"
#include "app/features/setting/setting_dialog.h"
#include "app/features/setting/setting_panel.h"

void setting_screens::registerFactories()
{
    UiFactories::settingDialog.set([]() -> QWidget * { return new SettingDialog; });
    UiFactories::settingPanel.set([]() -> QWidget * { return new SettingPanel; });
}
