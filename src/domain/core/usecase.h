#pragma once

#include "domain/core/data_response.h"
#include "domain/core/params.h"

#include <QCoroTask>

// One operation of the application. Built once at start-up with the repository
// contracts it needs; answers every outcome the repositories report as a DataResponse.
template <class T, class P = NoParams>
class UseCase {
public:
    using Result = T;
    using Params = P;
    virtual ~UseCase() = default;
    virtual QCoro::Task<DataResponse<T>> call(P params) = 0;
};
