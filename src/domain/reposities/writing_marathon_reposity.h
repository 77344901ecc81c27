/*
 * Abstract store for writing marathons; both calls take the entity by value and answer with a
 * WritingMarathon, not a flag.
 */
#pragma once

#include "domain/core/data_response.h"
#include "domain/entities/writing_marathon.h"

#include <QCoroTask>

class WritingMarathonReposity {
public:
    virtual ~WritingMarathonReposity() = default;
    virtual QCoro::Task<DataResponse<WritingMarathon>> create(WritingMarathon marathon) = 0;
    virtual QCoro::Task<DataResponse<WritingMarathon>> update(WritingMarathon marathon) = 0;
};
