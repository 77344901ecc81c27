#pragma once

#include "core/utils/date_time.h"
#include "domain/core/enums.h"

#include <QWidget>

class HoverIconButton;
class NetworkCubit;
class ProfileCubit;
class SyncCubit;

// The sync status button of the writing screen's title bar. Online it keeps the
// automatic synchronisation running and shows its status; offline it shows that
// synchronisation is paused.
//
// The schedule is (re)started when the button is made while online, when the
// connection comes back, and on a tap in the error or stopped state; never on a mere
// re-render (a focus change or a theme change must not restart the sync channel).
class SyncButton : public QWidget {
    Q_OBJECT
public:
    // Without holders, the registered ones.
    explicit SyncButton(QWidget *parent = nullptr, SyncCubit *sync = nullptr, NetworkCubit *network = nullptr,
                        ProfileCubit *profile = nullptr);

    HoverIconButton *button() const { return button_; }
    // The text of the last-sync note a tap on the idle or syncing button shows now.
    QString lastSyncNote() const;

private:
    void render();
    void onTap();
    void schedule();

    SyncCubit *sync_;
    NetworkCubit *network_;
    ProfileCubit *profile_;
    HoverIconButton *button_;
    bool online_ = false;
    DateTime builtAt_;
};
