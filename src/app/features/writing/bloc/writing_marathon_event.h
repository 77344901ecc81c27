#pragma once

#include "domain/entities/writing_marathon.h"

// The set-up dialog's start: the marathon as chosen (no id yet).
struct WritingMarathonStarted {
    WritingMarathon writingMarathon;
};

// The author confirmed to stop the running marathon.
struct WritingMarathonStopped {};

// The marathon ends on a page of this many words (the marathon's words are what the
// page gained since the start).
struct WritingMarathonFinished {
    int wordCount = 0;
};
