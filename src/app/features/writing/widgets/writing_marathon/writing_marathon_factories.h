#pragma once

namespace writing_marathon {
// Fills the slots of the marathon: the toolbar button, the clock, the goal of the word
// count and of the scaffold's strip, the change reaction's steps, and whether one runs
// (the router and the page tree ask). Each reads the registered WritingMarathonBloc
// when it is used and gives nothing while none is registered.
void registerFactories();
} // namespace writing_marathon
