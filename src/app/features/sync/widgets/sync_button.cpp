/*
 * Shows connectivity and sync status in one icon button, and asks the sync cubit for a schedule
 * when one is needed. Two inputs drive it: the network state, kept in online_, and the cubit's
 * status, which rowOf() reduces to a few looks. render() and onTap() both test online_ first and
 * then use the same reduction, so what a tap does matches the tooltip shown. Results of scheduling
 * are not returned here; they arrive as new cubit states.
 */
#include "app/features/sync/widgets/sync_button.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/injector.h"
#include "app/core/network/network_cubit.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/overlay/styled_tooltip.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/helper.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

const QString idleGlyph = Glyphs::sync;
const QString syncingGlyph = QStringLiteral("syncing");
const QString syncOffGlyph = QStringLiteral("sync_off");

// The looks of the button while online. Offline is not among them: it overrides the status and is
// handled before rowOf() is asked.
enum class Row { idle, syncing, error, stopped };

Row rowOf(SyncStatus status)
{
    switch (status) {
    // readyToPull is also the status a new cubit starts with, so the button shows syncing until
    // another status arrives.
    case SyncStatus::readyToPull:
    case SyncStatus::pulling:
    case SyncStatus::readyToPush:
    case SyncStatus::pushing:
        return Row::syncing;
    case SyncStatus::error:
        return Row::error;
    case SyncStatus::stopped:
        return Row::stopped;
    case SyncStatus::disconnected:
    case SyncStatus::connected:
    case SyncStatus::finished:
    case SyncStatus::firstSyncFinished:
    case SyncStatus::firstSyncRequired:
        // These statuses mean that no transfer is running and share the idle look. They are listed
        // rather than left to a default, so that a compiler can warn about a status added later.
        break;
    }
    return Row::idle;
}

} // namespace

SyncButton::SyncButton(QWidget *parent, SyncCubit *sync, NetworkCubit *network, ProfileCubit *profile)
    : QWidget(parent), sync_(sync ? sync : &injector.get<SyncCubit>()),
      network_(network ? network : &injector.get<NetworkCubit>()),
      profile_(profile ? profile : &injector.get<ProfileCubit>()), builtAt_(PlatformServices::clock().now())
{
    onLanguageChange(this, [this] { render(); });
    setObjectName(QStringLiteral("syncButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new HoverIconButton(idleGlyph, [this] { onTap(); }, 16, std::nullopt, QString(), this);
    button_->setObjectName(QStringLiteral("syncStatusButton"));
    layout->addWidget(button_);

    // The listener below hears only changes of the flag, so the value at construction must be read
    // here, or a button made while online would not schedule.
    online_ = network_->state().isConnected;
    if (online_)
        schedule();
    // A change of the connectivity flag only: coming back online schedules again;
    // going offline leaves the engine running.
    listenState(
        network_, this,
        [this](const NetworkState &next) {
            // Stores the new flag and returns the old one in one step: false to true schedules,
            // true to false only changes the look.
            const bool wasOnline = std::exchange(online_, next.isConnected);
            // Without a sync time in the state, the last-sync note counts from here, so its
            // starting point moves with each change of connectivity.
            builtAt_ = PlatformServices::clock().now();
            if (online_ && !wasOnline)
                schedule();
            render();
        },
        [](const NetworkState &prev, const NetworkState &next) { return prev.isConnected != next.isConnected; });
    bindState(sync_, this, [this](const SyncState &) { render(); });
    listenState(
        sync_, this,
        // Every failure, a repeated one included. Only a loading overlay put up
        // without a scope is ended: a scope's flow (a page on its way) ends its own.
        [](const SyncState &) {
            StyledLoading::dismiss();
            StyledToast::fail(VeluLocalizations().syncError());
        },
        [](const SyncState &, const SyncState &next) { return next.status == SyncStatus::error; });
}

void SyncButton::schedule()
{
    // The user id is read at each call, so a later schedule uses the profile of that moment.
    launch(sync_->scheduleSync(SyncType::auto_, profile_->state().user.id), QStringLiteral("scheduling the sync failed"));
}

void SyncButton::render()
{
    const VeluLocalizations l;
    // Offline comes first whatever the cubit's status is. Error and stopped use the same glyph,
    // and only the tooltip tells the three apart.
    if (!online_) {
        button_->setGlyph(syncOffGlyph);
        button_->setTooltipText(l.offline());
        return;
    }
    switch (rowOf(sync_->state().status)) {
    case Row::idle:
        button_->setGlyph(idleGlyph);
        button_->setTooltipText(l.sync());
        break;
    case Row::syncing:
        button_->setGlyph(syncingGlyph);
        button_->setTooltipText(l.syncing());
        break;
    case Row::error:
        button_->setGlyph(syncOffGlyph);
        button_->setTooltipText(l.syncError() + QLatin1Char(' ') + l.clickToSync());
        break;
    case Row::stopped:
        button_->setGlyph(syncOffGlyph);
        button_->setTooltipText(l.syncStopped() + QLatin1Char(' ') + l.clickToSync());
        break;
    }
}

QString SyncButton::lastSyncNote() const
{
    const VeluLocalizations l;
    const DateTime last = sync_->state().lastSyncTime.value_or(builtAt_);
    // Whole minutes, rounded down: 119 seconds give 1 and read as just now, 120 seconds give 2 and
    // show the date. A clock set back gives a negative number, which also reads as just now.
    const qint64 minutes = last.microsecondsTo(PlatformServices::clock().now()) / (60LL * 1000 * 1000);
    return l.lastSyncTime() + QLatin1Char(' ') + (minutes <= 1 ? l.justNow() : Helper::formatDate(last));
}

void SyncButton::onTap()
{
    if (!online_) {
        StyledToast::info(VeluLocalizations().syncStoppedForOffline());
        return;
    }
    switch (rowOf(sync_->state().status)) {
    case Row::error:
    case Row::stopped:
        // Both tooltips invite a click to sync, and this is that click. In the idle and syncing
        // looks a tap only shows the note and leaves the running schedule alone.
        schedule();
        break;
    case Row::idle:
    case Row::syncing:
        StyledTooltip::show(button_, lastSyncNote(), Glyphs::info);
        break;
    }
}
