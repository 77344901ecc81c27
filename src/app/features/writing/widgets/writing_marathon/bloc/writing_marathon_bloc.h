#pragma once

#include "app/core/state/bloc.h"
#include "app/features/writing/widgets/writing_marathon/bloc/writing_marathon_event.h"
#include "app/features/writing/widgets/writing_marathon/bloc/writing_marathon_state.h"
#include "domain/core/params.h"
#include "domain/core/usecase.h"

#include <memory>

// The writing marathon of this session: created on the server at its start, ended by
// the author, by a countdown or by a survival failure, and its result sent back. The
// router and the page tree keep the author on the open page while one runs.
class WritingMarathonBloc final : public Bloc<WritingMarathonState, WritingMarathonStarted, WritingMarathonStopped,
                                              WritingMarathonFinished> {
    Q_OBJECT

public:
    using MarathonUseCase = UseCase<WritingMarathon, WritingMarathonParams>;

    WritingMarathonBloc(std::shared_ptr<MarathonUseCase> createWritingMarathon,
                        std::shared_ptr<MarathonUseCase> updateWritingMarathon, QObject *parent = nullptr);

    bool isInProgress() const { return state().isStarted(); }

protected:
    QCoro::Task<void> handle(WritingMarathonStarted event) override;
    QCoro::Task<void> handle(WritingMarathonStopped event) override;
    QCoro::Task<void> handle(WritingMarathonFinished event) override;

private:
    std::shared_ptr<MarathonUseCase> createWritingMarathon_;
    std::shared_ptr<MarathonUseCase> updateWritingMarathon_;
};
