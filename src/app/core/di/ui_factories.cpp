/*
 * Each slot adds itself to one shared list when constructed, and the start-up check walks that
 * list to report all empty slots in a single exception.
 */
#include "app/core/di/ui_factories.h"

#include <stdexcept>
#include <string>

namespace {
// Filled while the slots are made, before main; read after.
std::vector<UiSlot *> &registry()
{
    // Built on first call, so a slot constructed during static initialisation finds the list
    // ready.
    static std::vector<UiSlot *> list;
    return list;
}
} // namespace

UiSlot::UiSlot(const char *name) : name_(name)
{
    registry().push_back(this);
}

const std::vector<UiSlot *> &UiSlot::all()
{
    return registry();
}

namespace UiFactories {

void checkRequired()
{
    std::string missing;
    for (const UiSlot *slot : UiSlot::all()) {
        if (slot->isSet())
            continue;
        missing += missing.empty() ? "" : ", ";
        missing += slot->name();
    }
    if (!missing.empty())
        throw std::logic_error("required UI slots are not set: " + missing);
}

} // namespace UiFactories
