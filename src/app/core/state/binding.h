#pragma once

#include "app/core/state/cubit.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

// Widgets meet holders through these two.
//
// bindState: render(state) runs now and on every change that passes `when`. A
// render sets texts, values and visibility only; it never calls a holder and
// starts no work (mirror controls under QSignalBlocker).
//
// listenState: reaction(previous, next) or reaction(next) runs on every change
// that passes `when` (not now): toasts, navigation, events to other holders.
//
// Both end when the widget or the holder is destroyed.
template <class H, class Render>
SubscriptionId bindState(H *holder, QObject *widget, Render render,
                         typename H::Filter when = {})
{
    using S = typename H::State;
    render(std::as_const(*holder).state());
    return holder->subscribe(
        widget, [render = std::move(render)](const S &, const S &next) { render(next); }, std::move(when));
}

template <class H, class Reaction>
SubscriptionId listenState(H *holder, QObject *widget, Reaction reaction,
                           typename H::Filter when = {})
{
    using S = typename H::State;
    if constexpr (std::is_invocable_v<Reaction &, const S &, const S &>) {
        return holder->subscribe(widget, std::move(reaction), std::move(when));
    } else {
        static_assert(std::is_invocable_v<Reaction &, const S &>, "reaction(next) or reaction(previous, next)");
        return holder->subscribe(
            widget, [reaction = std::move(reaction)](const S &, const S &next) { reaction(next); }, std::move(when));
    }
}
