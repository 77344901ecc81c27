/*
 * Checks which glyph and tooltip the sync button shows for a status, when it asks for a sync, and
 * what its toasts and last-sync note say. Statuses added to scheduleEvents reach the button
 * through SyncCubit, while NetworkCubit tells it whether the device is online and ProfileCubit
 * whose data to sync. The profile has to be loaded before a button is made, because making one
 * already schedules a sync for that user. Toasts and the loading overlay are read from the
 * installed OverlayHost.
 */
#include "app/core/network/network_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/widgets/sync_button.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/helper.h"
#include "app/l10n/velu_localizations.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"
#include "sync_test_support.h"

#include <QTest>

namespace {

class SyncButtonTest : public UiFixture, protected SyncCubitRig {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        injector.registerSingleton(profile); // the window's title bar reads it too
        Profile p;
        p.user.id = QStringLiteral("u1");
        getProfile->setDefault(DataResponse<Profile>::ok(p));
        awaitTask(profile->getProfile());
        overlayHost();
        processEvents(); // the leading readyToPull of both streams
    }

    // The caller keeps the button as a local, so it is destroyed before the fixture's cubits, to
    // which it holds plain pointers.
    std::unique_ptr<SyncButton> makeButton()
    {
        auto b = std::make_unique<SyncButton>(&window(), sync.get(), network.get(), profile.get());
        b->show();
        return b;
    }

    // Feeds the stream of the scheduled sync, not that of the first sync, and processes events so
    // that the button has redrawn itself before the checks.
    void send(SyncStatus status)
    {
        scheduleEvents.add({status});
        processEvents();
    }

    QString toastText() const
    {
        auto *toast = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast());
        return toast ? toast->message() : QString();
    }

    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    // Built with the members, before SetUp runs, so connectivity has to exist by then.
    std::unique_ptr<NetworkCubit> network = std::make_unique<NetworkCubit>(connectivity.get());
    std::unique_ptr<SyncCubit> sync = make();
};

TEST_F(SyncButtonTest, StatusTable)
{
    // The sync asked for on creation stays unanswered, so its result cannot change the status
    // between the rows.
    schedule->hold();
    auto button = makeButton();
    // Right after start the status is still readyToPull: the syncing row.
    EXPECT_EQ(button->button()->glyph(), QStringLiteral("syncing"));
    const VeluLocalizations l;
    const QString idle = l.sync(), syncing = l.syncing();
    // The failed and stopped tooltips have two parts, what happened and the hint to click, joined
    // by one space.
    const QString failed = l.syncError() + QLatin1Char(' ') + l.clickToSync();
    const QString stopped = l.syncStopped() + QLatin1Char(' ') + l.clickToSync();
    const struct {
        SyncStatus status;
        const char *glyph;
        QString tooltip;
    } rows[] = {
        {SyncStatus::disconnected, "sync", idle},       {SyncStatus::connected, "sync", idle},
        {SyncStatus::finished, "sync", idle},           {SyncStatus::firstSyncFinished, "sync", idle},
        {SyncStatus::firstSyncRequired, "sync", idle},  {SyncStatus::readyToPull, "syncing", syncing},
        {SyncStatus::pulling, "syncing", syncing},      {SyncStatus::readyToPush, "syncing", syncing},
        {SyncStatus::pushing, "syncing", syncing},      {SyncStatus::error, "sync_off", failed},
        {SyncStatus::stopped, "sync_off", stopped},
    };
    for (const auto &row : rows) {
        // The status is traced as its number, which is what a failing row shows.
        SCOPED_TRACE(int(row.status));
        send(row.status);
        EXPECT_EQ(button->button()->glyph(), QString::fromLatin1(row.glyph));
        EXPECT_EQ(button->button()->toolTip(), row.tooltip);
    }
    // Lets the held call finish while the button still exists; it is destroyed at the end of the
    // test.
    schedule->releaseAll();
}

TEST_F(SyncButtonTest, SchedulesOnCreationOnReconnectAndOnTapAfterAFailureOnly)
{
    auto button = makeButton();
    ASSERT_EQ(schedule->calls.size(), 1);
    EXPECT_EQ(schedule->calls[0].userId, QStringLiteral("u1"));

    // Re-renders (status changes, a language change) start nothing.
    send(SyncStatus::pulling);
    send(SyncStatus::finished);
    // A language change makes the button set its texts again, and that must not count as a new
    // start.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(button.get(), &change);
    QTest::mouseClick(button->button(), Qt::LeftButton); // idle: the last-sync note
    EXPECT_EQ(schedule->calls.size(), 1);

    // Offline: the sync-off button; the engine is not stopped; a tap explains.
    connectivity->setConnected(false);
    processEvents();
    EXPECT_EQ(button->button()->glyph(), QStringLiteral("sync_off"));
    EXPECT_EQ(button->button()->toolTip(), VeluLocalizations().offline());
    EXPECT_TRUE(stop->calls.isEmpty());
    // Closes any dialog the idle tap left open, so that the next tap starts from a clear window.
    OverlayHost::installed()->dismissAllDialogs();
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(toastText(), VeluLocalizations().syncStoppedForOffline());
    EXPECT_EQ(schedule->calls.size(), 1);

    // Back online: scheduled again, once.
    connectivity->setConnected(true);
    processEvents();
    EXPECT_EQ(schedule->calls.size(), 2);
    EXPECT_EQ(button->button()->glyph(), QStringLiteral("sync"));

    // A failed start: the error row and toast; a tap tries again.
    schedule->queue(DataResponse<SyncTask>::fail());
    // From the stopped row a tap schedules, whereas the tap on the idle button above did not.
    send(SyncStatus::stopped);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(schedule->calls.size(), 3);
    // The failed answer alone sets the error status; no event was sent for it.
    EXPECT_EQ(sync->state().status, SyncStatus::error);
    EXPECT_EQ(button->button()->glyph(), QStringLiteral("sync_off"));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(schedule->calls.size(), 4);
    // A successful start clears the error: the status goes back to disconnected, which the table
    // above shows as idle.
    EXPECT_EQ(sync->state().status, SyncStatus::disconnected);
}

// Each sync error, a repeated one included, says so and ends a loading overlay put up
// without a scope; the scoped overlay of another flow (a page on its way) is not the
// sync's to close.
TEST_F(SyncButtonTest, EveryErrorToastsAndEndsOnlyAnUnscopedLoadingOverlay)
{
    auto button = makeButton();
    // Stands for another flow's loading: the overlay lasts as long as this object, so the error
    // below must leave it up and the reset must take it down.
    auto download = std::make_unique<LoadingScope>();
    send(SyncStatus::error);
    processEvents();
    EXPECT_EQ(toastText(), VeluLocalizations().syncError());
    EXPECT_TRUE(OverlayHost::installed()->isLoadingShown());
    download.reset();
    EXPECT_FALSE(OverlayHost::installed()->isLoadingShown());

    // The first toast has to run out, or the check below could pass on the old message without the
    // second error being announced.
    delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
    processEvents();
    StyledLoading::show();
    send(SyncStatus::error);
    processEvents();
    EXPECT_EQ(toastText(), VeluLocalizations().syncError());
    EXPECT_FALSE(OverlayHost::installed()->isLoadingShown());
}

TEST_F(SyncButtonTest, LastSyncNoteCountsWholeMinutes)
{
    auto button = makeButton();
    const VeluLocalizations l;
    // No status yet: counted from the moment the button was made.
    EXPECT_EQ(button->lastSyncNote(), l.lastSyncTime() + QLatin1Char(' ') + l.justNow());
    send(SyncStatus::finished);
    // The test clock has not moved since the finished event, so this is the very time the button
    // counts from.
    const DateTime at = clock->now();
    // Minutes are cut, not rounded, and up to one whole minute is still just now: 119 seconds give
    // 1 minute, 120 give 2, and from there the date is shown.
    const struct {
        qint64 seconds;
        bool justNow;
    } cases[] = {{0, true}, {61, true}, {119, true}, {120, false}, {3600, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        // Set from the time of the sync and not from the row before, so the seconds do not add up.
        clock->set(at.addMilliseconds(c.seconds * 1000));
        EXPECT_EQ(button->lastSyncNote(),
                  l.lastSyncTime() + QLatin1Char(' ') + (c.justNow ? l.justNow() : Helper::formatDate(at)));
    }
}

} // namespace
