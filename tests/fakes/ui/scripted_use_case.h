#pragma once

#include "domain/core/usecase.h"

#include <QList>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// A use case whose answers a test scripts:
// - answers are given in order (queue()), the default answer after they run out;
// - throwNext(error) makes the next call throw it;
// - hold() makes calls wait until release() (one) or releaseAll(), to overlap calls;
// - calls records every parameter it was called with, onCall sees each one.
template <class T, class P = NoParams>
class ScriptedUseCase : public UseCase<T, P> {
public:
    explicit ScriptedUseCase(DataResponse<T> defaultAnswer = DataResponse<T>::ok()) : defaultAnswer_(std::move(defaultAnswer)) {}

    QCoro::Task<DataResponse<T>> call(P params) override
    {
        calls.append(params);
        if (onCall)
            onCall(params);
        std::optional<std::exception_ptr> error;
        if (!errors_.empty()) {
            error = errors_.front();
            errors_.pop_front();
        }
        std::optional<DataResponse<T>> answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        if (holding_) {
            Held held{this};
            co_await held;
        }
        if (error)
            std::rethrow_exception(*error);
        co_return answer ? *answer : answerFor(params);
    }

    void queue(DataResponse<T> answer) { answers_.push_back(std::move(answer)); }
    void setDefault(DataResponse<T> answer) { defaultAnswer_ = std::move(answer); }
    // The answer of a call beyond the queued ones, built from its parameter.
    void answerWith(std::function<DataResponse<T>(const P &)> make) { make_ = std::move(make); }
    template <class E>
    void throwNext(E error)
    {
        errors_.push_back(std::make_exception_ptr(std::move(error)));
    }

    void hold() { holding_ = true; }
    // Lets the oldest held call go on.
    void release()
    {
        if (waiting_.empty())
            return;
        auto h = waiting_.front();
        waiting_.pop_front();
        h.resume();
    }
    // Stops holding and lets every held call go on, oldest first.
    void releaseAll()
    {
        holding_ = false;
        while (!waiting_.empty())
            release();
    }
    qsizetype heldCount() const { return qsizetype(waiting_.size()); }

    QList<P> calls;
    std::function<void(const P &)> onCall;

private:
    struct Held {
        ScriptedUseCase *owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->waiting_.push_back(h); }
        void await_resume() const noexcept {}
    };

    DataResponse<T> answerFor(const P &params) const { return make_ ? make_(params) : defaultAnswer_; }

    DataResponse<T> defaultAnswer_;
    std::function<DataResponse<T>(const P &)> make_;
    std::deque<DataResponse<T>> answers_;
    std::deque<std::exception_ptr> errors_;
    bool holding_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};
