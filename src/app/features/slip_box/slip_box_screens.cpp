/*
 * Fills the card-float screen slot with a factory that builds a new CardFloatWindow under the
 * given parent.
 */
#include "app/features/slip_box/slip_box_screens.h"

#include "app/core/di/ui_factories.h"
#include "app/features/slip_box/pages/card_float_window.h"

namespace slip_box {

void registerScreens()
{
    UiFactories::cardFloatScreen.set([](QWidget *parent) -> QWidget * { return new CardFloatWindow(parent); });
}

} // namespace slip_box
