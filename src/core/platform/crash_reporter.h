#pragma once

#include "core/platform/crash_event.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Receives errors for the crash-report service. capture() never blocks and never throws.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void capture(const QString &message, std::exception_ptr error, const QString &stackTrace) = 0;
};

// Drops every report: the reporter in force when no endpoint is configured.
class NullCrashReporter final : public CrashReporter {
public:
    void capture(const QString &, std::exception_ptr, const QString &) override {}
};

// Sends each report to the crash-report service as an envelope of its public protocol,
// in the background on the event loop; a failed send of a logged error is forgotten.
// Messages, error texts and stack texts are cleaned of secrets before they leave.
class HttpCrashReporter final : public CrashReporter {
public:
    // `dsn` is the crash-report endpoint of the build settings; an empty or malformed one
    // sends nothing. Without `network` the reporter makes its own access manager, a child
    // of the application object (so a QCoreApplication must exist before the first report).
    explicit HttpCrashReporter(const QString &dsn, QNetworkAccessManager *network = nullptr,
                               QString release = {});
    ~HttpCrashReporter() override;
    HttpCrashReporter(const HttpCrashReporter &) = delete;
    HttpCrashReporter &operator=(const HttpCrashReporter &) = delete;

    bool isEnabled() const { return dsn_.has_value(); }
    const QString &release() const { return release_; }

    // A logged error: level "error", the error's type and text, the stack text given or,
    // when none is given, the caller's stack.
    void capture(const QString &message, std::exception_ptr error, const QString &stackTrace) override;
    // Sends one event; `done` (may be empty) learns on the event loop whether the service
    // accepted it (a 2xx answer). Never blocks; answers false at once when disabled.
    void deliver(const CrashEvent &event, std::function<void(bool accepted)> done);

    // The event capture() sends, without sending it.
    CrashEvent eventFor(const QString &message, std::exception_ptr error, const QString &stackTrace) const;

private:
    QNetworkAccessManager *network();

    std::optional<SentryDsn> dsn_;
    QString release_;
    QPointer<QNetworkAccessManager> network_;
    bool ownsNetwork_ = false;
};

// The text of an exception held in an exception_ptr ("" when absent or not a std::exception).
QString describeException(std::exception_ptr error);
