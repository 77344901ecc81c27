#pragma once

#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_delay.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// A shown window with an overlay host over it, the light look, instant animations and
// waits that end only when the test advances time.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Motion::scale = 0;
        delay = std::make_shared<ManualDelay>();
        PlatformServices::setDelay(delay);
        applyTheme(DefaultTheme().lightTheme());
        window = std::make_unique<QWidget>();
        window->setObjectName("testWindow");
        window->resize(1000, 700);
        host = new OverlayHost(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        PlatformServices::reset();
        Motion::scale = 1.0;
    }

    // A click through the window system: it lands on whatever widget is on top there.
    void clickAt(QPoint windowPos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window->windowHandle(), button, {}, windowPos);
    }

    // Runs what is queued: deferred deletions and zero-time timers.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    QRgb pixelAt(QPoint windowPos) const { return window->grab().toImage().pixel(windowPos); }

    std::shared_ptr<ManualDelay> delay;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

// A plain fixed-size dialog body.
inline QWidget *sizedBox(const QString &name, QSize size = {300, 200})
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setFixedSize(size);
    return w;
}
