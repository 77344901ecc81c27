#include "app/features/writing/widgets/writing_marathon/bloc/writing_marathon_bloc.h"

#include "core/utils/logger.h"

WritingMarathonBloc::WritingMarathonBloc(std::shared_ptr<MarathonUseCase> createWritingMarathon,
                                         std::shared_ptr<MarathonUseCase> updateWritingMarathon, QObject *parent)
    : Bloc(writingMarathonInitial(), parent), createWritingMarathon_(std::move(createWritingMarathon)),
      updateWritingMarathon_(std::move(updateWritingMarathon))
{
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonStarted event)
{
    WritingMarathonParams params{.writingMarathon = event.writingMarathon};
    const DataResponse<WritingMarathon> result = co_await createWritingMarathon_->call(params);
    // A marathon the server did not create never starts.
    if (!result.success || !result.data)
        co_return;
    // The server keeps neither the mode nor the countdown: they are this session's.
    WritingMarathon created = *result.data;
    created.mode = event.writingMarathon.mode;
    created.countdown = event.writingMarathon.countdown;
    emitState(state().copyWith(WritingMarathonStatus::started, std::move(created)));
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonStopped)
{
    emitState(state().copyWith(WritingMarathonStatus::stopped));
    co_return;
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonFinished event)
{
    WritingMarathon written = state().currentWritingMarathon;
    written.wordCount = event.wordCount;
    std::optional<WritingMarathon> stored;
    try {
        WritingMarathonParams params{.writingMarathon = written};
        const DataResponse<WritingMarathon> result = co_await updateWritingMarathon_->call(params);
        stored = result.data;
    } catch (...) {
        // The marathon ends all the same: left started, the router and the page tree
        // would refuse every move until the program restarts.
        Logger::error(QStringLiteral("sending the marathon's result failed"), std::current_exception());
    }
    emitState(state().copyWith(WritingMarathonStatus::finished, std::move(stored)));
}
