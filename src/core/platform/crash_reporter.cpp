#include "core/platform/crash_reporter.h"

#include "core/utils/date_time.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QString describeException(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

HttpCrashReporter::HttpCrashReporter(QString endpoint, QNetworkAccessManager *network)
    : endpoint_(std::move(endpoint)), network_(network)
{
}

void HttpCrashReporter::capture(const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    if (endpoint_.isEmpty() || !network_)
        return;
    try {
        QJsonObject event{
            {QStringLiteral("level"), QStringLiteral("error")},
            {QStringLiteral("message"), message},
            {QStringLiteral("exception"), describeException(error)},
            {QStringLiteral("stacktrace"), stackTrace},
            {QStringLiteral("timestamp"), DateTime::now().toUtc().toIso8601String()},
        };
        QNetworkRequest request{QUrl(endpoint_)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network_->post(request, QJsonDocument(event).toJson(QJsonDocument::Compact));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    } catch (...) {
        // Reporting must never disturb the caller.
    }
}
