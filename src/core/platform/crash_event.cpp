/*
 * Turns a crash or a logged error into the bytes the report service accepts, and holds the text
 * tools needed on the way. A DSN is parsed into its parts, from which the endpoint and the
 * authentication header are built. toJson() shapes an event, and envelope() wraps that JSON in its
 * two header lines. Stack text, whether read from a report or taken from the running process, goes
 * through framesFromStackText(), which demangles names and turns the order round.
 */
#include "core/platform/crash_event.h"

#include "core/utils/record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>
#include <cstdlib>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define VELUMARK_HAS_CXXABI 1
#endif
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VELUMARK_HAS_EXECINFO 1
#endif

namespace {

// A deep recursion would make an event of megabytes; the newest frames say the most.
constexpr int maxFrames = 128;

QJsonObject frameJson(const CrashFrame &frame)
{
    // Unknown parts are left out, so a frame with nothing known gives an empty object, which
    // toJson() drops.
    QJsonObject o;
    if (!frame.function.isEmpty())
        o.insert(QStringLiteral("function"), frame.function);
    if (!frame.package.isEmpty())
        o.insert(QStringLiteral("package"), frame.package);
    if (frame.instructionAddr != 0)
        o.insert(QStringLiteral("instruction_addr"), QStringLiteral("0x") + QString::number(frame.instructionAddr, 16));
    return o;
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

std::optional<SentryDsn> SentryDsn::parse(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    SentryDsn dsn;
    dsn.scheme = url.scheme().toLower();
    if (dsn.scheme != QLatin1String("https") && dsn.scheme != QLatin1String("http"))
        return std::nullopt;
    static const QRegularExpression keyPattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    dsn.publicKey = url.userName();
    if (!keyPattern.match(dsn.publicKey).hasMatch())
        return std::nullopt;
    dsn.host = url.host();
    if (dsn.host.isEmpty())
        return std::nullopt;
    // QUrl gives -1 when the text names no port, and envelopeUrl() hands it back unchanged, so the
    // endpoint then names none either.
    dsn.port = url.port();
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The last path segment is the project and the rest is the prefix: "/prefix/42/" loses its end
    // slash and gives "/prefix" and "42", while "/42" gives an empty prefix.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    dsn.projectId = path.mid(slash + 1);
    dsn.pathPrefix = path.left(slash);
    static const QRegularExpression projectPattern(QStringLiteral("^[0-9]+$"));
    if (!projectPattern.match(dsn.projectId).hasMatch())
        return std::nullopt;
    return dsn;
}

QUrl SentryDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return url;
}

QByteArray SentryDsn::authHeader(const QString &client) const
{
    return QByteArrayLiteral("Sentry sentry_version=7, sentry_client=") + client.toUtf8() +
           QByteArrayLiteral(", sentry_key=") + publicKey.toUtf8();
}

namespace crash_event {

QString clientName(const QString &version)
{
    return QStringLiteral("velumark-native/") + version;
}

QString newEventId()
{
    QString id;
    id.reserve(32);
    // Four 32-bit numbers of 8 digits each make the 32. The zero padding keeps the length fixed:
    // 0x1f becomes "0000001f".
    for (int i = 0; i < 4; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

QJsonObject toJson(const CrashEvent &event)
{
    QJsonObject mechanism{
        {QStringLiteral("type"), event.mechanism.isEmpty() ? QStringLiteral("generic") : event.mechanism},
        {QStringLiteral("handled"), event.handled},
    };
    // Signal 0 means the event came from no signal, so the mechanism carries no signal details.
    if (event.signal != 0) {
        mechanism.insert(QStringLiteral("meta"),
                         QJsonObject{{QStringLiteral("signal"), QJsonObject{
                                                                    {QStringLiteral("number"), event.signal},
                                                                    {QStringLiteral("code"), event.signalCode},
                                                                    {QStringLiteral("name"), signalName(event.signal)},
                                                                }}});
    }
    QJsonObject value{
        {QStringLiteral("type"), event.exceptionType.isEmpty() ? QStringLiteral("Error") : event.exceptionType},
        {QStringLiteral("value"), event.exceptionValue},
        {QStringLiteral("mechanism"), mechanism},
    };
    QJsonArray frames;
    for (const CrashFrame &frame : event.frames) {
        const QJsonObject f = frameJson(frame);
        if (!f.isEmpty())
            frames.append(f);
    }
    // An event without usable frames gets no stacktrace at all, rather than an empty one.
    if (!frames.isEmpty()) {
        QJsonObject stacktrace{{QStringLiteral("frames"), frames}};
        if (event.framesAdjusted)
            stacktrace.insert(QStringLiteral("instruction_addr_adjustment"), QStringLiteral("none"));
        value.insert(QStringLiteral("stacktrace"), stacktrace);
    }

    QJsonObject o{
        {QStringLiteral("event_id"), event.eventId},
        {QStringLiteral("timestamp"), event.timestamp.toUtc().toIso8601String()},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), event.level.isEmpty() ? QStringLiteral("error") : event.level},
        {QStringLiteral("release"), event.release},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{value}}}},
    };
    if (!event.message.isEmpty())
        o.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), event.message}});
    return o;
}

QByteArray envelope(const CrashEvent &event, const QString &version, const DateTime &sentAt)
{
    // The payload is made first because the item header must state its exact size in bytes.
    // Compact JSON escapes line breaks inside strings, so each header stays on its own line.
    const QByteArray payload = compact(toJson(event));
    const QJsonObject header{
        {QStringLiteral("event_id"), event.eventId},
        {QStringLiteral("sent_at"), sentAt.toUtc().toIso8601String()},
        {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QStringLiteral("velumark-native")},
                                            {QStringLiteral("version"), version}}},
    };
    const QJsonObject item{
        {QStringLiteral("type"), QStringLiteral("event")},
        {QStringLiteral("length"), payload.size()},
        {QStringLiteral("content_type"), QStringLiteral("application/json")},
    };
    return compact(header) + '\n' + compact(item) + '\n' + payload + '\n';
}

QString redactSecrets(QString text)
{
    const QString &mask = record::mask();
    // A cookie header: every cookie in it, to the end of the line.
    static const QRegularExpression cookieHeader(
        QStringLiteral("\\b((?:set-)?cookie)(\\s*:\\s*)[^\\r\\n]*"), QRegularExpression::CaseInsensitiveOption);
    text.replace(cookieHeader, QStringLiteral("\\1\\2") + mask);
    static const QRegularExpression bearer(QStringLiteral("\\b(bearer)\\s+[A-Za-z0-9\\-._~+/]+=*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // This must run before the name and value rule below, where an unquoted value ends at a blank:
    // in "authorization: bearer abc" that rule alone would mask "bearer" and leave "abc" readable.
    text.replace(bearer, QStringLiteral("\\1 ") + mask);
    // name=value, name: value and "name": "value" for every name that holds a secret
    // (accessToken, refresh_token, password, sign, x-auth-token, ...).
    static const QRegularExpression pair(
        QStringLiteral("([\"']?)\\b([A-Za-z_\\-]*(?:token|password|passwd|pwd|secret|signature|sign|authorization|"
                       "credential|credentials|api_?key|session_?id|cookie))\\1\\s*[:=]\\s*"
                       "(\"(?:[^\"\\\\]|\\\\.)*\"|'[^']*'|[^\\s\"'&;,}\\])]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The text is rebuilt piece by piece so that only the third group, the value, is exchanged;
    // the name, the separator and the text between matches are copied as they are.
    QString out;
    qsizetype from = 0;
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(3);
        out += QStringView(text).mid(from, m.capturedStart(3) - from);
        // The value has at least one character, since the pattern asks for a pair of quotes or one
        // plain character. Quotes are put back around the mask, so quoted text such as JSON keeps
        // its form.
        const QChar quote = value.front();
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\''))
            out += quote + mask + quote;
        else
            out += mask;
        from = m.capturedEnd(3);
    }
    out += QStringView(text).mid(from);
    return out;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGILL: return QStringLiteral("SIGILL");
#ifdef SIGBUS
    case SIGBUS: return QStringLiteral("SIGBUS");
#endif
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

QString demangle(const char *symbol)
{
    if (!symbol || !*symbol)
        return {};
#ifdef VELUMARK_HAS_CXXABI
    int status = 0;
    // The demangler allocates the name with malloc, so it is freed here with free. For a name it
    // cannot read it gives null, and the symbol is returned unchanged below.
    char *name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status == 0 && name) {
        QString result = QString::fromUtf8(name);
        std::free(name);
        return result;
    }
    std::free(name);
#endif
    return QString::fromUtf8(symbol);
}

QString exceptionTypeName(std::exception_ptr error)
{
    if (!error)
        return {};
    // The type can be asked for only while the exception is being handled, so it is thrown again
    // and caught at once.
    try {
        std::rethrow_exception(error);
    } catch (...) {
#ifdef VELUMARK_HAS_CXXABI
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            return demangle(type->name());
#endif
        return QStringLiteral("unknown exception");
    }
}

QList<CrashFrame> framesFromStackText(const QString &text)
{
    // glibc's backtrace_symbols: "module(symbol+0x1c) [0x4011d6]", "module(+0x1c) [0x..]",
    // "module() [0x..]" or "[0x..]"; gdb-style "#3 " counters are allowed in front.
    static const QRegularExpression symbolLine(
        QStringLiteral("^(?:#\\d+\\s+)?([^(\\[]*?)\\s*(?:\\(([^)]*)\\))?\\s*\\[(0x[0-9a-fA-F]+)\\]$"));
    QList<CrashFrame> frames;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // The text starts with the newest frame, so stopping here drops the oldest calls.
        if (frames.size() >= maxFrames)
            break;
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        CrashFrame frame;
        const QRegularExpressionMatch m = symbolLine.match(line);
        if (m.hasMatch()) {
            frame.package = m.captured(1);
            QString symbol = m.captured(2);
            // The offset after the last plus is cut off. For "(+0x1c)" nothing remains, and the
            // frame is known by module and address alone.
            const qsizetype plus = symbol.lastIndexOf(QLatin1Char('+'));
            if (plus >= 0)
                symbol.truncate(plus);
            frame.function = demangle(symbol.toUtf8().constData());
            frame.instructionAddr = m.captured(3).mid(2).toULongLong(nullptr, 16);
        } else {
            // A line in another form is free text and may hold anything, so it is masked before it
            // becomes a function name.
            frame.function = redactSecrets(line);
        }
        frames.prepend(frame);
    }
    return frames;
}

#if defined(__GNUC__)
// The count of frames to leave out takes this function as one frame of its own; inlined, it would
// have none and a real caller would be lost.
__attribute__((noinline))
#endif
QList<CrashFrame>
currentStack(int skip)
{
#ifdef VELUMARK_HAS_EXECINFO
    // The 16 extra places make up for the frames left out: with a skip of 15, 16 of 144 addresses
    // go and maxFrames remain.
    void *addresses[maxFrames + 16];
    const int count = backtrace(addresses, maxFrames + 16);
    // One for this function, then the skipped ones; a negative skip counts as 0.
    const int first = 1 + std::max(skip, 0);
    if (count <= first)
        return {};
    for (int i = first; i < count; ++i)
        addresses[i] = static_cast<char *>(addresses[i]) - 1;
    char **symbols = backtrace_symbols(addresses + first, count - first);
    if (!symbols)
        return {};
    QString text;
    for (int i = 0; i < count - first; ++i)
        text += QString::fromUtf8(symbols[i]) + QLatin1Char('\n');
    // The strings lie in the same block as the array, so this one free releases them all.
    std::free(symbols);
    return framesFromStackText(text);
#else
    Q_UNUSED(skip);
    return {};
#endif
}

} // namespace crash_event
