#include "app/core/global/application_info.h"
#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/screen_registry.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/process_exit.h"
#include "app/core/state/async.h"
#include "core/platform/crash_handler.h"
#include "core/platform/crash_reporter.h"
#include "core/platform/credential_store.h"
#include "core/platform/data_folder.h"
#include "core/platform/preferences_store.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "core/utils/logger.h"

#include <QApplication>
#include <QThreadPool>
#include <QDir>
#include <QLockFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// How long a failed start waits for its crash report to be accepted before exiting.
constexpr int reportWaitMs = 3000;

std::shared_ptr<HttpCrashReporter> crashReporter;
std::unique_ptr<DesktopApp> desktopApp;

// Why the data folder's lock cannot be taken; "" when it was.
QString lockProblem(QLockFile &lock, const QString &dataPath)
{
    if (lock.tryLock(0))
        return {};
    switch (lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString application;
        const QString holder = lock.getLockInfo(&pid, &host, &application) && pid > 0
                                   ? QStringLiteral(" (process %1)").arg(pid)
                                   : QString();
        return QStringLiteral("Velumark is already running with the data folder %1%2\n").arg(dataPath, holder);
    }
    case QLockFile::PermissionError:
        return QStringLiteral("Velumark: the data folder %1 cannot be written: its lock file cannot be created "
                              "(permission denied)\n")
            .arg(dataPath);
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("Velumark: the data folder %1 cannot be written: its lock file cannot be created\n")
        .arg(dataPath);
}

// An exception nobody caught: say what it was, then die as terminate would.
[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr error = std::current_exception()) {
        std::fprintf(stderr, "Velumark: uncaught exception: %s\n", qPrintable(describeException(error)));
        if (crashReporter)
            crashReporter->capture(QStringLiteral("uncaught exception"), error, QString());
    }
    std::abort();
}

// Reports a failed start, then leaves the event loop with 1 once the report is
// accepted or the wait is over.
void failStart(std::exception_ptr error)
{
    std::fprintf(stderr, "Velumark: start-up failed: %s\n", qPrintable(describeException(error)));
    auto finished = std::make_shared<bool>(false);
    const auto exitOnce = [finished] {
        if (std::exchange(*finished, true))
            return;
        QCoreApplication::exit(1);
    };
    QTimer::singleShot(reportWaitMs, QCoreApplication::instance(), exitOnce);
    if (crashReporter && crashReporter->isEnabled())
        crashReporter->deliver(crashReporter->eventFor(QStringLiteral("start-up failed"), error, QString()),
                               [exitOnce](bool) { exitOnce(); });
    else
        exitOnce();
}

// The app runner: start-up, then (with the window, later) the root application object.
QCoro::Task<void> runApp(BootstrapEnvironment environment)
{
    StartState start;
    try {
        start = co_await Bootstrap::init(std::move(environment));
    } catch (...) {
        failStart(std::current_exception());
        co_return;
    }
    Logger::info(QStringLiteral("started: first route %1").arg(start.firstRoute));
    if (!Global::isDesktop) {
        PlatformLayers::get().processExit->exit(0);
        co_return;
    }
    // Lives until main returns: the window, its screens and the overlays.
    try {
        registerScreens();
        desktopApp = std::make_unique<DesktopApp>();
        co_await desktopApp->start();
    } catch (...) {
        failStart(std::current_exception());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationInfo::productName());
    QCoreApplication::setApplicationVersion(ApplicationInfo::version());

    crashReporter = std::make_shared<HttpCrashReporter>(BuildConfig::current().crashReportEndpoint, nullptr,
                                                        ApplicationInfo::version());
    PlatformServices::setCrashReporter(crashReporter);
    std::set_terminate(onTerminate);

    const QString dataPath = DataFolder::chosen();

    // A folder that cannot be written is said to be so, with its reason.
    if (const QString problem = DataFolder::prepare(dataPath); !problem.isEmpty()) {
        std::fprintf(stderr, "Velumark: the data folder %s cannot be used: %s\n", qPrintable(dataPath),
                     qPrintable(problem));
        return 1;
    }
    // One process per data folder: two would run two editors and two sync engines on
    // one database and overwrite each other's edits.
    QLockFile instanceLock(dataPath + QStringLiteral("/velumark.lock"));
    if (const QString problem = lockProblem(instanceLock, dataPath); !problem.isEmpty()) {
        std::fputs(qPrintable(problem), stderr);
        return 1;
    }
    // Native crashes write a report into the data folder (after the lock: one process
    // owns the folder's reports); the reports of earlier runs go out in the background.
    // Installed after our own terminate handler, which it calls once its report is written.
    if (CrashHandler::install(dataPath, crashReporter))
        CrashHandler::sendPendingReports();

    PlatformLayers::install(PlatformLayers::system());
    // Closing waits this long at most for the queued profile saves.
    PlatformLayers::get().processExit->setBound(std::chrono::milliseconds(1000));
    BootstrapEnvironment environment;
    environment.dataPath = dataPath;
    // An earlier version kept the sign-in in the desktop's preferences and under fixed
    // credential names, shared by every folder.
    environment.legacySignIn = LegacySignIn{
        .preferences = std::make_shared<SettingsPreferencesStore>(ApplicationInfo::productName(),
                                                                  ApplicationInfo::productName()),
        .credentials = std::make_shared<KeychainCredentialStore>(ApplicationInfo::productName()),
    };
    environment.isDefaultFolder = DataFolder::isDefault(dataPath);
    // Started from the event loop, so that an early exit(1) is not lost before exec().
    QTimer::singleShot(0, &app, [environment] { launch(runApp(environment), QStringLiteral("the app runner failed")); });
    const int code = app.exec();

    // The window and the holders and services go before the application object does.
    desktopApp.reset();
    injector.reset();
    PlatformLayers::reset();
    // A preview still reading a long page on a worker uses fonts and formats that the
    // application object takes down before its own destructor waits for the pool.
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
