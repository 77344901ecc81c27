#pragma once

namespace setting_screens {
// Fills the slots of the settings dialog and the setting panel.
void registerFactories();
}
