#pragma once

#include "app/core/platform/platform_os.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/system_appearance.h"
#include "app/core/platform/url_launcher.h"

#include <QList>
#include <QUrl>

// An operating system a test chooses (Linux unless told otherwise).
class FakePlatformOs final : public PlatformOs {
public:
    explicit FakePlatformOs(Kind kind = Kind::linux_, QString version = QStringLiteral("Linux 6.1"))
        : kind_(kind), version_(std::move(version))
    {
    }
    Kind kind() const override { return kind_; }
    QString versionText() const override { return version_; }

private:
    Kind kind_;
    QString version_;
};

// A desktop whose look and locale the test sets.
class FakeSystemAppearance final : public SystemAppearance {
public:
    bool isDarkMode() const override { return dark_; }
    QString localeName() const override { return locale; }
    void setDarkMode(bool dark)
    {
        if (dark_ == dark)
            return;
        dark_ = dark;
        Q_EMIT darkModeChanged(dark);
    }

    QString locale = QStringLiteral("zh_CN");

private:
    bool dark_ = false;
};

// Records what would have been opened (after the scheme check of UrlLauncher).
class FakeUrlLauncher final : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool failing = false; // as without a browser: the system takes no link

protected:
    bool openExternally(const QUrl &url) override
    {
        if (failing)
            return false;
        opened.append(url);
        return true;
    }
};

// Records the exit instead of leaving the event loop.
class FakeProcessExit final : public ProcessExit {
public:
    QList<int> codes;

protected:
    void terminate(int code) override { codes.append(code); }
};
