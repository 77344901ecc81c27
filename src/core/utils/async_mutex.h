#pragma once

#include <QCoroTask>
#include <coroutine>
#include <deque>

// Lets coroutines on one event loop take turns over a shared resource, in the
// order they asked. Hold the guard for the span of the turn:
//
//   auto turn = co_await mutex.lock();
//   ... co_await work ...
//   // the next waiter runs when `turn` goes out of scope
//
// Not thread-safe: everything runs on the thread that owns the mutex.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex *mutex) : mutex_(mutex) {}
        Guard(Guard &&o) noexcept : mutex_(std::exchange(o.mutex_, nullptr)) {}
        Guard &operator=(Guard &&o) noexcept
        {
            if (this != &o) {
                release();
                mutex_ = std::exchange(o.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release()
        {
            if (auto *m = std::exchange(mutex_, nullptr))
                m->unlock();
        }

    private:
        AsyncMutex *mutex_ = nullptr;
    };

    class LockAwaiter {
    public:
        explicit LockAwaiter(AsyncMutex *mutex) : mutex_(mutex) {}
        bool await_ready() noexcept
        {
            if (mutex_->locked_)
                return false;
            mutex_->locked_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { mutex_->waiters_.push_back(waiter); }
        // The turn was handed over by unlock(); the mutex is still marked locked.
        Guard await_resume() noexcept { return Guard(mutex_); }

    private:
        AsyncMutex *mutex_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    LockAwaiter lock() { return LockAwaiter(this); }
    bool isLocked() const { return locked_; }

private:
    void unlock()
    {
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        auto next = waiters_.front();
        waiters_.pop_front();
        next.resume();
    }

    bool locked_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};
