/*
 * Builds the first-sync screen and carries the user from the choice of download to the writing
 * page, or to signing out. The start button checks the connection and hands the choice to the sync
 * cubit; the outcome comes back only through the cubit's state, where an error frees the screen
 * for another try and a finish leads to navigation after a pause. The flag busy_ is shared by both
 * flows and holds off signing out while either runs. Each coroutine checks that the screen still
 * exists after a wait before it touches a member.
 */
#include "app/features/sync/pages/first_sync_screen.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/injector.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/widgets/compact_screen_box.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/helper.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a centred label that follows the theme: the colour is set once now and again on each theme
// change. The label is the context of the connection, so the connection ends with it and the
// captured pointer is not used afterwards.
QLabel *textLine(QWidget *parent, const QString &objectName, int pixelSize, bool secondary)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(defaultFont(pixelSize));
    const auto applyLook = [label, secondary] {
        const ThemeTokens &t = currentTokens();
        label->setStyleSheet(QStringLiteral("color: %1;").arg((secondary ? t.neutralGrey : t.textColor).name()));
    };
    applyLook();
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, label, applyLook);
    return label;
}

} // namespace

FirstSyncScreen::FirstSyncScreen(QWidget *parent, SyncCubit *sync, AuthenticationBloc *auth, ProfileCubit *profile,
                                 Navigate navigate)
    : QWidget(parent), sync_(sync ? sync : &injector.get<SyncCubit>()),
      auth_(auth ? auth : &injector.get<AuthenticationBloc>()),
      profile_(profile ? profile : &injector.get<ProfileCubit>()), navigate_(std::move(navigate))
{
    // retranslate() uses the labels, the toggle and both buttons without null checks, so it must
    // not run before the constructor has made them.
    onLanguageChange(this, [this] { retranslate(); });
    // The router is looked up when the screen navigates, not while it is built.
    if (!navigate_)
        navigate_ = [](const QString &path) { injector.get<RouterDelegates>().replace(path); };

    auto *box = new CompactScreenBox(windowSize);
    QVBoxLayout *column = box->column();

    // The user name comes from the server: plain text, cut with an ellipsis.
    welcome_ = textLine(box, QStringLiteral("welcomeLine"), 22, false);
    // retranslate() cuts this line to one row itself; with wrapping on, a long name could break
    // over several rows.
    welcome_->setWordWrap(false);
    QFont large = welcome_->font();
    large.setWeight(QFont::DemiBold);
    // The weight has to be set before the text: retranslate() measures with this label's font, and
    // a heavier font set later could make the cut line too wide.
    welcome_->setFont(large);
    column->addWidget(welcome_);
    column->addSpacing(8);
    required_ = textLine(box, QStringLiteral("firstSyncRequiredText"), 14, false);
    column->addWidget(required_);
    column->addSpacing(16);

    const VeluLocalizations l;
    StyledToggleFieldOptions toggle;
    toggle.label = l.initialType();
    // The position is the value: 0 is on demand, 1 is full data. start() compares with 1 and
    // retranslate() sets the options again, so all three places must keep this order.
    toggle.options = {l.onDemand(), l.fullData()};
    toggle.optionWidth = 120;
    // Must agree with the initial value of initialTypeValue_, which otherwise changes only through
    // onChanged: a user who never touches the toggle starts with 0, on demand.
    toggle.initialValue = 0;
    toggle.labelAlignment = Qt::AlignHCenter;
    toggle.insets = QMargins(0, 0, 0, 8);
    toggle.onChanged = [this](int value) { initialTypeValue_ = value; };
    initialType_ = new StyledToggleField(QStringLiteral("initialType"), toggle, box);
    column->addWidget(initialType_, 0, Qt::AlignHCenter);
    onDemandHelp_ = textLine(box, QStringLiteral("onDemandHelp"), 12, true);
    fullDataHelp_ = textLine(box, QStringLiteral("fullDataHelp"), 12, true);
    column->addWidget(onDemandHelp_);
    column->addWidget(fullDataHelp_);
    column->addSpacing(8);

    auto *picture = new QLabel(box);
    picture->setObjectName(QStringLiteral("firstSyncPicture"));
    const QPixmap cat(QStringLiteral(":/assets/imgs/ginger-cat-updated.png"));
    // Without the picture the label stays empty and the rest of the screen works as before.
    if (!cat.isNull())
        picture->setPixmap(cat.scaledToWidth(150, Qt::SmoothTransformation));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    LoadingElevatedButtonOptions buttonOptions;
    buttonOptions.label = l.startInitialization();
    buttonOptions.width = 200;
    buttonOptions.borderRadius = 6;
    // Mint in both looks, under its white icon: the dark look's card colour would be
    // grey on the grey box.
    buttonOptions.colorRole = &ThemeTokens::accentFill;
    auto *icon = new QLabel;
    icon->setPixmap(glyphPixmap(Glyphs::sync, currentTokens().onAccent, 16, devicePixelRatioF()));
    buttonOptions.prefixIcon = icon;
    startButton_ = new LoadingElevatedButton([this] { launch(start(), QStringLiteral("starting the first sync failed")); },
                                             buttonOptions, box);
    startButton_->setObjectName(QStringLiteral("startInitializationButton"));
    column->addWidget(startButton_, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    logoutButton_ = new QPushButton(box);
    logoutButton_->setObjectName(QStringLiteral("firstSyncLogoutButton"));
    logoutButton_->setFlat(true);
    logoutButton_->setCursor(Qt::PointingHandCursor);
    const auto greyText = [this] {
        logoutButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                                         .arg(currentTokens().neutralGrey.name()));
    };
    greyText();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, logoutButton_, greyText);
    connect(logoutButton_, &QPushButton::clicked, this,
            [this] { launch(logout(), QStringLiteral("signing out failed")); });
    column->addWidget(logoutButton_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    CompactScreenBox::frame(this, box, RoutePaths::firstSync);
    CompactScreenBox::fadeIn(box);

    // The welcome line contains the user name, so a changed profile needs the texts set again.
    bindState(profile_, this, [this](const Profile &) { retranslate(); });
    listenState(sync_, this, [this](const SyncState &next) {
        // The cubit merges both engines' events, so an error of either one ends the busy state
        // here and makes signing out possible again.
        if (next.status == SyncStatus::error) {
            busy_ = false;
            if (startButton_)
                startButton_->stop();
            StyledToast::fail(VeluLocalizations().syncError());
        } else if (next.status == SyncStatus::firstSyncFinished) {
            // The count is passed by value because the cubit's state may move on during the pause.
            // busy_ stays set, so signing out remains blocked until the screen has navigated.
            launch(onFinished(next.keptVersions), QStringLiteral("leaving the first sync failed"));
        }
    });
}

void FirstSyncScreen::retranslate()
{
    const VeluLocalizations l;
    const QString line = l.welcomeString() + QLatin1Char(' ') + profile_->state().user.username;
    // The line gets 400 - 64 = 336 pixels; a longer one ends in an ellipsis. The cut is made from
    // the full text each time, never from the text already shown.
    welcome_->setText(welcome_->fontMetrics().elidedText(line, Qt::ElideRight, windowSize.width() - 64));
    welcome_->setToolTip(QString());
    required_->setText(l.firstSyncRequired());
    initialType_->label()->setText(l.initialType());
    initialType_->setOptions({l.onDemand(), l.fullData()});
    onDemandHelp_->setText(l.onDemandSyncHelp());
    fullDataHelp_->setText(l.fullDataSyncHelp());
    startButton_->setLabel(l.startInitialization());
    logoutButton_->setText(l.logout());
}

QCoro::Task<void> FirstSyncScreen::start()
{
    QPointer<FirstSyncScreen> self(this);
    if (!startButton_ || startButton_->isBusy())
        co_return;
    const bool online = co_await Helper::isConnected();
    // The check of the connection is a wait: screen and button may both be gone by now.
    if (!self || !startButton_)
        co_return;
    if (!online) {
        startButton_->stop();
        StyledToast::info(VeluLocalizations().deviceOffline());
        co_return;
    }
    // Set before the call below: an error event can arrive before fistSync() returns, and setting
    // the flag afterwards would undo the reset made by the error listener.
    busy_ = true;
    startButton_->start();
    // Toggle value 1 asks for full data, 0 for contents on demand.
    sync_->fistSync(initialTypeValue_ == 1, profile_->state().user.id);
}

QCoro::Task<void> FirstSyncScreen::logout()
{
    QPointer<FirstSyncScreen> self(this);
    // Covers a running first sync as well as a sign-out already under way.
    if (busy_)
        co_return;
    const bool online = co_await Helper::isConnected();
    if (!self)
        co_return;
    if (!online) {
        StyledToast::info(VeluLocalizations().deviceOffline());
        co_return;
    }
    busy_ = true;
    const DataResponse<bool> result = co_await guarded(auth_->logout());
    if (!self)
        co_return;
    // Cleared on both outcomes, so a failed sign-out can be tried again.
    busy_ = false;
    if (result.success) {
        // Launched, not awaited: stopScheduleSync() takes the schedule's handles before its first
        // wait, and the logout request below goes out without waiting for the engine to stop.
        launch(sync_->stopScheduleSync(), QStringLiteral("stopping the synchronisation failed"));
        auth_->add(AuthenticationLogoutRequested{});
    } else {
        StyledToast::fail(VeluLocalizations().logoutFail());
    }
}

QCoro::Task<void> FirstSyncScreen::onFinished(int keptVersions)
{
    QPointer<FirstSyncScreen> self(this);
    const std::chrono::milliseconds pause{finishedPauseMs};
    co_await PlatformServices::delay().wait(pause);
    // The screen may have been closed during the three seconds; then there is neither a toast nor
    // a navigation.
    if (!self)
        co_return;
    StyledToast::success(VeluLocalizations().firstSyncFinished());
    // Pages whose own text stayed while the server's went to their history.
    if (keptVersions > 0)
        StyledToast::info(VeluLocalizations().pageChangedElsewhere());
    navigate_(RoutePaths::writing);
}
