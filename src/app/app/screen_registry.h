#pragma once

// Sets the named factories of ui_factories.h to the screens and dialogs that provide
// them. Called once by start-up, before the window opens; throws std::logic_error
// when a required slot is still empty afterwards.
void registerScreens();
