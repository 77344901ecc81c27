#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>

// co_await nextTurn(): resumes the awaiting coroutine from the event loop, after the
// events already posted (a stream's queued deliveries among them). Without an
// application it goes on at once.
struct NextTurn {
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

inline NextTurn nextTurn()
{
    return {};
}
