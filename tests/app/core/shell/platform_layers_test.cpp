/*
 * Checks the layer between the application and the operating system: platform flags, shortcut
 * matching, clipboard secrets, link opening and process exit. The fixture's useOs switches the
 * platform in place, so one run covers the rules of Windows, Linux and macOS. Most checks are
 * tables of input and expected answer. The exit test runs on a manual clock, where nothing ends
 * until the test advances the time.
 */
#include "app/core/global/global.h"
#include "app/core/platform/clipboard_watcher.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

namespace {

using Kind = PlatformOs::Kind;

TEST(GlobalTest, Windows11IsABuildNumberBeginningWithTwo)
{
    // The product name still says 10; the build number alone decides, and 22000 begins with a two.
    EXPECT_TRUE(Global::matchesWindows11(QStringLiteral("\"Windows 10 Pro\" 10.0 (Build 22000)")));
    // Letter case and the number of spaces do not matter, but the row further down without a space
    // after the word is refused.
    EXPECT_TRUE(Global::matchesWindows11(QStringLiteral("windows BUILD  22621")));
    EXPECT_FALSE(Global::matchesWindows11(QStringLiteral("\"Windows 10 Pro\" 10.0 (Build 19045)")));
    EXPECT_FALSE(Global::matchesWindows11(QStringLiteral("build22000")));
    EXPECT_EQ(Global::styles().size(), 9u);
    EXPECT_EQ(Global::style(QStringLiteral("lavander")), QColor::fromRgba(0xFF967ADC));
}

class PlatformLayersTest : public UiFixture {};

TEST_F(PlatformLayersTest, PlatformFlagsFollowTheOperatingSystem)
{
    const struct {
        Kind kind;
        const char *version;
        bool windows11;
        const char *ctrl;
    } cases[] = {
        {Kind::windows, "Windows 11 (Build 22631)", true, "Ctrl"},
        {Kind::windows, "Windows 10 (Build 19045)", false, "Ctrl"},
        {Kind::linux_, "build 22000", false, "Ctrl"},  // the text is not looked at
        {Kind::macos, "build 22000", false, "Cmd"},
    };
    for (const auto &c : cases) {
        // The flags are globals that follow the platform, so the switch has to come before they
        // are read.
        useOs(c.kind, QString::fromLatin1(c.version));
        EXPECT_EQ(Global::isWindows11, c.windows11) << c.version;
        EXPECT_EQ(Global::ctrlString, QString::fromLatin1(c.ctrl));
        EXPECT_TRUE(Global::isDesktop);
    }
}

TEST_F(PlatformLayersTest, CtrlActivatorsNeedTheControlKeyOnLinux)
{
    const CustomSingleActivator undo(Qt::Key_Z, {.control = true});
    const CustomSingleActivator theme(Qt::Key_L, {.alt = true, .control = true});
    // Modifiers must match exactly: an extra Shift stops Ctrl+Z, and Alt+L without Ctrl does
    // nothing. The keypad flag is the exception and is ignored, as it tells where the key sits and
    // not what is held.
    const struct {
        // A reference, so the activators above must outlive the table.
        const CustomSingleActivator &activator;
        Qt::Key key;
        Qt::KeyboardModifiers held;
        bool autoRepeat;
        bool fires;
    } cases[] = {
        {undo, Qt::Key_Z, Qt::ControlModifier, false, true},
        {undo, Qt::Key_Z, Qt::NoModifier, false, false},  // a bare "z" is typing
        {undo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {undo, Qt::Key_Z, Qt::ControlModifier | Qt::KeypadModifier, false, true},
        {undo, Qt::Key_Z, Qt::ControlModifier, true, true},  // repeats fire too
        {theme, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, false, true},
        {theme, Qt::Key_L, Qt::AltModifier, false, false},
    };
    for (const auto &c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, c.held, QString(), c.autoRepeat);
        EXPECT_EQ(c.activator.accepts(press), c.fires) << c.activator.label().toStdString() << " " << int(c.held);
    }
    EXPECT_EQ(theme.label(), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(theme.keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    useOs(Kind::macos);
    // The same object now gives another label, so the text is worked out from the current platform
    // at each call and not kept from construction.
    EXPECT_EQ(theme.label(), QStringLiteral("Cmd+Alt+L"));
}

// What password managers put beside a secret they copy, as Qt shows it on each system;
// the system's own clipboard watcher reads it on the one it runs on.
TEST_F(PlatformLayersTest, TheClipboardWatcherKnowsAPasswordManagersSecret)
{
    // The name under which Qt shows a native Windows clipboard format; %1 takes the registered
    // format name.
    const QString windows = QStringLiteral("application/x-qt-windows-mime;value=\"%1\"");
    // Markers count only on their own system. On Linux the hint's value must be "secret". On
    // Windows the exclusion format counts by being there, while the history format holds a
    // four-byte number: 0 marks a secret and 1 does not. On macOS the concealed types count by
    // being there, and the transient type does not count.
    const struct {
        Kind kind;
        QString format;
        // The four-byte values are built with an explicit length, because a plain C string would
        // end at its first zero byte.
        QByteArray value;
        bool secret;
    } cases[] = {
        {Kind::linux_, QStringLiteral("x-kde-passwordManagerHint"), "secret", true},
        {Kind::linux_, QStringLiteral("x-kde-passwordManagerHint"), "other", false},
        {Kind::linux_, QStringLiteral("text/html"), "secret", false},
        {Kind::windows, windows.arg(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing")), "", true},
        {Kind::windows, windows.arg(QStringLiteral("CanIncludeInClipboardHistory")), QByteArray(4, '\0'), true},
        {Kind::windows, windows.arg(QStringLiteral("CanIncludeInClipboardHistory")), QByteArray("\x01\0\0\0", 4),
         false},
        {Kind::windows, QStringLiteral("x-kde-passwordManagerHint"), "secret", false},
        {Kind::macos, QStringLiteral("org.nspasteboard.ConcealedType"), "", true},
        {Kind::macos, QStringLiteral("application/x-nspasteboard-concealed-type"), "", true},
        {Kind::macos, QStringLiteral("org.nspasteboard.TransientType"), "", false},
        {Kind::macos, QStringLiteral("x-kde-passwordManagerHint"), "secret", false},
    };
    QtClipboardWatcher watcher;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        useOs(c.kind);
        // A new object for each row, never deleted here: the clipboard takes ownership in
        // setMimeData. That is why the direct check on it comes first.
        auto *copied = new QMimeData;
        copied->setText(QStringLiteral("hunter2"));
        copied->setData(c.format, c.value);
        EXPECT_EQ(ClipboardWatcher::isMarkedSecret(*copied, PlatformOs::current()), c.secret);
        QGuiApplication::clipboard()->setMimeData(copied);
        EXPECT_EQ(watcher.isSecret(), c.secret);
        // Being marked does not hide the text. A caller that must not keep secrets has to ask
        // isSecret as well.
        EXPECT_EQ(watcher.text(), std::optional<QString>(QStringLiteral("hunter2")));
    }
    // New content without a marker clears the answer, so the mark belongs to the content and is
    // not remembered by the watcher.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    EXPECT_FALSE(watcher.isSecret());
    // The clipboard is shared by the process, so it is left empty for the tests that follow.
    QGuiApplication::clipboard()->clear();
}

TEST_F(PlatformLayersTest, LinksOpenOnlyForWebAndMail)
{
    const struct {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://velumark.example/register", true},
        {"http://velumark.example/forgot-password", true},
        {"mailto:help@velumark.example", true},
        {"HTTPS://velumark.example", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"velumark://open", false},
        {"https://", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(urlLauncher->launch(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    // Four of the nine rows open, so the refused links did not reach the opener at all.
    EXPECT_EQ(urlLauncher->opened.size(), 4);
}

// Stands for the profile queue: ends when the test says so.
QCoro::Task<void> drainAfter(ManualDelay *delay, std::chrono::milliseconds ms)
{
    // The delay is held by pointer across the suspension, so it must outlive the task.
    co_await delay->wait(ms);
}

TEST_F(PlatformLayersTest, ExitWaitsForTheProfileSavesButNotForever)
{
    // The drain takes 100 ms and the bound is 3000 ms, so here the drain ends first and decides
    // when the process exits.
    processExit->setDrain([this] { return drainAfter(delay.get(), std::chrono::milliseconds(100)); });
    processExit->setBound(std::chrono::milliseconds(3000));
    processExit->exit(3);
    processExit->exit(4); // one exit only
    EXPECT_TRUE(processExit->codes.isEmpty());
    delay->advance(std::chrono::milliseconds(100));
    // The first code wins: the 4 asked for during the wait is dropped, not queued.
    EXPECT_EQ(processExit->codes, (QList<int>{3}));

    // A second object, since the first has already made its one exit.
    FakeProcessExit stuck;
    stuck.setDrain([this] { return drainAfter(delay.get(), std::chrono::hours(1)); });
    stuck.setBound(std::chrono::milliseconds(500));
    stuck.exit(1);
    // At 500 ms the drain still has almost an hour to go, so the bound ends the wait and the exit
    // happens without it.
    delay->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(stuck.codes, (QList<int>{1}));
    // The drain ends at last, and its late end must not cause a second exit.
    delay->advance(std::chrono::hours(1));
    EXPECT_EQ(stuck.codes, (QList<int>{1}));
}

} // namespace
