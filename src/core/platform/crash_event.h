#pragma once

// What a crash report holds and how it travels: the crash-report service's DSN, its
// authentication header and its envelope format (Sentry's public ingestion protocol).

#include "core/utils/date_time.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

// One resolved stack frame.
struct CrashFrame {
    QString function;          // demangled when the symbol is known
    QString package;           // the executable or library the frame lies in
    quint64 instructionAddr = 0; // 0 when unknown
    bool operator==(const CrashFrame &) const = default;
};

// One event for the crash-report service.
struct CrashEvent {
    QString eventId;           // 32 lowercase hexadecimal digits
    DateTime timestamp;        // when it happened (sent as UTC)
    QString level;             // "error" for a logged error, "fatal" for a crash
    QString release;           // the application version that produced it
    QString message;           // the logged message; empty for a crash
    QString exceptionType;
    QString exceptionValue;
    QString mechanism;         // "logger", "signalhandler" or "terminate"
    bool handled = true;
    int signal = 0;            // the fatal signal, 0 for none
    int signalCode = 0;
    QList<CrashFrame> frames;  // oldest call first, the crashing frame last
    // The return addresses among the frames already point into their call instruction,
    // so the service must not move them again.
    bool framesAdjusted = false;
};

// "<scheme>://<public key>@<host>[:port][/prefix]/<project>": the crash-report endpoint.
struct SentryDsn {
    QString scheme;
    QString publicKey;
    QString host;
    int port = -1;
    QString pathPrefix;        // "" or "/prefix", without a trailing slash
    QString projectId;

    // Nothing for an empty or malformed DSN: a public key of 32 hexadecimal digits, an
    // http(s) host and a numeric project are required. A legacy secret is ignored, never sent.
    static std::optional<SentryDsn> parse(const QString &text);
    // <scheme>://<host>[:port][/prefix]/api/<project>/envelope/
    QUrl envelopeUrl() const;
    // The X-Sentry-Auth value: "Sentry sentry_version=7, sentry_client=<client>, sentry_key=<key>".
    QByteArray authHeader(const QString &client) const;
};

namespace crash_event {

// The identifier of the reporting client ("velumark-native/<version>").
QString clientName(const QString &version);
// A new random event id: 32 lowercase hexadecimal digits.
QString newEventId();
// The event in the service's JSON form.
QJsonObject toJson(const CrashEvent &event);
// One envelope holding the event: envelope header line, item header line, payload.
QByteArray envelope(const CrashEvent &event, const QString &version, const DateTime &sentAt);

// The text with every token, password, cookie, authorisation, signature or secret value
// replaced by the mask records print for secret fields.
QString redactSecrets(QString text);
// A demangled C++ symbol or type name ("" stays ""; a name that is not mangled stays as it is).
QString demangle(const char *symbol);
// "SIGSEGV", "SIGABRT", ... ("signal <n>" for another one).
QString signalName(int signal);
// The dynamic type of the error ("" when absent).
QString exceptionTypeName(std::exception_ptr error);
// Frames of a stack text, one frame a line, newest first as backtraces print them
// ("module(symbol+0x1c) [0x4011d6]" lines are resolved; other lines keep their text as the
// function); given back oldest first.
QList<CrashFrame> framesFromStackText(const QString &text);
// The caller's stack, oldest first, without this function and the `skip` frames below it;
// return addresses are moved back into their call instruction so that each names its
// caller (a call that never returns is often the last instruction of its function).
// Empty where the platform cannot walk the stack.
QList<CrashFrame> currentStack(int skip);

} // namespace crash_event
