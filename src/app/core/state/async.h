#pragma once

#include "core/utils/logger.h"
#include "domain/core/data_response.h"

#include <QCoroTask>
#include <QString>
#include <concepts>
#include <exception>
#include <type_traits>

namespace state_detail {
template <class T>
QCoro::Task<void> runLaunched(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        Logger::error(what, std::current_exception());
    }
}

template <class T>
QCoro::Task<DataResponse<T>> failedTask(FailurePtr failure)
{
    co_return DataResponse<T>::fail(std::move(failure));
}

template <class T>
struct IsDataResponseTask : std::false_type {};
template <class T>
struct IsDataResponseTask<QCoro::Task<DataResponse<T>>> : std::true_type {
    using Value = T;
};
} // namespace state_detail

// Starts a coroutine that nobody awaits (a multi-step flow of a widget, an event
// handler). Whatever it throws is caught and logged under `what`; nothing escapes
// into a Qt slot. The task has already run to its first suspension when launch
// is called (QCoro tasks start at once).
template <class T>
void launch(QCoro::Task<T> task, QString what)
{
    state_detail::runLaunched(std::move(task), std::move(what));
}

// A task answering a DataResponse that never throws: an error thrown by the
// operation becomes a failed response carrying it.
template <class T>
QCoro::Task<DataResponse<T>> guarded(QCoro::Task<DataResponse<T>> task)
{
    try {
        DataResponse<T> response = co_await std::move(task);
        co_return response;
    } catch (...) {
        co_return DataResponse<T>::fail(failureFromCurrentException());
    }
}

// The same for a call that may also throw before its task exists:
// guarded([&] { return useCase->call(params); }). The callable runs at once; the
// task it gives must not refer to the callable's captures.
template <class F>
    requires std::invocable<F> && state_detail::IsDataResponseTask<std::invoke_result_t<F>>::value
auto guarded(F &&call) -> std::invoke_result_t<F>
{
    using T = typename state_detail::IsDataResponseTask<std::invoke_result_t<F>>::Value;
    try {
        return guarded<T>(std::forward<F>(call)());
    } catch (...) {
        return state_detail::failedTask<T>(failureFromCurrentException());
    }
}
