/*
 * Builds one timestamped line per record and hands it to the installed sink, or to standard error
 * when none is set; error also passes the exception to the crash reporter. Both entry points
 * swallow exceptions from this work.
 */
#include "core/utils/logger.h"

#include "core/platform/crash_reporter.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_time.h"

#include <cstdio>

namespace {
Logger::Sink &sink()
{
    static Logger::Sink s;
    return s;
}

void write(Logger::Level level, const QString &message)
{
    // All three values go into one arg() call, so a "%1" inside the message stays as it is.
    const QString line = QStringLiteral("%1 [%2] %3")
                             .arg(DateTime::now().toString(),
                                  level == Logger::Level::info ? QStringLiteral("INFO") : QStringLiteral("ERROR"),
                                  message);
    if (sink())
        sink()(level, line);
    else
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}
} // namespace

void Logger::info(const QString &message)
{
    try {
        write(Level::info, message);
    } catch (...) {
    }
}

void Logger::error(const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    try {
        const QString cause = describeException(error);
        write(Level::error, cause.isEmpty() ? message : message + QStringLiteral(": ") + cause);
        // Comes after the write, so a failing report does not cost the log line.
        PlatformServices::crashReporter().capture(message, error, stackTrace);
    } catch (...) {
        // Logging never fails towards its caller.
    }
}

void Logger::setSink(Sink s)
{
    sink() = std::move(s);
}
