#pragma once

#include <QString>
#include <exception>
#include <functional>

// The single logging entry point. Errors also go to the crash-report service.
// Messages name the failed action; they never carry tokens, passwords or cookies.
class Logger {
public:
    enum class Level { info, error };
    using Sink = std::function<void(Level, const QString &line)>;

    Logger() = delete;
    static void info(const QString &message);
    // Never blocks and never throws; the report is sent in the background.
    static void error(const QString &message, std::exception_ptr error = nullptr, const QString &stackTrace = {});
    // Where records go (standard error by default); an empty sink restores it.
    static void setSink(Sink sink);
};
