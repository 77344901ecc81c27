#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Resumes the session on the server with the stored credentials. Success and data are
// both whether the server took it; any error answers success false with the error.
class AutoLoginUseCase final : public UseCase<bool, NoParams> {
public:
    explicit AutoLoginUseCase(std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<bool>> call(NoParams params = {}) override;

    // Whether a failed answer of call() means the service did not answer at all (no
    // connection, a time-out, an unknown host, an answer cut short) or only with a
    // server error (5xx). The session was not refused then: it may be tried again.
    // Any other failure (an envelope with success false, a 4xx) refuses the session.
    static bool serviceDidNotAnswer(const DataResponse<bool> &answer);

private:
    std::shared_ptr<UserReposity> userReposity_;
};
