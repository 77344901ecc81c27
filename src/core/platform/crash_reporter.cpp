/*
 * Turns a logged error into a crash event and posts it to the service without waiting for the
 * answer. capture() builds the event with eventFor() and hands it to deliver(), which also takes a
 * ready event and a callback. Both depend on the DSN having parsed: without it capture() returns
 * early and deliver() answers false. The access manager is made at the first send, not in the
 * constructor, so a reporter can be built before the QCoreApplication.
 */
#include "core/platform/crash_reporter.h"

#include "core/utils/build_config.h"
#include "core/utils/date_time.h"

#include <QCoreApplication>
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

HttpCrashReporter::HttpCrashReporter(const QString &dsn, QNetworkAccessManager *network, QString release)
    : dsn_(SentryDsn::parse(dsn)), release_(release.isEmpty() ? BuildConfig::current().version : std::move(release)),
      network_(network)
{
}

HttpCrashReporter::~HttpCrashReporter()
{
    // The QPointer is already null if the application object deleted its child first. A manager
    // passed to the constructor is left to its owner.
    if (ownsNetwork_ && network_)
        network_->deleteLater();
}

QNetworkAccessManager *HttpCrashReporter::network()
{
    // ownsNetwork_ also prevents a second creation: once the reporter's own manager has died with
    // the application object, network_ stays null and deliver() answers false.
    if (!network_ && !ownsNetwork_ && QCoreApplication::instance()) {
        // Owned by the application object, so it goes before the event loop's end, not
        // after it at static destruction.
        network_ = new QNetworkAccessManager(QCoreApplication::instance());
        ownsNetwork_ = true;
    }
    return network_;
}

// Not inlined, so that the frames it leaves out of the caller's stack are its own.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
CrashEvent
HttpCrashReporter::eventFor(const QString &message, std::exception_ptr error, const QString &stackTrace) const
{
    CrashEvent event;
    event.eventId = crash_event::newEventId();
    event.timestamp = DateTime::now().toUtc();
    event.level = QStringLiteral("error");
    event.release = release_;
    // Cleaned first, because an event without an exception reuses this text as its exception
    // value.
    event.message = crash_event::redactSecrets(message);
    event.mechanism = QStringLiteral("logger");
    event.handled = true;
    if (error) {
        event.exceptionType = crash_event::exceptionTypeName(error);
        event.exceptionValue = crash_event::redactSecrets(describeException(error));
    } else {
        event.exceptionType = QStringLiteral("Error");
        event.exceptionValue = event.message;
    }
    // Skips eventFor and capture: the newest frame is the one that logged.
    if (stackTrace.trimmed().isEmpty()) {
        event.frames = crash_event::currentStack(2);
        event.framesAdjusted = true;
    } else {
        event.frames = crash_event::framesFromStackText(stackTrace);
    }
    return event;
}

void HttpCrashReporter::capture(const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    if (!isEnabled())
        return;
    try {
        deliver(eventFor(message, error, stackTrace), {});
    } catch (...) {
        // Reporting must never disturb the caller.
    }
}

void HttpCrashReporter::deliver(const CrashEvent &event, std::function<void(bool accepted)> done)
{
    const auto finish = [done = std::move(done)](bool accepted) {
        try {
            if (done)
                done(accepted);
        } catch (...) {
            // An exception never leaves a reply's slot.
        }
    };
    // Without a manager, done runs before deliver() returns, not later on the event loop.
    QNetworkAccessManager *nam = isEnabled() ? network() : nullptr;
    if (!nam) {
        finish(false);
        return;
    }
    QNetworkRequest request(dsn_->envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", dsn_->authHeader(crash_event::clientName(release_)));
    // The service answers where it is asked; an envelope is never carried elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // In milliseconds: a stalled transfer is aborted, so finished still comes and done is still
    // called.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = nam->post(request, crash_event::envelope(event, release_, DateTime::now()));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With manual redirects a 302 can arrive as NoError, so the status range is what rejects
        // it. Without an HTTP answer the attribute is empty and status is 0.
        const bool accepted = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        reply->deleteLater();
        finish(accepted);
    });
}
