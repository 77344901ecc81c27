#pragma once

#include "core/platform/scheduler.h"
#include "support/async.h"

#include <QList>
#include <QString>

// A schedule that runs only when the test says a due time has come.
class ManualScheduledTask final : public ScheduledTask {
public:
    ManualScheduledTask(QString expression, Scheduler::Job job) : expression(std::move(expression)), job(std::move(job)) {}
    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }

    const QString expression;
    const Scheduler::Job job;
    bool cancelled = false;
    int runs = 0;
};

class ManualScheduler final : public Scheduler {
public:
    std::shared_ptr<ScheduledTask> schedule(const QString &expression, Job job) override
    {
        auto task = std::make_shared<ManualScheduledTask>(expression, std::move(job));
        tasks.append(task);
        return task;
    }

    // One due time for every schedule that is not cancelled: runs each job and waits
    // for the run's own work. A run that throws is dropped, as the real scheduler does.
    void fire()
    {
        const auto current = tasks;
        for (const auto &task : current) {
            if (task->cancelled)
                continue;
            ++task->runs;
            try {
                awaitTask(task->job());
            } catch (...) {
                ++droppedRuns;
            }
        }
    }
    void fire(int times)
    {
        for (int i = 0; i < times; ++i)
            fire();
    }

    std::shared_ptr<ManualScheduledTask> last() const { return tasks.isEmpty() ? nullptr : tasks.last(); }
    qsizetype liveCount() const
    {
        return std::count_if(tasks.cbegin(), tasks.cend(), [](const auto &t) { return !t->cancelled; });
    }

    QList<std::shared_ptr<ManualScheduledTask>> tasks;
    int droppedRuns = 0;
};
