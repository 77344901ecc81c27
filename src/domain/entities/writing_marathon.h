#pragma once

#include "domain/core/enums.h"
#include "domain/entities/user.h"

struct WritingMarathon {
    QString id; // empty until the server has created the marathon
    std::optional<DateTime> startAt;
    std::optional<DateTime> endAt;
    int duration = 0; // kept by the server
    int wordGoal = 0;
    int wordCount = 0;
    int speed = 0;    // kept by the server
    std::optional<User> author;
    int status = 0;
    WritingMarathonMode mode = WritingMarathonMode::freeStyle;
    int countdown = 0; // minutes; 0 counts up. Local only.

    VELU_RECORD(WritingMarathon)
};
VELU_FIELDS(WritingMarathon, VELU_FIELD(WritingMarathon, id), VELU_FIELD(WritingMarathon, startAt),
            VELU_FIELD(WritingMarathon, endAt), VELU_FIELD(WritingMarathon, duration),
            VELU_FIELD(WritingMarathon, wordGoal), VELU_FIELD(WritingMarathon, wordCount),
            VELU_FIELD(WritingMarathon, speed), VELU_FIELD(WritingMarathon, author),
            VELU_FIELD(WritingMarathon, status), VELU_FIELD(WritingMarathon, mode),
            VELU_FIELD(WritingMarathon, countdown))
