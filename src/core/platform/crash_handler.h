#pragma once

#include "core/platform/crash_event.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HttpCrashReporter;

// Native crashes: when the process dies of SIGSEGV, SIGABRT, SIGBUS, SIGFPE or SIGILL, or
// of an exception nobody caught (std::terminate), a small report is written into
// <data>/crash-reports/ and the process then dies as it would have (the signal's default
// action). The next start sends the reports left there to the crash-report service.
//
// The handlers use async-signal-safe calls only: the report's file name, event id and
// release are formatted at install time, and the crash itself costs open(), write(),
// backtrace() (loaded at install time) and backtrace_symbols_fd(); no allocation, no Qt.
class CrashHandler {
public:
    // At most this many reports stay in the folder; older ones go first.
    static constexpr int maxKeptReports = 10;

    // Installs the handlers once per process (a second call changes nothing and answers
    // true). Answers false, and installs nothing, when the reporter is absent or has no
    // endpoint (reporting is off), when the folder cannot be made, or where the platform
    // has no POSIX signals. Needs no QCoreApplication; sending does.
    static bool install(const QString &dataPath, std::shared_ptr<HttpCrashReporter> reporter);

    // Sends the reports of earlier runs in the background on the event loop; each file is
    // deleted only once the service answered 2xx, the others stay for the next start.
    // `done` (may be empty) is called on the event loop once every send has finished.
    static void sendPendingReports(std::function<void(int accepted, int kept)> done = {});

    // <dataPath>/crash-reports
    static QString reportFolder(const QString &dataPath);
    // The event of one report file; nothing when the bytes are not a report of ours.
    // A report cut short still gives an event with what it holds.
    static std::optional<CrashEvent> eventFromReport(const QByteArray &report, const DateTime &fileTime = {});
};
