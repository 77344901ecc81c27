/*
 * Checks that log records reach the sink, and that errors also reach the crash reporter. The
 * fixture collects records in `lines` through a sink of its own, and the tests compare them with
 * the reports PlatformFixture's reporter gathered.
 */
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

class LoggerTest : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        Logger::setSink([this](Logger::Level level, const QString &line) { lines.append({level, line}); });
    }
    void TearDown() override
    {
        // The sink holds `this`, so it has to be cleared before the test object goes away, or a
        // later record would write into a destroyed list.
        Logger::setSink({});
        PlatformFixture::TearDown();
    }
    QList<QPair<Logger::Level, QString>> lines;
};

TEST_F(LoggerTest, InfoWritesARecordAndReportsNothing)
{
    Logger::info(QStringLiteral("socket disconnected"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].first, Logger::Level::info);
    // Only the end is compared, which leaves room for a prefix before the message.
    EXPECT_TRUE(lines[0].second.endsWith(QStringLiteral("socket disconnected")));
    EXPECT_TRUE(crashReporter->reports.isEmpty());
}

TEST_F(LoggerTest, ErrorIsWrittenAndHandedToTheCrashReporterEvenWithoutAnError)
{
    Logger::error(QStringLiteral("sync error"), std::make_exception_ptr(StoreError(QStringLiteral("disk full"))),
                  QStringLiteral("#0 main"));
    Logger::error(QStringLiteral("importFont"));
    ASSERT_EQ(crashReporter->reports.size(), 2);
    EXPECT_EQ(crashReporter->reports[0].message, QStringLiteral("sync error"));
    EXPECT_EQ(crashReporter->reports[0].stackTrace, QStringLiteral("#0 main"));
    // With no error given, the report still arrives, carrying a null exception pointer.
    EXPECT_FALSE(crashReporter->reports[1].error);
    EXPECT_TRUE(lines[0].second.contains(QStringLiteral("disk full")));
}

class ThrowingReporter final : public CrashReporter {
public:
    void capture(const QString &, std::exception_ptr, const QString &) override { throw std::runtime_error("down"); }
};

TEST_F(LoggerTest, AFailingReporterNeverReachesTheCaller)
{
    // Replaces the fixture's collecting reporter, so the exception starts inside the logger's own
    // call.
    PlatformServices::setCrashReporter(std::make_shared<ThrowingReporter>());
    EXPECT_NO_THROW(Logger::error(QStringLiteral("clipboard error")));
}

} // namespace
