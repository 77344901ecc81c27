#pragma once

#include "app/core/state/bloc.h"
#include "app/features/writing/bloc/writing_marathon_event.h"
#include "app/features/writing/bloc/writing_marathon_state.h"
#include "domain/core/params.h"
#include "core/utils/text_counts.h"
#include "domain/core/usecase.h"

#include <QString>
#include <functional>
#include <memory>

// The writing marathon of this session: created on the server at its start, ended by
// the author, by a countdown or by a survival failure, and its result sent back. The
// router and the page tree keep the author on the open page while one runs.
//
// A marathon counts what is written during it: the open page's count when it starts is
// kept, and the goal, the strips and the result see the page's count less that one.
class WritingMarathonBloc final : public Bloc<WritingMarathonState, WritingMarathonStarted, WritingMarathonStopped,
                                              WritingMarathonFinished> {
    Q_OBJECT

public:
    using MarathonUseCase = UseCase<WritingMarathon, WritingMarathonParams>;

    // `pageContent` gives the open page's text (none: an empty page).
    WritingMarathonBloc(std::shared_ptr<MarathonUseCase> createWritingMarathon,
                        std::shared_ptr<MarathonUseCase> updateWritingMarathon,
                        std::function<QString()> pageContent = {}, QObject *parent = nullptr);

    bool isInProgress() const { return state().isStarted(); }

    // The open page's count when the present marathon was started: its words, with its
    // punctuation runs when `withPunctuation`.
    int startCount(bool withPunctuation = false) const
    {
        return startCounts_.words + (withPunctuation ? startCounts_.tokens : 0);
    }
    // What the present marathon wrote of a page counted `pageCount` now (with punctuation
    // runs when `withPunctuation`): the count less the one at the start, never below 0.
    int writtenCount(int pageCount, bool withPunctuation = false) const;

protected:
    QCoro::Task<void> handle(WritingMarathonStarted event) override;
    QCoro::Task<void> handle(WritingMarathonStopped event) override;
    QCoro::Task<void> handle(WritingMarathonFinished event) override;

private:
    std::shared_ptr<MarathonUseCase> createWritingMarathon_;
    std::shared_ptr<MarathonUseCase> updateWritingMarathon_;
    std::function<QString()> pageContent_;
    TextCounts startCounts_;
};
