#pragma once

#include <QString>
#include <memory>

// Which operating system the program runs on, and its version text. Tests install
// another answer so the Windows- and macOS-only branches run on this machine too.
class PlatformOs {
public:
    enum class Kind { windows, macos, linux_, other };

    virtual ~PlatformOs() = default;
    virtual Kind kind() const = 0;
    // The operating system's version text (on Windows it carries the build number).
    virtual QString versionText() const = 0;

    bool isWindows() const { return kind() == Kind::windows; }
    bool isMacOS() const { return kind() == Kind::macos; }
    bool isLinux() const { return kind() == Kind::linux_; }
    bool isDesktop() const { return kind() != Kind::other; }

    // The installed one (the system's when none was installed).
    static const PlatformOs &current();
    // nullptr restores the system's.
    static void install(std::shared_ptr<const PlatformOs> os);
};

// The system the program was built for.
class SystemPlatformOs final : public PlatformOs {
public:
    Kind kind() const override;
    QString versionText() const override;
};
