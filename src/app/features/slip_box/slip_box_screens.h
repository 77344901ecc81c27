#pragma once

namespace slip_box {

// Sets the named slots the slip box provides: the quick-capture card window.
void registerScreens();

} // namespace slip_box
