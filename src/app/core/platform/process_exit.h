#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>

// Ends the process with a status code once the work that must not be lost is done:
// the profile saves already queued are awaited, for at most `bound`, so a setting
// changed just before "exit" is on disk. Later calls while one exit runs do nothing.
class ProcessExit {
public:
    using Drain = std::function<QCoro::Task<void>()>;
    static constexpr std::chrono::milliseconds defaultBound{3000};

    virtual ~ProcessExit() = default;

    // What to await before exiting (start-up sets the profile queue's drain).
    void setDrain(Drain drain) { drain_ = std::move(drain); }
    void setBound(std::chrono::milliseconds bound) { bound_ = bound; }
    bool isExiting() const { return exiting_; }

    void exit(int code);

protected:
    virtual void terminate(int code) = 0;

private:
    Drain drain_;
    std::chrono::milliseconds bound_ = defaultBound;
    bool exiting_ = false;
};

// Leaves the event loop with the code (main returns it).
class QtProcessExit final : public ProcessExit {
protected:
    void terminate(int code) override;
};
