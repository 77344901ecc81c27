#pragma once

// The writing screen in a window with its overlays, over the real writing and page-tree
// holders on a temporary store, a profile holder and the side-menu holder, all in the
// injector as the application has them. Every save of a page is recorded.

#include "support/ui/stand_in.h"
#include "../widgets/page_tree_view/page_tree_view_fixture.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/word_count/word_count_text.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/profile_cubit.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/shell/side_menu/side_menu_cubit.h"
#include "domain/usecases/writing/add_page_version_usecase.h"
#include "app/shell/scaffold/desktop_main_scaffold.h"
#include "app/shell/scaffold/side_menu_animation.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"

#include <QPointer>
#include <QLineEdit>

// The store's update, with every call noted; while `failing`, every write is refused
// (and nothing stored).
class RecordingUpdate final : public UseCase<bool, WritingItemParams> {
public:
    explicit RecordingUpdate(std::shared_ptr<UseCase<bool, WritingItemParams>> inner) : inner_(std::move(inner)) {}
    QCoro::Task<DataResponse<bool>> call(WritingItemParams params) override
    {
        calls.append(params);
        if (failing)
            return refuse();
        return inner_->call(std::move(params));
    }
    QList<WritingItemParams> calls;
    bool failing = false;

private:
    static QCoro::Task<DataResponse<bool>> refuse() { co_return DataResponse<bool>::fail(); }
    std::shared_ptr<UseCase<bool, WritingItemParams>> inner_;
};

class WritingScreenFixture : public PageTreeStoreFixture {
public:
    void SetUp() override
    {
        PageTreeStoreFixture::SetUp();
        // The screen alone, in the shell's frame: no router, and the sync and marathon
        // buttons left out (a marathon test puts its own in).
        UiFactories::currentLocation.set({});
        UiFactories::replaceRoute.set({});
        UiFactories::syncButton.set(standIn("syncButton"));
        UiFactories::marathonButton.set(standIn("marathonButton"));
        // The side menu holds the application's page tree.
        UiFactories::pageTree.set([]() -> QWidget * { return new PageTreeView; });
        savedMotion = Motion::scale;
        Motion::scale = 0;
        injectorScope.emplace();
        signedInUser = writingtree::alice;
        updates = std::make_shared<RecordingUpdate>(
            std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity));
        writing = std::make_shared<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(pageReposity, storyReposity),
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity), updates,
            std::make_shared<GetRecentPageListUseCase>(pageReposity), fetchPage,
            std::make_shared<GetPageVersionListUseCase>(pageReposity), std::make_shared<ExportPageUseCase>(pageReposity),
            std::make_shared<RestorePageUseCase>(pageReposity), std::make_shared<GetRestorePageListUseCase>(pageReposity),
            std::make_shared<ClearRestorePageListUseCase>(pageReposity), std::make_shared<UploadPageUseCase>(pageReposity),
            std::make_shared<AddPageVersionUseCase>(pageReposity), pulls.stream());
        injector.registerSingleton(writing);
        bloc->setOpenPage(writing->document());
        injector.registerSingleton(std::shared_ptr<PageTreeBloc>(bloc.get(), [](PageTreeBloc *) {}));
    }

    void TearDown() override
    {
        Global::isOnline = false;
        window.reset();
        UiFactories::pageTree.set({});
        injectorScope.reset();
        writing.reset();
        profiles.reset();
        Motion::scale = savedMotion;
        PageTreeStoreFixture::TearDown();
    }

    // The profile holder and the side menu, then the screen in its window.
    void open(std::optional<DesktopSetting> settings = DesktopSetting{}, bool sideMenuShown = true,
              QSize size = QSize(1042, 640))
    {
        if (!profiles) {
            profiles = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(),
                                                      std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                      std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
            injector.registerSingleton(profiles);
            sideMenu = std::make_shared<SideMenuCubit>(injector, sideMenuShown);
            injector.registerSingleton(sideMenu);
        }
        Profile profile;
        profile.user.id = signedInUser;
        profile.desktopSetting = settings;
        profiles->updateProfile(ProfileParams{.profile = profile});
        sideMenu->toggle(sideMenuShown);

        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new WritingScreen;
        layout->addWidget(screen);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        drive();
    }

    // Runs every handler to its end: reads, saves and pauses.
    void drive()
    {
        driveUntilQuiet(*delay, [this] { noteToast(); });
    }

    // Moves the hand-driven time on by `by` and runs what came due (drive() would never
    // end while failing saves keep retrying).
    void pass(std::chrono::milliseconds by)
    {
        delay->advance(by);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        noteToast();
    }

    // Writes what waits to be saved, then runs what follows.
    void flush()
    {
        awaitTask(writing->document()->stored(OpenPageDocument::IfUnsaved::goOn));
        drive();
    }

    DesktopMainScaffold *mainScaffold() const { return qobject_cast<DesktopMainScaffold *>(screen->scaffold()); }
    RozedizeruTextField *field() const { return screen->editor()->editor()->textField(); }
    QLineEdit *title() const { return screen->titleField(); }
    // Toasts go by on the hand-driven clock: each one shown is noted.
    void noteToast()
    {
        auto *shown = host ? qobject_cast<StyledToast *>(host->currentToast()) : nullptr;
        if (shown && shown != lastToast) {
            lastToast = shown;
            toasts.append(shown->message());
        }
    }
    QString toast()
    {
        noteToast();
        return toasts.isEmpty() ? QString() : toasts.last();
    }

    QStringList toasts;
    QPointer<QWidget> lastToast;
    std::optional<ScopedInjector> injectorScope;
    double savedMotion = 1.0;
    std::shared_ptr<ScriptedFetchPage> fetchPage = std::make_shared<ScriptedFetchPage>();
    std::shared_ptr<RecordingUpdate> updates;
    // What the synchronisation announces of the pages a pull changed.
    EventSource<PulledPage> pulls;
    std::shared_ptr<WritingBloc> writing;
    std::shared_ptr<ProfileCubit> profiles;
    std::shared_ptr<SideMenuCubit> sideMenu;
    std::unique_ptr<QWidget> window;
    WritingScreen *screen = nullptr;
    // Goes with its window: a test that opens the screen again replaces both.
    QPointer<OverlayHost> host;
};
