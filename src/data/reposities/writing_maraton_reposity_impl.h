#pragma once

#include "domain/reposities/writing_marathon_reposity.h"

class ApiDataSource;

// Writing marathons live on the service; the marathons returned carry the mode and
// countdown the reader gives (free style, 0), not those sent.
class WritingMaratonReposityImpl final : public WritingMarathonReposity {
public:
    explicit WritingMaratonReposityImpl(ApiDataSource &api);

    QCoro::Task<DataResponse<WritingMarathon>> create(WritingMarathon marathon) override;
    QCoro::Task<DataResponse<WritingMarathon>> update(WritingMarathon marathon) override;

private:
    ApiDataSource &api_;
};
