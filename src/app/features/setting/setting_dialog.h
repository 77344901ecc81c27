#pragma once

#include "app/widgets/overlay/styled_dialog.h"
#include "domain/entities/desktop_setting.h"
#include "domain/entities/profile.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class AuthenticationBloc;
class FontCubit;
class Form;
class LoadingElevatedButton;
class LocaleCubit;
class ProfileCubit;
class QAbstractButton;
class QStackedWidget;
class StyledSliderField;
class StyledTextField;
class SyncCubit;
class ThemeCubit;
class VendorCubit;

// What the settings dialog works on. registered() takes the application's holders.
struct SettingDialogHolders {
    ProfileCubit *profile = nullptr;
    ThemeCubit *theme = nullptr;
    LocaleCubit *locale = nullptr;
    AuthenticationBloc *auth = nullptr;
    SyncCubit *sync = nullptr;      // may be null: nothing to stop at sign-out
    VendorCubit *vendor = nullptr;
    FontCubit *fonts = nullptr;     // may be null: no font family row
    // Reloads the open page, so the editor is built again with new settings.
    std::function<void()> refreshPage;

    static SettingDialogHolders registered();
};

// The values the controls start from, read once when the dialog opens. A profile
// without desktop settings reads as the defaults.
struct SettingWorkingCopy {
    QString fontSize;
    QString fontFamily;
    QString editorWidth;
    QString editorBackground;
    bool isAutoIndent = false;
    bool isWordCountIncludeToken = false;
    qint64 snapshotInterval = 1;  // whole minutes
    int customFontSize = 14;
    bool enableCardFloatWindowClipboardWatcher = false;
    QString defaultRoute;
    QString defaultCloseBehavior;
    bool enableAlwaysOnTop = true;
    int windowOpacity = 87;
    bool isFollowSystemTheme = false;

    static SettingWorkingCopy of(const Profile &profile);
};

// The modal dialog of the stored settings: five tabs (editor, slip box, system, account,
// about) over one form. There is no save button: every change is stored the moment it is
// made, with one success toast.
class SettingDialog : public StyledDialog {
    Q_OBJECT

public:
    // The snapshot interval a user may choose, in minutes: any whole number from 1 whose
    // milliseconds the stored 64-bit count can hold.
    static constexpr qint64 minSnapshotMinutes = DesktopSetting::minSnapshotInterval / DesktopSetting::snapshotIntervalUnit;
    static constexpr qint64 maxSnapshotMinutes = DesktopSetting::maxSnapshotInterval / DesktopSetting::snapshotIntervalUnit;
    // Whole minutes of a stored interval in milliseconds, at least 1.
    static qint64 minutesOf(qint64 milliseconds);

    explicit SettingDialog(QWidget *parent = nullptr);
    explicit SettingDialog(SettingDialogHolders holders, QWidget *parent = nullptr);
    ~SettingDialog() override;

    Form *form() const { return form_; }
    const SettingWorkingCopy &workingCopy() const { return copy_; }
    QStackedWidget *tabView() const { return views_; }
    QAbstractButton *tab(int index) const;
    int currentTab() const;
    void selectTab(int index);
    LoadingElevatedButton *logoutButton() const { return logout_; }
    // Null unless the program runs on Windows.
    QAbstractButton *checkUpdateButton() const { return checkUpdate_; }

    QCoro::Task<void> checkUpdateNow();

private:
    QWidget *buildEditorView();
    QWidget *buildSlipBoxView();
    QWidget *buildSystemView();
    QWidget *buildAccountView();
    QWidget *buildAboutView();
    QWidget *buildTab(int index, const QString &glyph);
    QWidget *tabViewContainer(QWidget *view);

    // The storing steps: the one change on the profile's desktop settings (on the
    // defaults when it has none yet), sent to the server, the open page refreshed where
    // asked, then the success toast.
    void store(const std::function<void(DesktopSetting &)> &change, bool refresh, bool toast = true);
    void onSnapshotEdited(const QString &text);
    void onAlwaysOnTop(bool on);
    void onFollowSystemTheme(bool on);
    void onLanguage(bool chinese);
    void onLogoutPressed();
    QCoro::Task<void> logoutFlow();
    void retranslateAll();
    void tr(std::function<void()> setText);

    SettingDialogHolders holders_;
    SettingWorkingCopy copy_;
    Form *form_ = nullptr;
    QStackedWidget *views_ = nullptr;
    std::vector<QAbstractButton *> tabs_;
    StyledSliderField *customFontSize_ = nullptr;
    StyledTextField *snapshot_ = nullptr;
    LoadingElevatedButton *logout_ = nullptr;
    QAbstractButton *checkUpdate_ = nullptr;
    std::vector<std::function<void()>> texts_;
};
