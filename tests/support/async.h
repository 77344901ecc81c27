#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Runs a coroutine to its end on the test's event loop and gives its result; an
// exception the coroutine ends with is thrown here. (QCoro::waitFor never returns
// when the task it waits for throws, so the task is wrapped in one that cannot.)
namespace async_detail {
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
} // namespace async_detail

template <class T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(async_detail::capture(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> task)
{
    std::exception_ptr error;
    QCoro::waitFor(async_detail::capture(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}
