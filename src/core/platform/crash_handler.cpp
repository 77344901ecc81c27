/*
 * Records a crash in a file while the process dies, and sends the files left by earlier runs.
 * install() prepares the path, the header and the handlers in advance, because a handler must not
 * allocate. The signal and terminate handlers share one flag, so a run writes at most one report.
 * sendPendingReports() needs a successful install() first; it turns each old file into an event
 * through eventFromReport(), gives it to the reporter, and removes the file once the event is
 * accepted.
 */
#include "core/platform/crash_handler.h"

#include "core/platform/crash_reporter.h"
#include "core/utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(Q_OS_UNIX) && __has_include(<execinfo.h>) && __has_include(<cxxabi.h>)
#define VELUMARK_NATIVE_CRASHES 1
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <ctime>
#include <ucontext.h>
#include <unistd.h>
#endif

// The report file, one "key value" a line, then "stack" and backtrace_symbols lines:
//   velumark-crash-report 1
//   event_id <32 hex digits>      release <version>
//   kind signal|terminate         timestamp <seconds> <microseconds>
//   signal <n>  code <si_code>  address 0x..  pc 0x..          (kind signal)
//   exception_type <mangled type>  exception_value <what()>      (kind terminate)
//   stack
//   <module>(<symbol>+0x..) [0x..]   newest frame first
namespace {

// The prepared header begins with this line, and eventFromReport() refuses a file whose first line
// differs, so both change together.
constexpr char reportMagic[] = "velumark-crash-report 1";
// Must fit the ending install() gives its report name, or old reports are neither found nor
// pruned.
constexpr char reportPattern[] = "*.crash";

struct Installation {
    QString folder;
    QString ownReport; // this run's report, written only if it crashes
    std::shared_ptr<HttpCrashReporter> reporter;
};
// Null until install() succeeds, then kept for the rest of the run. sendPendingReports() takes the
// folder, the own report and the reporter from here.
Installation *installation = nullptr;

void pruneReports(const QString &folder, int keep)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList({QString::fromLatin1(reportPattern)}, QDir::Files, QDir::Time); // newest first
    // The list runs from new to old, so everything from index `keep` on is the oldest part: with 7
    // files and a keep of 5, the last two go.
    for (qsizetype i = keep; i < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
}

QString describeSignal(int signal, int code)
{
    // The cause is filled only for codes known here; with another code the text names the signal
    // alone.
    QString text;
    QString cause;
    switch (signal) {
    case SIGSEGV:
        text = QStringLiteral("Segmentation fault");
#ifdef SEGV_MAPERR
        if (code == SEGV_MAPERR)
            cause = QStringLiteral("address not mapped");
        else if (code == SEGV_ACCERR)
            cause = QStringLiteral("invalid permissions for mapped object");
#endif
        break;
    case SIGABRT: text = QStringLiteral("Aborted"); break;
    case SIGFPE:
        text = QStringLiteral("Floating-point exception");
#ifdef FPE_INTDIV
        if (code == FPE_INTDIV)
            cause = QStringLiteral("integer divide by zero");
#endif
        break;
    case SIGILL: text = QStringLiteral("Illegal instruction"); break;
#ifdef SIGBUS
    case SIGBUS:
        text = QStringLiteral("Bus error");
#ifdef BUS_ADRALN
        if (code == BUS_ADRALN)
            cause = QStringLiteral("invalid address alignment");
        else if (code == BUS_ADRERR)
            cause = QStringLiteral("nonexistent physical address");
#endif
        break;
#endif
    default: text = QStringLiteral("Fatal signal %1").arg(signal); break;
    }
    return cause.isEmpty() ? text : text + QStringLiteral(" (") + cause + QLatin1Char(')');
}

#ifdef VELUMARK_NATIVE_CRASHES

constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int maxStackDepth = 128;

// Formatted at install time: the handlers only copy them out.
char reportPath[4096];
// Holds no closing zero; reportHeaderLength tells the handlers how much to write.
char reportHeader[512];
size_t reportHeaderLength = 0;
// Set by whichever handler comes first and never cleared. The abort that ends onTerminate() raises
// SIGABRT, and without this flag that signal would overwrite the terminate report.
std::atomic_flag reportStarted; // clear
std::terminate_handler previousTerminate = nullptr;
void *alternateStack = nullptr; // held for the life of the process

// write() with the formatting a report needs, and nothing that allocates.
class SignalSafeWriter {
public:
    explicit SignalSafeWriter(int fd) : fd_(fd) {}

    void bytes(const char *data, size_t size)
    {
        while (size > 0) {
            // write() may take only part of the data, so the loop goes on with the rest. An
            // interrupted call is repeated; another error ends the output, and the report stays
            // short.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            data += n;
            size -= size_t(n);
        }
    }
    void text(const char *s) { bytes(s, length(s)); }
    void decimal(long long value)
    {
        char digits[24];
        int at = sizeof digits;
        const bool negative = value < 0;
        // The sign is removed in unsigned arithmetic, because the lowest long long has no positive
        // counterpart and negating it directly would overflow.
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
        // Digits are filled in from the end of the buffer. The body runs once even for zero, which
        // is written as "0".
        do {
            digits[--at] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative)
            digits[--at] = '-';
        bytes(digits + at, sizeof digits - at);
    }
    void hex(unsigned long long value)
    {
        // Room for 16 digits and the "0x" in front, the longest a 64-bit value can need.
        char digits[18];
        int at = sizeof digits;
        do {
            digits[--at] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        digits[--at] = 'x';
        digits[--at] = '0';
        bytes(digits + at, sizeof digits - at);
    }
    // The text on one line: line breaks become blanks; at most `limit` bytes.
    void oneLine(const char *s, size_t limit)
    {
        // Text is gathered in pieces of 256 bytes on the stack, which saves a system call for each
        // character. A line break let through would start a new field in the report.
        char chunk[256];
        size_t used = 0;
        for (size_t i = 0; s[i] != '\0' && i < limit; ++i) {
            chunk[used++] = (s[i] == '\n' || s[i] == '\r') ? ' ' : s[i];
            if (used == sizeof chunk) {
                bytes(chunk, used);
                used = 0;
            }
        }
        bytes(chunk, used);
    }

private:
    static size_t length(const char *s)
    {
        size_t n = 0;
        while (s[n] != '\0')
            ++n;
        return n;
    }
    int fd_;
};

int openReport()
{
    // Only the owner may read the file, since a report can hold exception text and memory
    // addresses.
    return ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void writeTime(SignalSafeWriter &out)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    out.text("timestamp ");
    out.decimal(now.tv_sec);
    out.text(" ");
    // Nanoseconds become microseconds, below 1000000, the range eventFromReport() accepts.
    out.decimal(now.tv_nsec / 1000);
    out.text("\n");
}

// The stack from the interrupted instruction when `pc` is known, else without the
// `ownFrames` newest frames (this function and the handler). Return addresses are moved
// back into their call instruction, so that a call that never returns (abort, a throw)
// names its own function rather than the one that follows it.
__attribute__((noinline)) void writeStack(SignalSafeWriter &out, int fd, void *pc, int ownFrames)
{
    void *frames[maxStackDepth];
    const int count = ::backtrace(frames, maxStackDepth);
    // With no more frames than `ownFrames`, all are kept, since a stack with the handler in it
    // says more than an empty one. The count holds only while this function has a frame of its
    // own, hence noinline.
    int first = ownFrames < count ? ownFrames : 0;
    bool firstIsPc = false;
    // Starting at the interrupted instruction also drops the frames of the signal delivery,
    // however many there are.
    for (int i = 0; pc && i < count; ++i) {
        if (frames[i] == pc) {
            first = i;
            firstIsPc = true;
            break;
        }
    }
    // The interrupted instruction is an exact address and stays as it is; the others are return
    // addresses, so 0x4011d6 becomes 0x4011d5, inside the call.
    for (int i = firstIsPc ? first + 1 : first; i < count; ++i)
        frames[i] = static_cast<char *>(frames[i]) - 1;
    out.text("stack\n");
    // This variant writes straight to the file and does not call malloc. The writer keeps no
    // buffer, so the "stack" line is already in front of it.
    if (count > first)
        ::backtrace_symbols_fd(frames + first, count - first, fd);
}

void *interruptedInstruction(void *context)
{
    if (!context)
        return nullptr;
#if defined(__linux__) && defined(__x86_64__)
    return reinterpret_cast<void *>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__i386__)
    return reinterpret_cast<void *>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_EIP]);
#elif defined(__linux__) && defined(__aarch64__)
    return reinterpret_cast<void *>(static_cast<ucontext_t *>(context)->uc_mcontext.pc);
#else
    // Without a known instruction, writeStack() falls back to leaving out a fixed number of
    // frames.
    return nullptr;
#endif
}

void dieWithDefaultAction(int signal)
{
    // Ending by the same signal, rather than by a plain exit, lets the parent process and the
    // system see what really happened.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Blocked until the handler returns; then the default action ends the process (a
    // fault would also recur at the faulting instruction).
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    // The first fatal event writes; one that follows (the abort after a terminate report,
    // another thread) goes straight to the default action.
    if (!reportStarted.test_and_set()) {
        // If the file cannot be opened the report is lost, but the process still ends by its
        // signal below.
        const int fd = openReport();
        if (fd >= 0) {
            SignalSafeWriter out(fd);
            out.bytes(reportHeader, reportHeaderLength);
            out.text("kind signal\n");
            writeTime(out);
            out.text("signal ");
            out.decimal(signal);
            out.text("\n");
            if (info) {
                out.text("code ");
                out.decimal(info->si_code);
                // The address is written for every signal, though it means something only for a
                // fault; eventFromReport() decides whether to show it.
                out.text("\naddress ");
                out.hex(reinterpret_cast<unsigned long long>(info->si_addr));
                out.text("\n");
            }
            void *pc = interruptedInstruction(context);
            if (pc) {
                out.text("pc ");
                out.hex(reinterpret_cast<unsigned long long>(pc));
                out.text("\n");
            }
            writeStack(out, fd, pc, 2);
            ::close(fd);
        }
    }
    errno = savedErrno;
    dieWithDefaultAction(signal);
}

[[noreturn]] void onTerminate()
{
    if (!reportStarted.test_and_set()) {
        const int fd = openReport();
        if (fd >= 0) {
            SignalSafeWriter out(fd);
            out.bytes(reportHeader, reportHeaderLength);
            out.text("kind terminate\n");
            writeTime(out);
            // Null when terminate was called without an exception. The missing type line is how
            // eventFromReport() recognises that case.
            if (const std::type_info *type = abi::__cxa_current_exception_type()) {
                out.text("exception_type ");
                // The name is written mangled, because demangling allocates; eventFromReport()
                // does it in a later run.
                out.oneLine(type->name(), 512);
                out.text("\n");
                // Only a std::exception has a text to read. Another thrown type is reported by its
                // type alone, with an empty value.
                try {
                    throw; // the exception being handled: read its text without copying it
                } catch (const std::exception &e) {
                    out.text("exception_value ");
                    out.oneLine(e.what(), 2048);
                    out.text("\n");
                } catch (...) {
                }
            }
            writeStack(out, fd, nullptr, 2);
            ::close(fd);
        }
    }
    // The previous handler prints the familiar "terminate called after ..." line and aborts.
    if (previousTerminate)
        previousTerminate();
    // Reached when there was no previous handler or it came back; a terminate handler must not
    // return.
    std::abort();
}

bool installNative(const QString &reportFile, const QString &release, const QString &eventId)
{
    const QByteArray path = QFile::encodeName(reportFile);
    QByteArray version = release.toUtf8();
    // A line break in the version would begin a new line in the report and could pass for another
    // field. The cut to 200 bytes keeps a long version from overfilling the header.
    version.replace('\n', ' ').replace('\r', ' ');
    const QByteArray header = QByteArray(reportMagic) + "\nevent_id " + eventId.toLatin1() + "\nrelease " +
                              version.left(200) + '\n';
    // The path must be shorter than its buffer, because its closing zero is copied too. Nothing
    // has been installed yet, so a refusal leaves the process as it was.
    if (size_t(path.size()) >= sizeof reportPath || size_t(header.size()) >= sizeof reportHeader)
        return false;
    std::memcpy(reportPath, path.constData(), size_t(path.size()) + 1);
    std::memcpy(reportHeader, header.constData(), size_t(header.size()));
    reportHeaderLength = size_t(header.size());

    // The first backtrace() loads the unwinder (an allocation and a dlopen): never in a handler.
    void *warmUp[4];
    ::backtrace(warmUp, 4);

    // A stack overflow leaves no stack for the handler: give it one of its own, unless
    // one is in place already (a sanitizer's).
    stack_t current{};
    // The disabled flag means the calling thread has no alternate stack yet. An alternate stack
    // belongs to one thread, here the one that installs.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        // At least 64 KiB, as writing a backtrace needs more than a bare handler. SIGSTKSZ may be
        // a run-time value in glibc, so the size is not a compile-time constant.
        static const size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
        stack_t own{};
        own.ss_sp = std::malloc(size);
        own.ss_size = size;
        // The kernel uses this memory from here on, so it is freed only when it was not accepted;
        // the handlers are then installed without it.
        if (own.ss_sp && ::sigaltstack(&own, nullptr) == 0)
            alternateStack = own.ss_sp;
        else
            std::free(own.ss_sp);
    }

    // The handlers come after the buffers, the warm-up and the alternate stack, since a crash
    // could call them as soon as they are set.
    for (int signal : fatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO passes the code, address and context to the handler; SA_ONSTACK makes it run
        // on the alternate stack where there is one.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    previousTerminate = std::set_terminate(onTerminate);
    return true;
}

#endif // VELUMARK_NATIVE_CRASHES

} // namespace

QString CrashHandler::reportFolder(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("crash-reports"));
}

bool CrashHandler::install(const QString &dataPath, std::shared_ptr<HttpCrashReporter> reporter)
{
    // A second call changes nothing: its folder and reporter are ignored and the first ones stay
    // in use.
    if (installation)
        return true;
    // With no reporter, or one that is switched off, no handler is set and no folder is made.
    if (!reporter || !reporter->isEnabled())
        return false;
#ifdef VELUMARK_NATIVE_CRASHES
    const QString folder = reportFolder(dataPath);
    if (!QDir().mkpath(folder)) {
        Logger::info(QStringLiteral("Crash reports are off: the folder %1 cannot be made").arg(folder));
        return false;
    }
    pruneReports(folder, maxKeptReports);
    // The id is drawn now, as a handler could not do it by these means. It names the file and
    // stands in the header, so a report sent twice carries the same id.
    const QString eventId = crash_event::newEventId();
    const QString ownReport = QDir(folder).absoluteFilePath(eventId + QStringLiteral(".crash"));
    if (!installNative(ownReport, reporter->release(), eventId)) {
        Logger::info(QStringLiteral("Crash reports are off: the path %1 is too long").arg(ownReport));
        return false;
    }
    // Set only after the handlers are in place, so a failed attempt leaves it null and install()
    // can be tried again.
    installation = new Installation{folder, ownReport, std::move(reporter)};
    return true;
#else
    Q_UNUSED(dataPath);
    return false;
#endif
}

void CrashHandler::sendPendingReports(std::function<void(int accepted, int kept)> done)
{
    // Shared by all delivery callbacks and freed with the last of them; `remaining` counts the
    // reports without an answer.
    struct Progress {
        qsizetype remaining = 0;
        int accepted = 0;
        int kept = 0;
        std::function<void(int, int)> done;
        void finish()
        {
            if (done)
                done(accepted, kept);
        }
    };
    // From the event loop even when there is nothing to send, as for a real answer.
    const auto finishLater = [](std::shared_ptr<Progress> p) {
        // Without an application object there is no event loop to queue on, so the answer is given
        // directly.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [p] { p->finish(); }, Qt::QueuedConnection);
        else
            p->finish();
    };
    auto progress = std::make_shared<Progress>();
    progress->done = std::move(done);
    if (!installation) {
        finishLater(progress);
        return;
    }
    pruneReports(installation->folder, maxKeptReports);
    QList<std::pair<QString, CrashEvent>> pending;
    const QFileInfoList files = QDir(installation->folder)
                                    .entryInfoList({QString::fromLatin1(reportPattern)}, QDir::Files,
                                                   QDir::Time | QDir::Reversed); // oldest first
    for (const QFileInfo &info : files) {
        const QString path = info.absoluteFilePath();
        // The own path belongs to this run's crash, which may be in the middle of being written,
        // so it is never read or removed here.
        if (path == installation->ownReport)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened now may be readable in a later run, so it stays and
            // counts as kept.
            ++progress->kept;
            continue;
        }
        // At most 1048576 bytes are read, so a damaged, huge file cannot fill the memory. The
        // file's own time serves when the report has no usable timestamp.
        const auto event = eventFromReport(file.read(1 << 20), DateTime::fromQDateTime(info.lastModified()));
        file.close();
        if (!event) {
            // Nothing in it can ever be sent (a crash while the file was being opened).
            QFile::remove(path);
            Logger::info(QStringLiteral("Dropped the unreadable crash report %1").arg(info.fileName()));
            continue;
        }
        pending.append({path, *event});
    }
    // The full number is set before the first delivery. Counted up inside the loop, it could reach
    // zero after one early answer, and done would be called too soon and more than once.
    progress->remaining = pending.size();
    if (pending.isEmpty()) {
        finishLater(progress);
        return;
    }
    for (const auto &[path, event] : std::as_const(pending)) {
        // The path is copied into the callback, because `pending` ends with this function while
        // the answer may come later.
        installation->reporter->deliver(event, [progress, path = path](bool accepted) {
            if (accepted) {
                QFile::remove(path); // a report left behind by a failed removal is sent again under its id
                ++progress->accepted;
            } else {
                // The file stays on disk, so a later run tries it again unless pruning removes it
                // first.
                ++progress->kept;
            }
            if (--progress->remaining == 0)
                progress->finish();
        });
    }
}

std::optional<CrashEvent> CrashHandler::eventFromReport(const QByteArray &report, const DateTime &fileTime)
{
    const QList<QByteArray> lines = report.split('\n');
    if (lines.isEmpty() || lines.front() != reportMagic)
        return std::nullopt;
    QHash<QByteArray, QByteArray> fields;
    QString stack;
    bool inStack = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // After the "stack" line everything belongs to the stack, even a line that looks like a
        // field.
        if (inStack) {
            stack += QString::fromUtf8(line) + QLatin1Char('\n');
        } else if (line == "stack") {
            inStack = true;
        } else {
            // The key ends at the first blank and the value keeps the others: "timestamp 12
            // 345678" stores "12 345678". A line with no blank, or one at its start, is passed
            // over, and a repeated key keeps its last value.
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                fields.insert(line.left(space), line.mid(space + 1));
        }
    }
    static const QRegularExpression idPattern(QStringLiteral("^[0-9a-f]{32}$"));
    CrashEvent event;
    event.eventId = QString::fromLatin1(fields.value("event_id"));
    // The id is required, as the event is sent under it; the other fields have a fallback or may
    // stay empty.
    if (!idPattern.match(event.eventId).hasMatch())
        return std::nullopt;
    event.release = QString::fromUtf8(fields.value("release"));
    event.level = QStringLiteral("fatal");
    event.handled = false;

    const QList<QByteArray> time = fields.value("timestamp").split(' ');
    bool secondsOk = false;
    bool microsOk = false;
    // value() gives an empty array for a missing part, so a cut timestamp fails the conversion
    // instead of reading past the list.
    const qint64 seconds = time.value(0).toLongLong(&secondsOk);
    const qint64 micros = time.value(1).toLongLong(&microsOk);
    // Seconds 12 and micros 345678 give 12345678 microseconds. The limit on the seconds also keeps
    // the product well within 64 bits.
    if (secondsOk && microsOk && seconds > 0 && seconds < 253402300800LL && micros >= 0 && micros < 1000000)
        event.timestamp = DateTime::fromMicrosecondsSinceEpoch(seconds * 1000000 + micros, true);
    else
        event.timestamp = (fileTime == DateTime() ? DateTime::now() : fileTime).toUtc();

    const QByteArray kind = fields.value("kind");
    if (kind == "terminate") {
        event.mechanism = QStringLiteral("terminate");
        const QByteArray type = fields.value("exception_type");
        if (type.isEmpty()) {
            event.exceptionType = QStringLiteral("std::terminate");
            event.exceptionValue = QStringLiteral("terminate called without an active exception");
        } else {
            event.exceptionType = crash_event::demangle(type.constData());
            event.exceptionValue = crash_event::redactSecrets(QString::fromUtf8(fields.value("exception_value")));
        }
    } else {
        // A report cut off before its kind line lands here as well; having no signal number, it
        // becomes a "native crash" below.
        event.mechanism = QStringLiteral("signalhandler");
        bool signalOk = false;
        event.signal = fields.value("signal").toInt(&signalOk);
        event.signalCode = fields.value("code").toInt();
        if (signalOk && event.signal > 0) {
            event.exceptionType = crash_event::signalName(event.signal);
            event.exceptionValue = describeSignal(event.signal, event.signalCode);
            const QByteArray address = fields.value("address");
            // On Linux a positive code comes from the kernel, so the address is a real fault
            // address; for a signal sent by kill() or raise() it is not. A read at null ends as
            // "Segmentation fault (address not mapped) at 0x0".
            if (event.signalCode > 0 && !address.isEmpty() && event.signal != SIGABRT)
                event.exceptionValue += QStringLiteral(" at ") + QString::fromLatin1(address);
        } else {
            event.signal = 0;
            event.exceptionType = QStringLiteral("native crash");
            event.exceptionValue = QStringLiteral("the crash report was cut short");
        }
    }
    event.frames = crash_event::framesFromStackText(stack);
    // writeStack() has already moved the return addresses back by one; without this mark the
    // service would move them a second time.
    event.framesAdjusted = true;
    return event;
}
