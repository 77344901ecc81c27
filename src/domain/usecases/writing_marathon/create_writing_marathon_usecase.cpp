/*
 * Hands the marathon carried by the params to the marathon repository's create and returns the
 * repository's answer unchanged, failures included.
 */
#include "domain/usecases/writing_marathon/create_writing_marathon_usecase.h"

CreateWritingMarathonUseCase::CreateWritingMarathonUseCase(
    std::shared_ptr<WritingMarathonReposity> writingMarathonReposity)
    : writingMarathonReposity_(std::move(writingMarathonReposity))
{
}

QCoro::Task<DataResponse<WritingMarathon>> CreateWritingMarathonUseCase::call(WritingMarathonParams params)
{
    co_return co_await writingMarathonReposity_->create(params.writingMarathon);
}
