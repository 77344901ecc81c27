// The whole application, signed in on a stored story: each button and key of the writing
// screen, its tool column, the side menu, the More menu and the card window opens what
// it names (the real dialog of its part of the program, or its route).
#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/core/di/injector.h"
#include "app/core/routes/route_host.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/platform/qt_file_dialogs.h"
#include "app/features/editor/images/editor_images.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/slip_box/pages/card_float_window.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/l10n/velu_localizations.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "fakes/ui/fake_screen_capture.h"
#include "support/cpu_bounds.h"
#include "support/async.h"
#include "support/drive_until_quiet.h"
#include "support/stored_author.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>

#include <ctime>

namespace {

const QString toolsUserId = QStringLiteral("5f0c1e2d3b4a59687a6b5c4e");

class ToolsOpenTheirDialogs : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        if (startOs() != PlatformOs::Kind::linux_)
            useOs(startOs());
        connectivity->setConnected(false);  // a stored profile counts as signed in
        storeProfileAndPage();
        run.emplace();
        awaitTask(Bootstrap::init(BootstrapEnvironment{
            .dataPath = folder.path() + QStringLiteral("/data"),
            .credentials = credentials,
            .preferences = preferences,
            .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
            .fileDialogs = fileDialogs,
        }));
        registerScreens();
        // The system's file dialog for pictures, and a screen capture that cancels (the
        // real one would capture the machine's screen).
        capture->result = ScreenCapture::Result::cancelled;
        EditorImages::registerFactories(std::make_shared<EditorImages>(
            std::make_shared<QtFileDialogs>(&QtFileDialogs::programWindow), capture));
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        app->window()->show();
        app->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app->window()));
        settle();
        screen = app->window()->findChild<WritingScreen *>();
    }
    void TearDown() override
    {
        app.reset();
        processEvents();
        run.reset();
        UiFixture::TearDown();
    }

    void storeProfileAndPage()
    {
        const Profile profile = stored_author::saveProfile(toolsUserId, preferences, credentials);
        stored_author::storePages(folder.path(), profile.user,
                                  {stored_author::page(QStringLiteral("Notes"), pageText, clock->now())}, clock->now());
    }

    // The system the program starts on.
    virtual PlatformOs::Kind startOs() const { return PlatformOs::Kind::linux_; }

    // Runs everything to its end; each toast that shows is noted.
    void settle()
    {
        driveUntilQuiet(*delay, [this] {
            auto *toast = qobject_cast<StyledToast *>(host().currentToast());
            if (toast && toast != lastToast) {
                lastToast = toast;
                toasts.append(toast->message());
            }
        });
    }

    OverlayHost &host() { return *app->overlayHost(); }
    RouterDelegates &router() { return injector.get<RouterDelegates>(); }
    void click(const char *name)
    {
        auto *b = app->window()->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisibleTo(app->window())) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Opens the menu `menuName` and chooses the entry labelled `label`.
    void choose(const char *menuName, const QString &label)
    {
        auto *menu = app->window()->findChild<PopupMenu *>(QString::fromLatin1(menuName));
        ASSERT_NE(menu, nullptr) << menuName;
        QTest::mouseClick(menu->trigger(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(menu->isOpen()) << menuName;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *entry : menu->menu()->findChildren<QAbstractButton *>())
            if (entry->text() == label)
                chosen = entry;
        ASSERT_NE(chosen, nullptr) << label.toStdString();
        QTest::mouseClick(chosen, Qt::LeftButton);
        settle();
    }
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier)
    {
        // Keys reach the window that is active (a popup menu that closed leaves none).
        app->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    RozedizeruTextField *field() const { return screen->editor()->editor()->textField(); }
    void closeDialogs()
    {
        host().dismissAllDialogs();
        settle();
    }
    // The system's file dialog shown over the window, if one is.
    static QFileDialog *shownFileDialog()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Closes whatever a button or key opened, and forgets what it asked for.
    void closeAll()
    {
        closeDialogs();
        if (QFileDialog *files = shownFileDialog())
            files->reject();
        settle();
        fileDialogs->requests.clear();
        capture->paths.clear();
        toasts.clear();
    }
    // What a button or key opened: the newest dialog of the window (its class; the plain
    // frame names its body, a form its title), else the system's file dialog, the save
    // dialog asked of the file dialogs, the screen capture or the toast it showed.
    std::string opened()
    {
        if (QWidget *top = host().topDialog()) {
            const std::string type = top->metaObject()->className();
            if (auto *frame = qobject_cast<StyledDialog *>(top); frame && type == "StyledDialog")
                return type + " of " + frame->child()->metaObject()->className();
            if (auto *form = qobject_cast<FormDialog *>(top); form && form->titleWidget())
                return type + " " + form->titleWidget()->title().toStdString();
            return type;
        }
        if (shownFileDialog())
            return "QFileDialog";
        if (!fileDialogs->requests.isEmpty())
            return "save dialog for " + fileDialogs->requests.last().suggestedName.toStdString();
        if (!capture->paths.isEmpty())
            return "screen capture";
        if (!toasts.isEmpty())
            return "toast " + toasts.last().toStdString();
        return "";
    }

    QString pageText = QStringLiteral("Some words.");  // the stored page's
    QTemporaryDir folder;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakePreferencesStore> preferences = std::make_shared<FakePreferencesStore>();
    std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeScreenCapture> capture = std::make_shared<FakeScreenCapture>();
    QStringList toasts;
    QPointer<QWidget> lastToast;
    std::optional<ScopedInjector> run;
    std::unique_ptr<DesktopApp> app;
    WritingScreen *screen = nullptr;
};

// The same on a page of 1 MB: headings, paragraphs with tags and emphasis, lists,
// quotes, code and tables.
class ToolsOnALongPage : public ToolsOpenTheirDialogs {
protected:
    ToolsOnALongPage()
    {
        const QString block = QStringLiteral(
            "## Notes %1\n\nThe rain had not stopped for days. #draft She read the *old* notebook again.\n"
            "A second line of the paragraph, with `code`.\n\n- an item with #tag\n- another item\n\n"
            "> a quote\n> over two lines\n\n```\nint main() { return 0; }\n```\n\n"
            "| name | words |\n|---|--:|\n| one | 1200 |\n\n");
        pageText.clear();
        for (int i = 0; pageText.size() < 1024 * 1024; ++i)
            pageText += block.arg(i);
        pageText += QStringLiteral("The last words.");
    }
};

// Counts the key presses `target` is given.
class ToolsKeyCounter : public QObject {
public:
    explicit ToolsKeyCounter(QObject *target) : target_(target) { QCoreApplication::instance()->installEventFilter(this); }
    ~ToolsKeyCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target_ && event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }

private:
    QObject *target_;
};

double toolsThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace

TEST_F(ToolsOpenTheirDialogs, EveryButtonAndKeyOfTheWritingScreenOpensItsDialog)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    const VeluLocalizations texts;
    const struct {
        const char *what;
        std::function<void()> use;
        std::string opens;
        bool dialog = true;  // a dialog of the window's own
    } tools[] = {
        // the toolbar in the title bar
        {"search button", [&] { click("searchButton"); }, "SearchDialog"},
        {"settings button", [&] { click("settingButton"); }, "SettingPanel"},
        {"marathon button", [&] { click("marathonButton"); }, "WritingMarathonDialog"},
        {"More: shortcuts", [&] { choose("moreMenu", texts.keyboadShortcuts()); }, "KeymapDialog"},
        // offline, the sync button says why it does not sync
        {"sync button", [&] { click("syncStatusButton"); }, "toast " + texts.syncStoppedForOffline().toStdString(),
         false},
        // the tool column
        {"zen button", [&] { click("zenModeButton"); }, "ZenModePanel"},
        {"preview button", [&] { click("previewButton"); }, "MarkdownPreviewDialog"},
        {"sounds button", [&] { click("soundEffectButton"); }, "SoundEffectDialog"},
        {"versions button", [&] { click("historyButton"); }, "ContentSnapshotDialog"},
        // the side menu
        {"recycle bin button", [&] { click("restorePageButton"); }, "PageRestoreDialog"},
        {"recent pages button", [&] { click("recentOpenButton"); }, "RecentOpenDialog"},
        {"switch notebook button", [&] { click("switchNotebookButton"); }, "StyledDialog of NotebookListBody"},
        {"add story button", [&] { click("addStoryButton"); },
         "FormDialog " + texts.addItem(texts.story()).toStdString()},
        // the keys of the editor area, the editor's own and the application's
        {"Ctrl+Alt+F", [&] { press(field(), Qt::Key_F); }, "SearchDialog"},
        {"Ctrl+Alt+P", [&] { press(field(), Qt::Key_P); }, "MarkdownPreviewDialog"},
        {"Ctrl+Alt+S", [&] { press(field(), Qt::Key_S); }, "SoundEffectDialog"},
        {"Ctrl+Alt+O", [&] { press(field(), Qt::Key_O); }, "RecentOpenDialog"},
        {"Ctrl+Alt+Z", [&] { press(field(), Qt::Key_Z); }, "ZenModePanel"},
        {"Ctrl+Alt+K", [&] { press(field(), Qt::Key_K); }, "SettingDialog"},
        {"F1", [&] { press(field(), Qt::Key_F1, Qt::NoModifier); }, "KeymapDialog"},
        {"Ctrl+Alt+I", [&] { press(field(), Qt::Key_I); }, "QFileDialog", false},
        {"Ctrl+Alt+E", [&] { press(field(), Qt::Key_E); }, "save dialog for Notes.md", false},
        {"Ctrl+Alt+C", [&] { press(field(), Qt::Key_C); }, "screen capture", false},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.what);
        closeAll();
        ASSERT_EQ(host().dialogCount(), 0);
        tool.use();
        EXPECT_EQ(opened(), tool.opens);
        EXPECT_EQ(host().dialogCount(), tool.dialog ? 1 : 0);
    }
    // The picture picked is offered among the pictures the editor takes.
    press(field(), Qt::Key_I);
    QFileDialog *pictures = shownFileDialog();
    ASSERT_NE(pictures, nullptr);
    EXPECT_TRUE(pictures->nameFilters().join(QString()).contains(QStringLiteral("*.png")));
    closeAll();
    closeDialogs();

    // The More menu's other entry dims the window; Ctrl+Alt+N adds a page to the story.
    const auto dimmed = [] { return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).enableWindowOpacity; };
    const bool wasDimmed = dimmed();
    choose("moreMenu", texts.toggleOpacity());
    EXPECT_NE(dimmed(), wasDimmed);
    const QString before = screen->currentPage().id;
    press(field(), Qt::Key_N);
    EXPECT_NE(screen->currentPage().id, before);
    EXPECT_EQ(screen->currentPage().title, texts.untitledPage());

    // The side-menu button shows once the menu is hidden, and brings it back.
    injector.get<SideMenuCubit>().toggle(false);
    settle();
    click("toolbarSideMenuButton");
    EXPECT_TRUE(injector.get<SideMenuCubit>().state().isShow);

    // The side menu's writing entry leads to the writing route.
    QSignalSpy navigations(&router(), &RouterDelegates::navigated);
    click("sideMenuWritingEntry");
    ASSERT_EQ(navigations.count(), 1);
    EXPECT_EQ(navigations.first().first().toString(), RoutePaths::writing);
}

namespace {

// On Windows and macOS the side menu carries a toggle of its own (in its header on
// Windows, beside the caption buttons on macOS).
class ToolsOpenTheirDialogsOnTheirSystem : public ToolsOpenTheirDialogs,
                                           public ::testing::WithParamInterface<PlatformOs::Kind> {
protected:
    PlatformOs::Kind startOs() const override { return GetParam(); }
};

} // namespace

TEST_P(ToolsOpenTheirDialogsOnTheirSystem, TheSideMenusToggleHidesItAndTheToolbarsBringsItBack)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(injector.get<SideMenuCubit>().state().isShow);
    click("sideMenuToggle");
    EXPECT_FALSE(injector.get<SideMenuCubit>().state().isShow);
    click("toolbarSideMenuButton");
    EXPECT_TRUE(injector.get<SideMenuCubit>().state().isShow);
}

INSTANTIATE_TEST_SUITE_P(Systems, ToolsOpenTheirDialogsOnTheirSystem,
                         ::testing::Values(PlatformOs::Kind::windows, PlatformOs::Kind::macos),
                         [](const ::testing::TestParamInfo<PlatformOs::Kind> &info) {
                             return std::string(info.param == PlatformOs::Kind::windows ? "Windows" : "MacOS");
                         });

TEST_F(ToolsOpenTheirDialogs, TheCardWindowButtonOpensTheCardWindowWhoseToolsWork)
{
    ASSERT_NE(screen, nullptr);
    const VeluLocalizations texts;
    click("cardFloatButton");
    ASSERT_EQ(router().currentPath(), RoutePaths::cardFloat);
    auto *card = qobject_cast<CardFloatWindow *>(app->window()->routeHost()->currentScreen());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->editor(), nullptr);

    RozedizeruTextField *cardField = card->editor()->editor()->textField();
    const struct {
        const char *what;
        std::function<void()> use;
        std::string opens;
        bool dialog = true;  // a dialog of the window's own
    } tools[] = {
        {"title button", [&] { click("cardTitleButton"); }, "CardFloatTitleDialog"},
        {"Ctrl+Alt+T", [&] { press(cardField, Qt::Key_T); }, "CardFloatTitleDialog"},
        {"image button", [&] { click("cardImageButton"); }, "QFileDialog", false},
        {"text recognition button", [&] { click("cardOcrButton"); }, "screen capture", false},
        {"Ctrl+Alt+C", [&] { press(cardField, Qt::Key_C); }, "screen capture", false},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.what);
        closeAll();
        ASSERT_EQ(host().dialogCount(), 0);
        tool.use();
        EXPECT_EQ(opened(), tool.opens);
        EXPECT_EQ(host().dialogCount(), tool.dialog ? 1 : 0);
        EXPECT_EQ(router().currentPath(), RoutePaths::cardFloat);
    }
    // The image button offers the pictures the editor takes.
    click("cardImageButton");
    QFileDialog *files = shownFileDialog();
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->nameFilters().join(QString()).contains(QStringLiteral("*.png")));
    closeAll();

    const auto watching = [] {
        const Profile &p = injector.get<ProfileCubit>().state();
        return p.desktopSetting && p.desktopSetting->enableCardFloatWindowClipboardWatcher;
    };
    const bool watched = watching();
    click("clipboardWatcherButton");
    EXPECT_NE(watching(), watched);
    press(cardField, Qt::Key_W);
    EXPECT_EQ(watching(), watched) << "Ctrl+Alt+W switches it back";

    const auto dimmed = [] { return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).enableWindowOpacity; };
    const bool wasDimmed = dimmed();
    choose("cardMenu", texts.toggleOpacity());
    EXPECT_NE(dimmed(), wasDimmed);

    choose("cardMenu", texts.backToWriting());
    EXPECT_EQ(router().currentPath(), RoutePaths::writing);
}

// The preview of a 1 MB page opened by its key: while the rest of the page is read and
// laid out, keys come in as the system queues them, each taken on the next turn of the
// event loop, no turn long; Escape closes the preview before it has filled in, and the
// keys go back to the editor.
TEST_F(ToolsOnALongPage, ThePreviewTakesKeysAndEscapeWhileTheLongPageFillsIn)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->editor()->getContent(), pageText);
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(opened(), "MarkdownPreviewDialog");
    auto *preview = qobject_cast<MarkdownPreviewDialog *>(host().topDialog());
    QPointer<MarkdownRender> render = preview->render();
    ASSERT_FALSE(render->isComplete());
    const int firstScreen = render->document()->characterCount();

    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(preview->isAncestorOf(focus) || focus == preview) << focus->metaObject()->className();
    ToolsKeyCounter counter(focus);
    const auto queueKey = [focus](Qt::Key key) {
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    };
    const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Right};
    int queued = 0;
    double longestTurn = 0;
    const auto turn = [&] {
        const double start = toolsThreadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        longestTurn = std::max(longestTurn, toolsThreadCpuMs() - start);
    };
    // Keys while the rest is read on the worker, then while it is laid out in slices.
    QDeadlineTimer deadline(60000);
    int slicesWithKeys = 0;
    while (!deadline.hasExpired() && render && !render->isComplete() && slicesWithKeys < 8) {
        queueKey(keys[queued++ % 4]);
        turn();
        ASSERT_EQ(counter.presses, queued) << "a queued key waits for no more than the turn it came in";
        if (render->document()->characterCount() > firstScreen)
            ++slicesWithKeys;
    }
    // A generous bound a loaded machine holds: the page laid out, or read, in one turn
    // took seconds.
    EXPECT_LT(longestTurn, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn of the event loop";
    ASSERT_TRUE(render);
    ASSERT_FALSE(render->isComplete()) << "the page was whole within eight turns of its layout";
    ASSERT_EQ(slicesWithKeys, 8);

    QElapsedTimer closing;
    closing.start();
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    turn();
    EXPECT_EQ(host().dialogCount(), 0) << "Escape closed the preview on the turn it came in";
    EXPECT_LT(closing.elapsed(), 2000) << "ms from Escape to the preview closed, a generous bound";
    ASSERT_TRUE(render.isNull() || !render->isComplete()) << "closed while it filled in";
    EXPECT_LT(longestTurn, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn, the close's included";

    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(render.isNull());
    EXPECT_EQ(QApplication::focusWidget(), field()) << "the keys go back to the editor";
}
