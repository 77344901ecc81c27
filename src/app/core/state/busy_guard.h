#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

// Sets a busy flag (a spinner, a loading state, a button's progress) for one
// scope: apply(true) at construction, apply(false) on every exit path, a throw
// and a destroyed coroutine frame included. With a context, apply is skipped once
// the context is gone (a widget closed while the work ran).
class BusyGuard {
public:
    explicit BusyGuard(std::function<void(bool busy)> apply) : apply_(std::move(apply)), hasContext_(false)
    {
        if (apply_)
            apply_(true);
    }
    BusyGuard(QObject *context, std::function<void(bool busy)> apply)
        : apply_(std::move(apply)), context_(context), hasContext_(true)
    {
        if (apply_ && context_)
            apply_(true);
    }
    // A plain flag (a member the guard must outlive).
    explicit BusyGuard(bool &flag) : BusyGuard([&flag](bool busy) { flag = busy; }) {}

    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
    ~BusyGuard() { release(); }

    // Ends the busy scope early; later calls do nothing.
    void release()
    {
        auto apply = std::exchange(apply_, nullptr);
        if (!apply || (hasContext_ && !context_))
            return;
        try {
            apply(false);
        } catch (...) {
            // A destructor must not throw; a failing reset has nothing to undo.
        }
    }

private:
    std::function<void(bool)> apply_;
    QPointer<QObject> context_;
    bool hasContext_;
};
