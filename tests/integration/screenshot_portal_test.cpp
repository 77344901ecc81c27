// The screen capture through the desktop portal, against a fake portal on a private
// session bus: its own program (velumark_portal_tests), run by ctest as
// velumark_screenshot_portal inside tests/support/run_with_session_bus.sh, which starts
// the bus and sets VELUMARK_PRIVATE_BUS. Run by hand outside it, it skips; under CI it
// fails.
#include "app/core/platform/screen_capture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// org.freedesktop.portal.Screenshot as the desktop offers it: the call is answered with
// the request's object path, then the request's Response signal carries the outcome.
class FakeScreenshotPortal final : public QDBusVirtualObject {
public:
    uint response = 0;
    QVariantMap results;
    bool answerOnOtherPath = false;  // as older portals do, ignoring handle_token
    bool refuse = false;             // the call fails as a missing method would

    QList<QVariantMap> calls;

    QString introspect(const QString &) const override
    {
        return QStringLiteral(R"(<interface name="org.freedesktop.portal.Screenshot">
  <method name="Screenshot"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/></method></interface>)");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Screenshot") ||
            message.member() != QLatin1String("Screenshot") || message.arguments().size() != 2)
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
        calls.append(options);
        if (refuse) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("no screenshots here")));
            return true;
        }
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString token = answerOnOtherPath ? QStringLiteral("portal%1").arg(calls.size())
                                                : options.value(QStringLiteral("handle_token")).toString();
        const QString request = portalPath + QStringLiteral("/request/") + sender + u'/' + token;
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage answer =
            QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        answer << response << QVariant::fromValue(results);
        if (!answerOnOtherPath) {
            // At once: the caller listens on the token's path before it asks.
            connection.send(answer);
        } else {
            // After the user chose, as a real portal does: the caller has its answer by then.
            QTimer::singleShot(200, [connection, answer] { connection.send(answer); });
        }
        return true;
    }
};

class ScreenshotPortal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELUMARK_PRIVATE_BUS") != QLatin1String("1")) {
            const char *why = "needs a private session bus: run through tests/support/run_with_session_bus.sh "
                              "(ctest -R velumark_screenshot_portal)";
            // In CI the portal path must really be tested: a skip there would pass unseen.
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    void TearDown() override
    {
        if (portalBus) {
            portalBus->unregisterObject(portalPath);
            portalBus->unregisterService(portalService);
            QDBusConnection::disconnectFromBus(portalBus->name());
            portalBus.reset();
        }
    }

    // The fake portal on a connection of its own, as the desktop's would be.
    void startPortal()
    {
        portalBus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        ASSERT_TRUE(portalBus->isConnected());
        ASSERT_TRUE(portalBus->registerVirtualObject(portalPath, &portal));
        ASSERT_TRUE(portalBus->registerService(portalService));
    }

    // The capture into `target`, on the event loop, within a few seconds.
    ScreenCapture::Result capture(const QString &target)
    {
        std::optional<ScreenCapture::Result> result;
        auto run = [](PortalScreenCapture *capturer, QString path,
                      std::optional<ScreenCapture::Result> *out) -> QCoro::Task<void> {
            *out = co_await capturer->capture(std::move(path));
        };
        QCoro::Task<void> task = run(&capturer, target, &result);
        QDeadlineTimer deadline(5000);
        while (!result && !deadline.hasExpired())
            QTest::qWait(10);
        if (!result) {
            ADD_FAILURE() << "the capture did not end";
            return ScreenCapture::Result::unavailable;
        }
        return *result;
    }

    // A picture of four colour blocks, saved as PNG.
    QString picture(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (x >= 20 || y >= 15)
                    image.setPixelColor(x, y, x >= 20 && y >= 15 ? Qt::blue : (x >= 20 ? Qt::green : Qt::yellow));
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir folder;
    PortalScreenCapture capturer;
    FakeScreenshotPortal portal;
    std::optional<QDBusConnection> portalBus;
};

} // namespace

// The portal's picture is what the capture gives: the same pixels at the given path.
// The request asks for an interactive capture under a token of its own, and an answer
// on another request path (older portals) is heard too.
TEST_F(ScreenshotPortal, TheAnsweredPictureIsWrittenToThePath)
{
    startPortal();
    const QString shot = picture(QStringLiteral("shot.png"));
    portal.results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(shot).toString());
    for (const bool otherPath : {false, true}) {
        SCOPED_TRACE(otherPath ? "answered on another path" : "answered on the token's path");
        portal.answerOnOtherPath = otherPath;
        const QString target = folder.filePath(QStringLiteral("capture%1.jpg").arg(otherPath));
        ASSERT_EQ(capture(target), ScreenCapture::Result::captured);
        const QImage got(target);
        ASSERT_FALSE(got.isNull());
        EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), QImage(shot).convertToFormat(QImage::Format_RGB32));
        ASSERT_FALSE(portal.calls.isEmpty());
        const QVariantMap &asked = portal.calls.last();
        EXPECT_TRUE(asked.value(QStringLiteral("interactive")).toBool());
        EXPECT_FALSE(asked.value(QStringLiteral("handle_token")).toString().isEmpty());
    }
}

// Whatever the answer, no picture but the portal's own file is taken: a cancel, a failure,
// an address that is no local file, or a local file that is no picture leave no file.
TEST_F(ScreenshotPortal, NoPictureUnlessThePortalGivesALocalImage)
{
    startPortal();
    const QString shot = picture(QStringLiteral("shot.png"));
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("private notes, not a screenshot");
    }
    const struct {
        const char *name;
        uint response;
        QString uri;
    } cases[] = {
        {"cancelled by the user", 1, QUrl::fromLocalFile(shot).toString()},
        {"ended otherwise", 2, QUrl::fromLocalFile(shot).toString()},
        {"an address on the network", 0, QStringLiteral("https://example.com/shot.png")},
        {"no address", 0, QString()},
        {"a local file that is no picture", 0, QUrl::fromLocalFile(notes).toString()},
        {"a missing file", 0, QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png"))).toString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        portal.response = c.response;
        portal.results.clear();
        if (!c.uri.isEmpty())
            portal.results.insert(QStringLiteral("uri"), c.uri);
        const QString target = folder.filePath(QStringLiteral("capture.jpg"));
        EXPECT_EQ(capture(target), ScreenCapture::Result::cancelled);
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Without a portal, or with one that cannot take screenshots, the capture is unavailable
// (the caller then offers its own way).
TEST_F(ScreenshotPortal, NoPortalOrARefusingOneIsUnavailable)
{
    const QString target = folder.filePath(QStringLiteral("capture.jpg"));
    EXPECT_EQ(capture(target), ScreenCapture::Result::unavailable);
    startPortal();
    portal.refuse = true;
    EXPECT_EQ(capture(target), ScreenCapture::Result::unavailable);
    EXPECT_EQ(portal.calls.size(), 1);
    EXPECT_FALSE(QFile::exists(target));
}
