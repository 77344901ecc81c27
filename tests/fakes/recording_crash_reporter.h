/*
 * Keeps each captured crash in memory, in the order of the calls, so a test can check its message,
 * exception and stack trace.
 */
#pragma once

#include "core/platform/crash_reporter.h"

#include <QList>

class RecordingCrashReporter final : public CrashReporter {
public:
    struct Report {
        QString message;
        std::exception_ptr error;
        QString stackTrace;
    };
    void capture(const QString &message, std::exception_ptr error, const QString &stackTrace) override
    {
        reports.append({message, error, stackTrace});
    }
    QList<Report> reports;
};
