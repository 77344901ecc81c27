/*
 * Tells which operating system the program runs on: an installed answer if there is one, else what
 * the build's macros and QSysInfo say.
 */
#include "app/core/platform/platform_os.h"

#include <QSysInfo>

namespace {
std::shared_ptr<const PlatformOs> &installedOs()
{
    static std::shared_ptr<const PlatformOs> os;
    return os;
}
} // namespace

const PlatformOs &PlatformOs::current()
{
    static const SystemPlatformOs system;
    const auto &os = installedOs();
    // An installed object may die when another replaces it, so do not keep the reference across
    // install().
    return os ? *os : system;
}

void PlatformOs::install(std::shared_ptr<const PlatformOs> os)
{
    installedOs() = std::move(os);
}

PlatformOs::Kind SystemPlatformOs::kind() const
{
#if defined(Q_OS_WIN)
    return Kind::windows;
#elif defined(Q_OS_MACOS)
    return Kind::macos;
#elif defined(Q_OS_LINUX)
    return Kind::linux_;
#else
    return Kind::other;
#endif
}

// section() counts from 0: part 2 of "10.0.22000" is "22000".
QString SystemPlatformOs::versionText() const
{
#if defined(Q_OS_WIN)
    // "Windows 10 Version 21H2 (Build 22000)": the build number is the kernel version's third part.
    return QStringLiteral("%1 (Build %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion().section(QLatin1Char('.'), 2, 2));
#else
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
#endif
}
