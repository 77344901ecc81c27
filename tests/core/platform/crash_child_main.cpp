// A program that dies on request, for the crash-report tests:
//   velumark_crash_child <data folder> <dsn> <mode>
// It installs the crash handler as the program entry does, prints "installed" or
// "not installed", then, by mode:
//   segv    writes through a null pointer (SIGSEGV)
//   abort   calls std::abort (SIGABRT)
//   throw   lets an exception escape main (std::terminate)
//   start   the next start: sends the reports of earlier runs, prints
//           "accepted <n> kept <m>" and exits 0 (exit 3 when no answer comes in time)

#include "core/platform/crash_handler.h"
#include "core/platform/crash_reporter.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>

// Outside an anonymous namespace, so that the exported symbol names the frame.
namespace crash_child {

// A sanitizer build would report the store before it faults: this one is on purpose.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNullPointer()
{
    // Both volatile: the pointer is read back from memory, so the compiler cannot see it is
    // null, and the store itself may not be dropped.
    volatile int *volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) void abortOnPurpose()
{
    std::abort();
}

__attribute__((noinline)) void throwUncaught()
{
    throw std::runtime_error("sync failed with token=tok-5ecret-777 and \"password\":\"hunter2\"");
}

} // namespace crash_child

// Under AddressSanitizer the program dies of its signal, as it does without: the
// sanitizer's own SIGSEGV report would end it with exit code 1 when no handler is
// installed. Read only by a sanitizer build.
extern "C" __attribute__((used)) const char *__asan_default_options()
{
    return "handle_segv=0";
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <data folder> <dsn> segv|abort|throw|start\n", argv[0]);
        return 2;
    }
    // The crashes are on purpose: no core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QCoreApplication app(argc, argv);
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[3];
    auto reporter = std::make_shared<HttpCrashReporter>(QString::fromLocal8Bit(argv[2]));
    std::printf("%s\n", CrashHandler::install(data, reporter) ? "installed" : "not installed");
    std::fflush(stdout);

    if (mode == "segv")
        crash_child::writeThroughNullPointer();
    else if (mode == "abort")
        crash_child::abortOnPurpose();
    else if (mode == "throw")
        crash_child::throwUncaught();
    else if (mode != "start")
        return 2;

    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    CrashHandler::sendPendingReports([](int accepted, int kept) {
        std::printf("accepted %d kept %d\n", accepted, kept);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
