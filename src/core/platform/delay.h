#pragma once

#include <QCoroTask>
#include <chrono>

// Waits without blocking the event loop. Tests resolve waits by hand.
class Delay {
public:
    virtual ~Delay() = default;
    virtual QCoro::Task<void> wait(std::chrono::milliseconds duration) = 0;
};

class TimerDelay final : public Delay {
public:
    QCoro::Task<void> wait(std::chrono::milliseconds duration) override;
};
