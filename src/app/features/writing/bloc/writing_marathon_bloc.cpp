#include "app/features/writing/bloc/writing_marathon_bloc.h"

#include "core/utils/helper.h"
#include "core/utils/logger.h"

#include <algorithm>

WritingMarathonBloc::WritingMarathonBloc(std::shared_ptr<MarathonUseCase> createWritingMarathon,
                                         std::shared_ptr<MarathonUseCase> updateWritingMarathon,
                                         std::function<QString()> pageContent, QObject *parent)
    : Bloc(writingMarathonInitial(), parent), createWritingMarathon_(std::move(createWritingMarathon)),
      updateWritingMarathon_(std::move(updateWritingMarathon)), pageContent_(std::move(pageContent))
{
}

int WritingMarathonBloc::writtenCount(int pageCount, bool withPunctuation) const
{
    return std::max(0, pageCount - startCount(withPunctuation));
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonStarted event)
{
    // The words already on the page when the author starts are not the marathon's.
    const TextCounts atStart = pageContent_ ? Helper::counts(pageContent_()) : TextCounts{};
    WritingMarathonParams params{.writingMarathon = event.writingMarathon};
    const DataResponse<WritingMarathon> result = co_await createWritingMarathon_->call(params);
    // A marathon the server did not create never starts.
    if (!result.success || !result.data)
        co_return;
    // The server keeps neither the mode nor the countdown: they are this session's.
    WritingMarathon created = *result.data;
    created.mode = event.writingMarathon.mode;
    created.countdown = event.writingMarathon.countdown;
    startCounts_ = atStart;
    emitState(state().copyWith(WritingMarathonStatus::started, std::move(created)));
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonStopped)
{
    // A stop confirmed after the marathon ended (its countdown ran out while the
    // confirmation was open) has nothing left to stop.
    if (state().isStarted())
        emitState(state().copyWith(WritingMarathonStatus::stopped));
    co_return;
}

QCoro::Task<void> WritingMarathonBloc::handle(WritingMarathonFinished event)
{
    WritingMarathon written = state().currentWritingMarathon;
    written.wordCount = writtenCount(event.wordCount);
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
