/*
 * Guards the marathon repository's update with a check on the id, so the repository is reached
 * only by marathons that have one; its answer is then returned unchanged.
 */
#include "domain/usecases/writing_marathon/update_writing_marathon_usecase.h"

UpdateWritingMarathonUseCase::UpdateWritingMarathonUseCase(
    std::shared_ptr<WritingMarathonReposity> writingMarathonReposity)
    : writingMarathonReposity_(std::move(writingMarathonReposity))
{
}

QCoro::Task<DataResponse<WritingMarathon>> UpdateWritingMarathonUseCase::call(WritingMarathonParams params)
{
    if (params.writingMarathon.id.isEmpty())
        co_return DataResponse<WritingMarathon>::fail(nullptr, params.writingMarathon);
    co_return co_await writingMarathonReposity_->update(params.writingMarathon);
}
