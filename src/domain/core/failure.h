#pragma once

#include "domain/core/enums.h"

#include <QString>
#include <exception>
#include <memory>

// What went wrong. Compared by identity: pass it as FailurePtr.
struct Failure {
    QString message;
    int errorCode = 0;
    std::exception_ptr error;  // the caught error or the HTTP error behind the failure
    QString stackTrace;        // empty when unknown
    ErrorType type = ErrorType::common;
};

using FailurePtr = std::shared_ptr<const Failure>;

inline FailurePtr makeFailure(Failure f = {})
{
    return std::make_shared<const Failure>(std::move(f));
}

// A failure around the exception being handled (inside a catch block).
inline FailurePtr failureFromCurrentException()
{
    return makeFailure(Failure{.error = std::current_exception()});
}
