#pragma once

#include "app/core/state/cubit.h"

#include <optional>

class Injector;

struct SideMenuState {
    bool isShow = true;
    bool operator==(const SideMenuState &) const = default;
};

// Whether the side menu is shown; each change is persisted as the profile's
// `showSideMenu`, without sending settings to the server.
class SideMenuCubit : public Cubit<SideMenuState> {
public:
    SideMenuCubit(Injector &locator, bool isShow, QObject *parent = nullptr);

    // Shows or hides it; without a value, flips it.
    void toggle(std::optional<bool> isShow = std::nullopt);

protected:
    void onChange(const SideMenuState &previous, const SideMenuState &next) override;

private:
    Injector &locator_;
};
