#pragma once

#include <QCoroTask>

// Runs a coroutine to its end on the test's event loop and gives its result.
template <class T>
T awaitTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline void awaitTask(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}
