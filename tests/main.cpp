#include "app/shell/scaffold/desktop_main_scaffold.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// Every screen sits in the shell's frame, which it reaches through a named slot; each
// test starts with that slot filled, as the program has it (UiFixture empties every slot
// when a test ends).
class ShellFrameEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { shell_scaffold::registerFactories(); }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShellFrameEachTest);
    const int failed = RUN_ALL_TESTS();
    // A preview still reading a long page on a worker uses fonts and formats that the
    // application object takes down before its own destructor waits for the pool.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}
