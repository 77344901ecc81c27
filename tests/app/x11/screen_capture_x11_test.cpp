// The region capture of X11 on a real X server: a window of colour blocks on the
// screen, the overlay dragged over with the X server's synthetic input (xdotool), and
// the picture it writes; Escape or a closed overlay give none.
#include "x11_input.h"
#include "app/core/platform/screen_capture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {


// Four blocks of 100 x 200 side by side: red, green, blue, yellow.
class ColourBlocks : public QWidget {
public:
    static inline const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 60), QColor(40, 60, 220),
                                             QColor(240, 220, 40)};
    ColourBlocks() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < 4; ++i)
            painter.fillRect(QRect(i * 100, 0, 100, 200), colours[i]);
    }
};

bool near(const QColor &a, const QColor &b)
{
    // The picture is written as JPEG: colours come back close, not equal.
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

class RegionCaptureX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        ASSERT_TRUE(folder.isValid());
        blocks.setGeometry(QRect(origin, QSize(400, 200)));
        blocks.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&blocks));
        QTest::qWait(200);  // painted on the server before the screen is taken
        target = folder.filePath(QStringLiteral("capture.jpg"));
    }

    // Starts the capture and waits for its overlay to be on screen.
    void start()
    {
        result.reset();
        task.emplace(run(&capture, target, &result));
        ASSERT_TRUE(waitFor([this] {
            overlay = overlayShown();
            return overlay && overlay->isActiveWindow();
        })) << "the overlay did not show";
        QTest::qWait(100);
    }

    // The capture's answer, once it came.
    std::optional<ScreenCapture::Result> finished()
    {
        waitFor([this] { return result.has_value(); });
        return result;
    }

    static RegionSelectOverlay *overlayShown()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *o = qobject_cast<RegionSelectOverlay *>(w); o && o->isVisible())
                return o;
        return nullptr;
    }

    static QCoro::Task<void> run(X11RegionCapture *capture, QString path, std::optional<ScreenCapture::Result> *out)
    {
        *out = co_await capture->capture(std::move(path));
    }

    static QStringList at(QPoint p) { return {QString::number(p.x()), QString::number(p.y())}; }

    const QPoint origin{100, 100};
    QTemporaryDir folder;
    ColourBlocks blocks;
    QString target;
    X11RegionCapture capture;
    std::optional<ScreenCapture::Result> result;
    std::optional<QCoro::Task<void>> task;
    QPointer<RegionSelectOverlay> overlay;
};

} // namespace

// A drag from inside the red block into the green one: the picture is the dragged
// region, from the pressed pixel to the released one, red on its left and green on its right.
TEST_F(RegionCaptureX11, ADraggedRegionIsWrittenWithItsSizeAndColours)
{
    const QPoint from = origin + QPoint(70, 30);  // red, 30 pixels left of the green block
    const QPoint to = origin + QPoint(160, 90);
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "dragged up and left" : "dragged down and right");
        QFile::remove(target);
        start();
        ASSERT_TRUE(overlay);
        const QPoint press = backwards ? to : from;
        const QPoint release = backwards ? from : to;
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(press) +
                            QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(50);
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at((press + release) / 2)));
        QTest::qWait(50);
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(release) +
                            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
        ASSERT_EQ(finished(), ScreenCapture::Result::captured);
        EXPECT_TRUE(waitFor([this] { return overlayShown() == nullptr; })) << "the overlay goes";

        const QImage picture(target);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QRect(from, to).size());
        const int redWidth = 30;
        for (const int y : {2, picture.height() / 2, picture.height() - 3}) {
            SCOPED_TRACE(y);
            for (const int x : {2, redWidth - 3})
                EXPECT_TRUE(near(picture.pixelColor(x, y), ColourBlocks::colours[0])) << x;
            for (const int x : {redWidth + 3, picture.width() - 3})
                EXPECT_TRUE(near(picture.pixelColor(x, y), ColourBlocks::colours[1])) << x;
        }
    }
}

// Escape, a click without a drag, and the overlay closed from outside (as a window
// manager would) end the capture without a picture.
TEST_F(RegionCaptureX11, EscapeAClickOrAClosedOverlayGiveNoPicture)
{
    const struct {
        const char *name;
        std::function<void(RegionSelectOverlay *)> cancel;
    } cases[] = {
        {"Escape", [](RegionSelectOverlay *) { ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")})); }},
        {"a click",
         [this](RegionSelectOverlay *) {
             ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(origin + QPoint(50, 50)) +
                                 QStringList{QStringLiteral("click"), QStringLiteral("1")}));
         }},
        {"closed", [](RegionSelectOverlay *o) { o->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(overlay);
        c.cancel(overlay);
        EXPECT_EQ(finished(), ScreenCapture::Result::cancelled);
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(waitFor([this] { return overlayShown() == nullptr; })) << "the overlay goes";
        if (!result)
            return;  // a capture that never ended would keep the next one from starting
    }
}
