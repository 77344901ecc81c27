#pragma once

#include "domain/core/data_response.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// Holds an operation in flight until the test opens it. Opening resumes every
// waiting operation in the order it arrived; an open gate lets everything through.
class FakeGate {
public:
    void open()
    {
        open_ = true;
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto handle : waiting)
            handle.resume();
    }
    void close() { open_ = false; }
    bool isOpen() const { return open_; }
    qsizetype waitingCount() const { return qsizetype(waiting_.size()); }

    auto operator co_await()
    {
        struct Awaiter {
            FakeGate *gate;
            bool await_ready() const noexcept { return gate->open_; }
            void await_suspend(std::coroutine_handle<> h) { gate->waiting_.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool open_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

// What every in-memory repository fake lets a test see and steer. Operations are
// named by their C++ names ("get", "update", "delete_", "createMany", ...).
class FakeReposityControls {
public:
    // Every operation called, in order.
    QStringList calls;
    // An operation named here throws this error (through the returned task) instead of working.
    QHash<QString, std::exception_ptr> throwOn;
    // An operation named here answers success false with `failure` and changes nothing.
    QSet<QString> failOn;
    FailurePtr failure;
    // Runs while the operation is in flight: after its work, before it answers.
    QHash<QString, std::function<void()>> whileRunning;
    // The operation waits for this gate after its work, before it answers.
    QHash<QString, std::shared_ptr<FakeGate>> holdOn;

    qsizetype callCount(const QString &op) const { return calls.count(op); }
    bool wasCalled(const QString &op) const { return calls.contains(op); }

    template <class E>
    void throwIn(const QString &op, E error)
    {
        throwOn[op] = std::make_exception_ptr(std::move(error));
    }
    std::shared_ptr<FakeGate> hold(const QString &op)
    {
        auto gate = std::make_shared<FakeGate>();
        holdOn[op] = gate;
        return gate;
    }

protected:
    // Records the call and throws when asked to; true when the call must fail.
    bool enter(const QString &op)
    {
        calls.append(op);
        if (const auto it = throwOn.constFind(op); it != throwOn.cend())
            std::rethrow_exception(*it);
        return failOn.contains(op);
    }

    template <class T>
    DataResponse<T> refused() const
    {
        return DataResponse<T>::fail(failure);
    }

    QCoro::Task<void> inFlight(QString op)
    {
        if (const auto hook = whileRunning.value(op))
            hook();
        if (const auto gate = holdOn.value(op))
            co_await *gate;
    }
};
