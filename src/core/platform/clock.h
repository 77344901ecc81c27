#pragma once

#include "core/utils/date_time.h"

// The wall clock. Tests set a manual clock so times are predictable.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};
