#pragma once

#include "app/core/state/state_holder.h"
#include "core/utils/logger.h"

#include <QPointer>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

using SubscriptionId = quint64;

// A holder of one state value of type S (S has operator==).
//
// emitState(next) replaces the state at once (state() gives it to the next line)
// and delivers (previous, next) to every subscriber, synchronously and in the
// order of subscription. A state equal to the present one is dropped once a first
// state has been emitted. A state emitted while a delivery round runs (from a
// listener) is delivered after that round, so every subscriber sees every state
// once and in order. A listener that throws is logged; the others still run.
template <class S>
class Cubit : public StateHolder {
public:
    using State = S;
    using Listener = std::function<void(const S &previous, const S &next)>;
    using Filter = std::function<bool(const S &previous, const S &next)>;

    explicit Cubit(S initial, QObject *parent = nullptr) : StateHolder(parent), state_(std::move(initial)) {}

    // Copy it before a co_await when the value at that moment matters.
    const S &state() const { return state_; }

    // listener runs for every delivered change for which when (if given) answers
    // true, as long as both context and this holder live. context is required.
    SubscriptionId subscribe(QObject *context, Listener listener, Filter when = {})
    {
        Q_ASSERT(context);
        const SubscriptionId id = ++lastId_;
        subscribers_.push_back(Subscriber{id, QPointer<QObject>(context), std::move(listener), std::move(when)});
        if (context != this)
            QObject::connect(context, &QObject::destroyed, this, [this, id] { unsubscribe(id); });
        return id;
    }

    void unsubscribe(SubscriptionId id)
    {
        for (auto &s : subscribers_)
            if (s.id == id)
                s.active = false;
        if (!delivering_)
            compact();
    }

    int subscriberCount() const
    {
        int n = 0;
        for (const auto &s : subscribers_)
            n += s.active ? 1 : 0;
        return n;
    }

protected:
    void emitState(S next)
    {
        if (isClosed())
            return;
        if (emitted_ && next == state_)
            return;
        emitted_ = true;
        S previous = std::exchange(state_, std::move(next));
        try {
            onChange(previous, state_);
        } catch (...) {
            Logger::error(QStringLiteral("state change handler failed"), std::current_exception());
        }
        pending_.emplace_back(std::move(previous), state_);
        if (delivering_)
            return;
        deliverPending();
    }

    // Called on every accepted change, before its delivery: where a holder stores it.
    virtual void onChange(const S &previous, const S &next)
    {
        Q_UNUSED(previous);
        Q_UNUSED(next);
    }

private:
    struct Subscriber {
        SubscriptionId id;
        QPointer<QObject> context;
        Listener listener;
        Filter when;
        bool active = true;
    };

    void deliverPending()
    {
        QPointer<QObject> self(this);
        delivering_ = true;
        while (!pending_.empty()) {
            const std::pair<S, S> change = std::move(pending_.front());
            pending_.pop_front();
            // Subscribers added during a round already read the present state.
            const std::size_t count = subscribers_.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (!self)
                    return;
                if (!subscribers_[i].active || !subscribers_[i].context)
                    continue;
                // Copies: a listener may subscribe (growing the vector) or unsubscribe.
                const Filter when = subscribers_[i].when;
                const Listener listener = subscribers_[i].listener;
                try {
                    if (when && !when(change.first, change.second))
                        continue;
                    if (listener)
                        listener(change.first, change.second);
                } catch (...) {
                    Logger::error(QStringLiteral("state listener failed"), std::current_exception());
                }
            }
        }
        if (!self)
            return;
        delivering_ = false;
        compact();
    }

    void compact()
    {
        std::erase_if(subscribers_, [](const Subscriber &s) { return !s.active || !s.context; });
    }

    S state_;
    bool emitted_ = false;
    bool delivering_ = false;
    SubscriptionId lastId_ = 0;
    std::vector<Subscriber> subscribers_;
    std::deque<std::pair<S, S>> pending_;
};
