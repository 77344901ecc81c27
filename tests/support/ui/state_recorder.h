/*
 * Subscribes to a holder on construction and appends each next state to a public list, which a
 * test reads or clears.
 */
#pragma once

#include <QList>
#include <QObject>
#include <memory>

// Every state a holder delivers from now on, in order.
template <class H>
class StateRecorder {
public:
    using State = typename H::State;

    explicit StateRecorder(H &holder) : context_(std::make_unique<QObject>())
    {
        holder.subscribe(context_.get(), [this](const State &, const State &next) { states.append(next); });
    }

    qsizetype count() const { return states.size(); }
    // Needs a recorded state: QList::last() must not be called on an empty list.
    const State &last() const { return states.last(); }
    void clear() { states.clear(); }

    QList<State> states;

private:
    std::unique_ptr<QObject> context_;
};
