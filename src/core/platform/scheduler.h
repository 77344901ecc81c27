#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

// A running schedule. cancel() stops further runs; a run already working finishes.
class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// Runs a task on a schedule expression with second resolution ("*/5 * * * * *").
// Runs of one task never overlap: a run that falls due while the previous one is
// still working is made once when it ends. A run that fails is dropped.
class Scheduler {
public:
    using Job = std::function<QCoro::Task<void>()>;
    virtual ~Scheduler() = default;
    virtual std::shared_ptr<ScheduledTask> schedule(const QString &expression, Job job) = 0;
};
