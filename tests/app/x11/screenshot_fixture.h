#pragma once

// What the picture tests of the x11 group share: the four looks (light and dark, English
// and Chinese), putting a look on, the file a picture goes to, and a fixture for tests
// that shoot a plain window of their own.
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_delay.h"
#include "support/async.h"
#include "support/ui/looks_right.h"
#include "screenshot_checks.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Loads the language (a locale name such as "zh_CN") and puts on the light or dark theme.
inline void applyScreenshotLook(const char *locale, bool dark)
{
    awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(locale))));
    const DefaultTheme theme;
    applyTheme(dark ? theme.darkTheme() : theme.lightTheme());
}

// Tells every widget of `window` that the language changed, as the application does when
// it loads another one: for screens made before the look was put on.
inline void announceLanguageChange(QWidget *window)
{
    QEvent languageChange(QEvent::LanguageChange);
    for (QWidget *widget : window->findChildren<QWidget *>())
        QCoreApplication::sendEvent(widget, &languageChange);
}

// Back to the light theme and the start-up language, for the tests after this one.
inline void resetScreenshotLook()
{
    applyTheme(DefaultTheme().lightTheme());
    Intl::resetForTesting();
}

// The folder every picture goes to, made when missing.
inline QString screenshotFolder()
{
    const QString folder = QStringLiteral(VELUMARK_BINARY_DIR "/screenshots");
    EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    return folder;
}

// <folder>/<what>_<locale>_<light|dark>.png
inline QString screenshotFile(const QString &what, const char *locale, bool dark)
{
    return QStringLiteral("%1/%2_%3_%4.png")
        .arg(screenshotFolder(), what, QString::fromLatin1(locale),
             dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Writes the picture and checks that something was drawn: at least `drawn` sampled
// pixels unlike the corner (0: no such check).
inline void saveScreenshot(const QImage &picture, const QString &file, int drawn = 0)
{
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
    if (drawn > 0) {
        EXPECT_GT(sampledPixelsUnlikeTheCorner(picture), drawn) << file.toStdString();
    }
}

// Checks a picture of `window` as a person looks at it (expectLooksRight): what lies on
// top, the loading overlay or else the newest dialog, when one shows; else the whole
// window.
inline void expectPictureLooksRight(QWidget *window, const QString &file, const LooksRightOptions &looks = {})
{
    const auto *host = window->findChild<OverlayHost *>();
    QWidget *top = !host ? nullptr : host->isLoadingShown() ? host->loadingWidget() : host->topDialog();
    expectLooksRight(top ? top : window, file, looks);
}

// The parameters of a parameterised picture test: the locale, and dark or not.
inline auto screenshotLooks()
{
    return ::testing::Combine(::testing::Values("zh_CN", "en_US"), ::testing::Bool());
}

// One look of a test that walks through all four itself.
struct ScreenshotLook {
    const char *name;      // light or dark
    bool dark;
    const char *language;  // en or zh, in the file name
    const char *locale;
};
inline constexpr ScreenshotLook everyScreenshotLook[] = {{"light", false, "en", "en_US"},
                                                         {"dark", true, "en", "en_US"},
                                                         {"light", false, "zh", "zh_CN"},
                                                         {"dark", true, "zh", "zh_CN"}};

// A plain top-level window per look on a real X server (skipped elsewhere, failed in CI),
// with animations still and a manual delay, so the pictures do not depend on timing. A
// test names its pictures' prefix and its window's size once, in its constructor.
class WindowPictures : public ::testing::Test {
protected:
    WindowPictures(const char *prefix = "window", QSize size = QSize(1000, 700)) : prefix_(prefix), size_(size) {}

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << "the x11 group needs an X server (xcb), got "
                       << QGuiApplication::platformName().toStdString();
            GTEST_SKIP() << "needs an X server; run through the x11 test group";
        }
        Motion::scale = 0;
        PlatformServices::setDelay(delay);
        dir = screenshotFolder();
    }
    void TearDown() override
    {
        window.reset();
        PlatformServices::reset();
        Motion::scale = 1;
        applyTheme(DefaultTheme().lightTheme());
    }
    // Whether SetUp let the test go on (a derived SetUp returns early otherwise).
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    // A fresh window of `size` in the look at the screen's corner, not shown yet; the
    // pointer rests outside it, so nothing shows hovered by chance.
    void makeWindow(const ScreenshotLook &look, QSize size)
    {
        applyScreenshotLook(look.locale, look.dark);
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->resize(size);
        window->move(0, 0);
        QCursor::setPos(1275, 795);
    }
    // makeWindow with an overlay host for dialogs, shown.
    void prepare(const ScreenshotLook &look) { prepare(look, size_); }
    void prepare(const ScreenshotLook &look, QSize size)
    {
        makeWindow(look, size);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // <dir>/<prefix>-<scene>-<light|dark>-<en|zh>.png of the whole window, shown first
    // if it is not yet; `settle` rounds of events let it lay out and paint. The picture
    // is checked as a person looks at it: the newest dialog when one is open, else the
    // whole window.
    QImage shoot(const QString &scene, const ScreenshotLook &look, const LooksRightOptions &looks = {})
    {
        return shoot(prefix_, scene, look, 5, looks);
    }
    QImage shoot(const char *prefix, const QString &scene, const ScreenshotLook &look, int settle = 5,
                 const LooksRightOptions &looks = {})
    {
        if (!window->isVisible()) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        for (int i = 0; i < settle; ++i)
            QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/%2-%3-%4-%5.png")
                                 .arg(dir, QString::fromLatin1(prefix), scene, QString::fromLatin1(look.name),
                                      QString::fromLatin1(look.language));
        const QImage picture = window->grab().toImage();
        saveScreenshot(picture, path, 500);
        expectPictureLooksRight(window.get(), path, looks);
        return picture;
    }

    // Closes every dialog and lets them go (deferred deletes included: a closed dialog
    // must not linger under the next scene).
    void closeAll()
    {
        host->dismissAllDialogs();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    QString dir;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;

private:
    const char *prefix_;
    QSize size_;
};
