#pragma once

#include "domain/core/failure.h"

#include <QList>
#include <QVariant>
#include <optional>

// The outcome of every use case and repository operation. Built once by the
// operation that answers; callers test success first, then look at data.
template <class T>
struct DataResponse {
    bool success = false;
    FailurePtr failure;
    std::optional<T> data;

    static DataResponse ok() { return DataResponse{true, nullptr, std::nullopt}; }
    static DataResponse ok(T value) { return DataResponse{true, nullptr, std::move(value)}; }
    static DataResponse fail(FailurePtr f = nullptr) { return DataResponse{false, std::move(f), std::nullopt}; }
    static DataResponse fail(FailurePtr f, T value) { return DataResponse{false, std::move(f), std::move(value)}; }
};

template <>
struct DataResponse<void> {
    bool success = false;
    FailurePtr failure;

    static DataResponse ok() { return DataResponse{true, nullptr}; }
    static DataResponse fail(FailurePtr f = nullptr) { return DataResponse{false, std::move(f)}; }
};

// The dynamic payload of the update check (the server's map) and of a download.
using DynamicValue = QVariant;

// One slice of a longer list and the count of all matches.
template <class T>
struct DataListResult {
    QList<T> items;
    int total = 0;
};

// Carries another response's outcome to a response of a different type.
template <class T, class U>
DataResponse<T> failedLike(const DataResponse<U> &other)
{
    return DataResponse<T>::fail(other.failure);
}
