#pragma once

#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/overlay_host.h"
#include "support/ui/ui_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// The UI fixture with its test window shown (1000 by 700) under an overlay host, in the
// light look.
class WidgetFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        applyTheme(DefaultTheme().lightTheme());
        window = &UiFixture::window();
        window->setObjectName("testWindow");
        window->resize(1000, 700);
        host = &overlayHost();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // A click through the window system: it lands on whatever widget is on top there.
    void clickAt(QPoint windowPos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window->windowHandle(), button, {}, windowPos);
    }

    // Runs what is queued: deferred deletions and zero-time timers.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) processEvents();
    }

    QRgb pixelAt(QPoint windowPos) const { return window->grab().toImage().pixel(windowPos); }

    QWidget *window = nullptr;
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
