#pragma once

#include "app/core/di/type_name.h"
#include "app/core/state/async.h"
#include "app/core/state/cubit.h"

#include <QCoroTask>
#include <concepts>
#include <type_traits>

// One handler of an event type E of a Bloc; the Bloc subclass overrides it.
template <class E>
class EventHandler {
public:
    virtual ~EventHandler() = default;

protected:
    virtual QCoro::Task<void> handle(E event) = 0;
};

// A Cubit driven by events. add(event) starts the handler for its type at once,
// as a coroutine, without waiting for handlers of earlier events: handlers run
// concurrently, and each reads the present state from state() when it starts (and
// again after each co_await if it must). A handler that throws is logged.
//
//   class CounterBloc : public Bloc<int, Increment, Reset> {
//       QCoro::Task<void> handle(Increment) override { emitState(state() + 1); co_return; }
//       QCoro::Task<void> handle(Reset) override { ... }
//   };
template <class S, class... Event>
class Bloc : public Cubit<S>, public EventHandler<Event>... {
public:
    using Cubit<S>::Cubit;

    template <class E>
        requires(std::same_as<std::remove_cvref_t<E>, Event> || ...)
    void add(E &&event)
    {
        if (this->isClosed())
            return;
        using Type = std::remove_cvref_t<E>;
        launch(this->handle(Type(std::forward<E>(event))), handlerName<Type>());
    }

    // add() whose end can be awaited (tests, flows that must follow the handler).
    // Never throws.
    template <class E>
        requires(std::same_as<std::remove_cvref_t<E>, Event> || ...)
    QCoro::Task<void> addAndWait(E event)
    {
        if (this->isClosed())
            co_return;
        try {
            co_await this->handle(std::move(event));
        } catch (...) {
            Logger::error(handlerName<E>(), std::current_exception());
        }
    }

protected:
    using EventHandler<Event>::handle...;

private:
    template <class E>
    static QString handlerName()
    {
        return readableTypeName(typeid(E)) + QStringLiteral(" handler failed");
    }
};
