#pragma once

#include "core/platform/delay.h"

#include <coroutine>
#include <list>

// Waits that end only when the test advances time; each wait remembers how long it asked for.
class ManualDelay final : public Delay {
public:
    QCoro::Task<void> wait(std::chrono::milliseconds duration) override
    {
        requested.push_back(duration);
        co_await Awaiter{this, now_ + duration.count()};
    }

    // Moves virtual time on and resumes every wait that has come due, in order.
    void advance(std::chrono::milliseconds by)
    {
        now_ += by.count();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= now_) {
                auto handle = it->handle;
                it = pending_.erase(it);
                handle.resume();
                it = pending_.begin(); // a resumed coroutine may have queued more
            } else {
                ++it;
            }
        }
    }
    qsizetype pendingCount() const { return qsizetype(pending_.size()); }

    std::vector<std::chrono::milliseconds> requested;

private:
    struct Pending {
        qint64 due;
        std::coroutine_handle<> handle;
    };
    struct Awaiter {
        ManualDelay *owner;
        qint64 due;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->pending_.push_back({due, h}); }
        void await_resume() const noexcept {}
    };
    qint64 now_ = 0;
    std::list<Pending> pending_;
};
