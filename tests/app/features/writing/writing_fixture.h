#pragma once

// The writing feature over the real repositories and use cases on a temporary store (the
// writing-tree fixture of the data tests), with waits resolved by hand. One set-up for
// every test of the page tree and the writing screen:
//   PageTreeStoreFixture  the page-tree holder alone;
//   PageTreeViewFixture   the page tree view in a window with its overlays, over the
//                         page-tree and writing holders;
//   WritingScreenFixture  the writing screen in a window with its overlays, over the
//                         writing and page-tree holders, a profile holder and the side-menu
//                         holder, all in the injector as the application has them. Every
//                         write of the store is recorded.

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"
#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"
#include "app/shell/scaffold/desktop_main_scaffold.h"
#include "app/shell/scaffold/side_menu_animation.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/platform/platform_services.h"
#include "data/reposities/writing_tree_fixture.h"
#include "domain/usecases/writing/add_page_version_usecase.h"
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"
#include "domain/usecases/writing/create_writing_item_usecase.h"
#include "domain/usecases/writing/delete_writing_item_usecase.h"
#include "domain/usecases/writing/export_notebook_usecase.h"
#include "domain/usecases/writing/export_page_usecase.h"
#include "domain/usecases/writing/export_story_usecase.h"
#include "domain/usecases/writing/get_notebook_list_by_user_usecase.h"
#include "domain/usecases/writing/get_page_list_by_parent_usecase.h"
#include "domain/usecases/writing/get_page_list_by_story_usecase.h"
#include "domain/usecases/writing/get_page_version_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_usecase.h"
#include "domain/usecases/writing/get_restore_page_list_usecase.h"
#include "domain/usecases/writing/get_story_list_by_notebook_usecase.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/restore_page_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "domain/usecases/writing/upload_page_usecase.h"
#include "fakes/manual_delay.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/drive_until_quiet.h"
#include "support/ui/stand_in.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <stdexcept>

// The download of a page kept on the server: answers as told, counting its calls.
class ScriptedFetchPage final : public UseCase<Page, QString> {
public:
    enum class Outcome { fail, throw_, succeed };
    Outcome outcome = Outcome::fail;
    std::optional<Page> page; // what a success gives
    int calls = 0;

    QCoro::Task<DataResponse<Page>> call(QString) override
    {
        ++calls;
        if (outcome == Outcome::throw_)
            throw std::runtime_error("connection refused");
        if (outcome == Outcome::succeed && page)
            co_return DataResponse<Page>::ok(*page);
        co_return DataResponse<Page>::fail(makeFailure());
    }
};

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

class WritingFixture : public WritingTreeTest {
public:
    // The store and the page-tree holder; the view and the screen are made by their
    // fixtures below (showPageTree, prepareScreen and open).
    void SetUp() override
    {
        WritingTreeTest::SetUp();
        PlatformServices::setDelay(delay);
        pageReposity = std::shared_ptr<PageReposity>(pages.get(), [](PageReposity *) {});
        storyReposity = std::shared_ptr<StoryReposity>(stories.get(), [](StoryReposity *) {});
        notebookReposity = std::shared_ptr<NotebookReposity>(notebooks.get(), [](NotebookReposity *) {});
        bloc = makeBloc();
        savedMotion = Motion::scale;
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
        bloc.reset();
        WritingTreeTest::TearDown();
    }

    // --- the page-tree holder ----------------------------------------------------------

    std::unique_ptr<PageTreeBloc> makeBloc(std::shared_ptr<PageTreeBloc::ItemCreate> create = {},
                                           std::shared_ptr<PageTreeBloc::StoryList> storyList = {})
    {
        if (!create)
            create = std::make_shared<CreateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity);
        if (!storyList)
            storyList = std::make_shared<GetStoryListByNotebookUseCase>(storyReposity);
        return std::make_unique<PageTreeBloc>(
            std::make_shared<GetPageListByParentUseCase>(pageReposity), storyList,
            std::make_shared<GetPageListByStoryUseCase>(pageReposity),
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<DeleteWritingItemUseCase>(notebookReposity, storyReposity, pageReposity), create,
            std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<GetNotebookListByUserUseCase>(notebookReposity),
            std::make_shared<ExportPageUseCase>(pageReposity), std::make_shared<ExportStoryUseCase>(storyReposity),
            std::make_shared<ExportNotebookUseCase>(notebookReposity), [this] { return signedInUser; });
    }

    // Runs the fetch to its end: its reads, then the 500 ms pause.
    void settle()
    {
        using namespace std::chrono_literals;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000) {
            QCoreApplication::processEvents();
            if (delay->pendingCount() > 0)
                delay->advance(500ms);
            else if (bloc->state().status != PageTreeStatus::loading)
                return;
        }
        ADD_FAILURE() << "the fetch did not end";
    }

    static PageTreeFetched fetched(const QString &id, const QString &notebookId, const QString &author)
    {
        PageTreeFetched event;
        event.id = id;
        event.notebookId = notebookId;
        event.author = author;
        return event;
    }

    PageTreeState fetch(const QString &id, const QString &notebookId, const QString &author)
    {
        bloc->add(fetched(id, notebookId, author));
        settle();
        return bloc->state();
    }

    // "Story[Group[Child,...],Page]" with the labels.
    static QString labels(const QList<TreeNode> &nodes)
    {
        QStringList parts;
        for (const TreeNode &n : nodes)
            parts.append(n.children.isEmpty() ? n.label : n.label + QLatin1Char('[') + labels(n.children) + QLatin1Char(']'));
        return parts.join(QLatin1Char(','));
    }

    // --- the writing holder, the windows and their overlays ----------------------------

    // The writing holder over the store, its writes recorded in `updates`, told of the
    // pages a pull changed through `pulls`; the page tree follows its open page.
    void makeWriting()
    {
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
        bloc->setOpenPage(writing->document());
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

    void confirmDialog()
    {
        QWidget *top = host->topDialog();
        ASSERT_NE(top, nullptr);
        auto *confirm = top->findChild<QAbstractButton *>(QStringLiteral("confirmConfirm"));
        ASSERT_NE(confirm, nullptr);
        confirm->click();
        drive();
    }

    // Toasts go by on the hand-driven clock: each one shown is noted.
    void noteToast()
    {
        auto *shown = host ? qobject_cast<StyledToast *>(host->currentToast()) : nullptr;
        if (shown && shown != lastToast) {
            lastToast = shown;
            toasts.append(shown->message());
        }
    }
    // The latest toast shown.
    QString toast()
    {
        noteToast();
        return toasts.isEmpty() ? QString() : toasts.last();
    }

    // --- the page tree view ------------------------------------------------------------

    // The view in a window of its own with its overlays.
    void showPageTree()
    {
        Motion::scale = 0;
        window = std::make_unique<QWidget>();
        window->resize(320, 560);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PageTreeView(bloc.get(), writing.get(), environment());
        menus = new DesktopContextMenuOverlay(view);
        layout->addWidget(menus);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    PageTreeEnvironment environment()
    {
        PageTreeEnvironment e;
        e.signedInUserId = [this] { return signedInUser; };
        e.defaultNotebookName = [this] { return defaultNotebookName; };
        e.isOnline = [this] { return online; };
        e.marathonInProgress = [this] { return marathon; };
        return e;
    }

    void openTree(const QString &pageId, const QString &notebookId)
    {
        bloc->add(fetched(pageId, notebookId, signedInUser));
        drive();
    }

    PageTree *tree() const { return view->tree(); }

    void clickRow(const QString &key)
    {
        const QRect rect = tree()->rowRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
        drive();
    }

    void clickExpander(const QString &key)
    {
        const QRect rect = tree()->rowRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() - 10, rect.center().y()));
        drive();
    }

    bool rowExpanded(const QString &key) const { return tree()->isExpanded(tree()->pageModel()->indexOf(key)); }

    // Runs the entry of a row's context menu.
    void chooseMenu(const QString &key, const QString &label)
    {
        const QList<DesktopContextMenuItem> items = view->menuItems(key);
        for (const auto &item : items) {
            if (item.label == label) {
                item.onPressed();
                drive();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << label.toStdString();
    }

    QStringList menuLabels(const QList<DesktopContextMenuItem> &items) const
    {
        QStringList labels;
        for (const auto &item : items)
            labels.append(item.isDivider() ? QStringLiteral("-") : item.label);
        return labels;
    }

    // Puts the pointer on a row (again: an overlay that showed took the hover away).
    void hover(const QString &key)
    {
        // The pointer itself moves too: on a real display its own events follow.
        const QRect row = tree()->rowRect(key);
        ASSERT_TRUE(row.isValid() && tree()->viewport()->rect().contains(row.center())) << key.toStdString();
        const QPoint at = row.center();
        QTest::mouseMove(tree()->viewport(), QPoint(1, 1));
        QCursor::setPos(tree()->viewport()->mapToGlobal(at));
        QTest::qWait(20);
        QTest::mouseMove(tree()->viewport(), at);
    }

    // --- the writing screen ------------------------------------------------------------

    // The screen alone, in the shell's frame: no router, and the sync and marathon
    // buttons left out (a marathon test puts its own in); the writing holder made and,
    // with the page-tree holder, put in a fresh injector.
    void prepareScreen()
    {
        UiFactories::currentLocation.set({});
        UiFactories::replaceRoute.set({});
        UiFactories::syncButton.set(standIn("syncButton"));
        UiFactories::marathonButton.set(standIn("marathonButton"));
        // The side menu holds the application's page tree.
        UiFactories::pageTree.set([]() -> QWidget * { return new PageTreeView; });
        Motion::scale = 0;
        injectorScope.emplace();
        makeWriting();
        injector.registerSingleton(writing);
        injector.registerSingleton(std::shared_ptr<PageTreeBloc>(bloc.get(), [](PageTreeBloc *) {}));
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

    DesktopMainScaffold *mainScaffold() const { return qobject_cast<DesktopMainScaffold *>(screen->scaffold()); }
    RozedizeruTextField *field() const { return screen->editor()->editor()->textField(); }
    QLineEdit *title() const { return screen->titleField(); }

    // The store and the holders.
    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    std::shared_ptr<PageReposity> pageReposity;
    std::shared_ptr<StoryReposity> storyReposity;
    std::shared_ptr<NotebookReposity> notebookReposity;
    QString signedInUser = writingtree::alice;
    std::unique_ptr<PageTreeBloc> bloc;
    std::shared_ptr<ScriptedFetchPage> fetchPage = std::make_shared<ScriptedFetchPage>();
    std::shared_ptr<RecordingUpdate> updates;
    // What the synchronisation announces of the pages a pull changed.
    EventSource<PulledPage> pulls;
    std::shared_ptr<WritingBloc> writing;
    std::optional<ScopedInjector> injectorScope;
    std::shared_ptr<ProfileCubit> profiles;
    std::shared_ptr<SideMenuCubit> sideMenu;
    // What the page tree asks of its surroundings.
    QString defaultNotebookName;
    bool online = true;
    bool marathon = false;

    // The window: the page tree view or the screen, and the overlays. The host goes with
    // its window: a test that opens the screen again replaces both.
    std::unique_ptr<QWidget> window;
    PageTreeView *view = nullptr;
    DesktopContextMenuOverlay *menus = nullptr;
    WritingScreen *screen = nullptr;
    QPointer<OverlayHost> host;
    QStringList toasts;
    QPointer<QWidget> lastToast;
    double savedMotion = 1.0;
};

// The page-tree holder on the store.
using PageTreeStoreFixture = WritingFixture;

// The page tree view in its window, over the page-tree and writing holders.
class PageTreeViewFixture : public WritingFixture {
protected:
    void SetUp() override
    {
        WritingFixture::SetUp();
        makeWriting();
        showPageTree();
    }
};

// The writing screen's holders in the injector; open() shows the screen.
class WritingScreenFixture : public WritingFixture {
public:
    void SetUp() override
    {
        WritingFixture::SetUp();
        prepareScreen();
    }
};
