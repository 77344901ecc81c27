#pragma once

#include "domain/entities/writing_marathon.h"

#include <optional>

// Where the marathon of this session is; only `started` means that one runs. Never
// stored or sent.
enum class WritingMarathonStatus { ready, started, stopped, finished };

struct WritingMarathonState {
    WritingMarathon currentWritingMarathon;
    WritingMarathonStatus status = WritingMarathonStatus::ready;

    // The same marathon unless another is given.
    WritingMarathonState copyWith(WritingMarathonStatus nextStatus,
                                  std::optional<WritingMarathon> marathon = std::nullopt) const
    {
        WritingMarathonState next = *this;
        next.status = nextStatus;
        if (marathon)
            next.currentWritingMarathon = std::move(*marathon);
        return next;
    }

    bool isStarted() const { return status == WritingMarathonStatus::started; }

    bool operator==(const WritingMarathonState &) const = default;
};

// The empty marathon, ready.
inline WritingMarathonState writingMarathonInitial()
{
    return WritingMarathonState{};
}
