#pragma once

#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/shell_fixture.h"
#include "app/core/global/global.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/setting_dialog.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_slider_field.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "domain/usecases/auth/logout_usecase.h"
#include "fakes/fake_account_reposities.h"

#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>

// The application started on a signed-in profile (its holders on scripted use cases, the
// sign-out on the real use case over fake stores), with the settings dialog opened on it.
class SettingFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        savedOnline_ = Global::isOnline;
    }
    void TearDown() override
    {
        app.reset();
        Global::isOnline = savedOnline_;
        ShellFixture::TearDown();
    }

    void start(const Profile &profile)
    {
        profiles->profile = profile;
        getProfile->setDefault(DataResponse<Profile>::ok(profile));
        // The stored profile keeps every save, as the store does: a holder that reads it
        // back after a change (the theme and locale holders do) sees that change.
        saveProfile->onCall = [this](const ProfileParams &params) {
            getProfile->setDefault(DataResponse<Profile>::ok(params.profile));
        };
        connectivity->setConnected(false);
        HolderUseCases uc = useCases();
        uc.logout = std::make_shared<LogoutUseCase>(profiles, users);
        uc.checkUpdate = checkUpdate;
        awaitTask(Bootstrap::startHolders(uc));
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        app->window()->resize(1042, 700);
        app->window()->show();
        settle();
        saveProfile->calls.clear();
    }

    SettingDialog *open()
    {
        SettingDialogHolders holders = SettingDialogHolders::registered();
        holders.refreshPage = [this] { ++refreshes; };
        auto *dialog = new SettingDialog(holders);
        StyledDialog::show(dialog);
        settle();
        return dialog;
    }

    OverlayHost &host() { return *app->overlayHost(); }
    ProfileCubit &profile() { return injector.get<ProfileCubit>(); }
    DesktopSetting setting() { return ProfileCubit::desktopSettingOf(profile().state()); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            processEvents();
    }

    // Every toast shown since the last call, in order, each let run its time.
    QStringList toasts()
    {
        QStringList shown;
        for (int i = 0; i < 30; ++i) {
            processEvents();
            if (auto *t = qobject_cast<StyledToast *>(host().currentToast()); t && t != lastToast_) {
                lastToast_ = t;
                shown << t->message();
            }
            if (delay->pendingCount() > 0)
                delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        }
        return shown;
    }

    template <class Field>
    static Field *field(SettingDialog *dialog, const char *name)
    {
        auto *f = dynamic_cast<Field *>(dialog->form()->field(QString::fromLatin1(name)));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    static void choose(StyledToggleField *toggle, int index)
    {
        QTest::mouseClick(toggle->control(), Qt::LeftButton, {}, toggle->control()->segmentRect(index).center());
    }
    static void flip(StyledSwitchField *field) { QTest::mouseClick(field->control(), Qt::LeftButton); }
    // A drag of the thumb that ends at `value`.
    static void release(StyledSliderField *field, int step)
    {
        field->slider()->setSliderDown(true);
        field->slider()->setValue(step);
        field->slider()->setSliderDown(false);
    }

    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    std::unique_ptr<DesktopApp> app;
    int refreshes = 0;

private:
    bool savedOnline_ = false;
    QPointer<StyledToast> lastToast_;
};
