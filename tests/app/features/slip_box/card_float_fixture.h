/*
 * Gives card window tests a signed-in profile, a cubit on scripted use cases and a host window,
 * with helpers to write text, press keys and read toasts. SetUp prepares the globals and the
 * profile but builds no card window. A test sets further answers or settings and then calls open;
 * only after that may field, text, write and press be used, since they go through screen.
 */
#pragma once

#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/routes/route_table.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "app/features/slip_box/pages/card_float_window.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"
#include "fakes/fake_card_reposity.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

// The card window on scripted card sends and title lookups, with the unsaved card kept
// by the real use cases in an in-memory card store; the signed-in user "u1".
class CardFloatFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        injector.registerSingleton(profile);  // the scaffold reads it too
        UiFactories::currentLocation.set([] { return RoutePaths::cardFloat; });
        overlayHost();
        setProfile(DesktopSetting());
        Global::isOnline = true;
        // Answers a send with the same card under an id made from its title, so a card titled
        // "sea" comes back as "csea" and a test can tell which one was created.
        createCard->answerWith([](const CardParams &params) {
            Card made = params.card;
            made.id = QStringLiteral("c%1").arg(params.card.title);
            return DataResponse<Card>::ok(made);
        });
        window().show();
    }

    void TearDown() override
    {
        // Deleted while the cubits and the host window it was given still exist; with no card
        // window open the pointer is null and the delete does nothing.
        delete screen.data();
        processEvents();
        UiFixture::TearDown();
    }

    // Scripts the answer and then loads it, so the profile reaches the cubit by its own load path.
    // An empty optional gives a profile without desktop settings.
    void setProfile(std::optional<DesktopSetting> setting)
    {
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.user.username = QStringLiteral("ada");
        p.desktopSetting = std::move(setting);
        getProfile->setDefault(DataResponse<Profile>::ok(p));
        awaitTask(profile->getProfile());
    }

    void setWatcher(bool on)
    {
        profile->updateDesktopSetting([on](DesktopSetting &s) { s.enableCardFloatWindowClipboardWatcher = on; });
        processEvents();
    }

    CardFloatWindow &open()
    {
        // One card window lives at a time: opening again destroys the earlier one, and references
        // to it become invalid.
        delete screen.data();
        screen = new CardFloatWindow(slipBox.get(), profile.get(), &window());
        screen->resize(CardFloatWindow::windowSize);
        screen->show();
        processEvents();
        return *screen;
    }

    RozedizeruTextField *field() const { return screen->editor()->editor()->textField(); }
    QString text() const { return screen->editor()->getContent(); }
    void write(const QString &content)
    {
        screen->editor()->setContent(content);
        processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        field()->setFocus();
        QTest::keyClick(field(), key, modifiers);
        processEvents();
    }

    // What the toast layer showed since the last look, in order ("snack: ..." for the
    // snack bar); showing lets the queue move on.
    QStringList shownToasts()
    {
        QStringList shown;
        for (int i = 0; i < 8; ++i) {
            QWidget *current = OverlayHost::installed()->currentToast();
            if (!current)
                break;
            // findChild looks at descendants only, so a snack bar that is itself the current
            // widget needs the last branch.
            if (auto *toast = qobject_cast<StyledToast *>(current))
                shown << toast->message();
            else if (auto *snack = current->findChild<QLabel *>(QStringLiteral("cardAddedSnackBar")))
                shown << QStringLiteral("snack: ") + snack->text();
            else if (current->objectName() == QLatin1String("cardAddedSnackBar"))
                shown << QStringLiteral("snack: ") + static_cast<QLabel *>(current)->text();
            // This step has to outlast the current toast, or the next round would list it again.
            delay->advance(std::chrono::milliseconds(5000));
            processEvents();
        }
        return shown;
    }

    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saveProfile =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    // Declared after the two use cases it takes, because members are initialised in the order of
    // their declaration.
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, saveProfile, std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    std::shared_ptr<FakeCardReposity> cards = std::make_shared<FakeCardReposity>();
    std::shared_ptr<ScriptedUseCase<Card, CardParams>> createCard = std::make_shared<ScriptedUseCase<Card, CardParams>>();
    std::shared_ptr<ScriptedUseCase<Card, CardParams>> getByTitle =
        std::make_shared<ScriptedUseCase<Card, CardParams>>(DataResponse<Card>::ok());
    std::shared_ptr<SlipBoxCubit> slipBox =
        std::make_shared<SlipBoxCubit>(createCard, std::make_shared<GetTemporaryCardUseCase>(cards),
                                       std::make_shared<SaveTemporaryCardUseCase>(cards), getByTitle);
    // Turns null by itself when the window is destroyed elsewhere, for example by its parent, so
    // the deletes above cannot hit it twice.
    QPointer<CardFloatWindow> screen;
};
