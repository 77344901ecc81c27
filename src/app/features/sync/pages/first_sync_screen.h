#pragma once

#include "app/widgets/button/loading_elevated_button.h"

#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

class AuthenticationBloc;
class ProfileCubit;
class QLabel;
class QPushButton;
class StyledToggleField;
class SyncCubit;

// The screen after the first sign-in on this machine: the user chooses whether page
// contents are fetched now or when opened, starts the first synchronisation, or signs
// out; once it has finished the screen moves on to "/writing".
class FirstSyncScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{400, 520};
    static constexpr int finishedPauseMs = 3000;

    using Navigate = std::function<void(const QString &path)>;

    // Without holders, the registered ones; without navigate, the router's replace.
    explicit FirstSyncScreen(QWidget *parent = nullptr, SyncCubit *sync = nullptr, AuthenticationBloc *auth = nullptr,
                             ProfileCubit *profile = nullptr, Navigate navigate = {});

    LoadingElevatedButton *startButton() const { return startButton_; }
    QPushButton *logoutButton() const { return logoutButton_; }
    StyledToggleField *initialTypeField() const { return initialType_; }
    int initialType() const { return initialTypeValue_; }
    bool isBusy() const { return busy_; }

private:
    void retranslate();
    QCoro::Task<void> start();
    QCoro::Task<void> logout();
    QCoro::Task<void> onFinished(int keptVersions);

    SyncCubit *sync_;
    AuthenticationBloc *auth_;
    ProfileCubit *profile_;
    Navigate navigate_;
    bool busy_ = false;
    int initialTypeValue_ = 0;
    QLabel *welcome_ = nullptr;
    QLabel *required_ = nullptr;
    QLabel *onDemandHelp_ = nullptr;
    QLabel *fullDataHelp_ = nullptr;
    StyledToggleField *initialType_ = nullptr;
    QPointer<LoadingElevatedButton> startButton_;
    QPushButton *logoutButton_ = nullptr;
};
