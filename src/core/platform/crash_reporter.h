#pragma once

#include <QString>
#include <exception>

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

// Posts each report as a small JSON event to the configured endpoint in the
// background; a failed post is forgotten.
class HttpCrashReporter final : public CrashReporter {
public:
    HttpCrashReporter(QString endpoint, QNetworkAccessManager *network);
    void capture(const QString &message, std::exception_ptr error, const QString &stackTrace) override;

private:
    QString endpoint_;
    QNetworkAccessManager *network_;
};

// The text of an exception held in an exception_ptr ("" when absent or not a std::exception).
QString describeException(std::exception_ptr error);
