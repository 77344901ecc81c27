// Where the author's keys go, on a real X server with the whole program: keys typed with
// xdotool reach the X window that has the input focus and then Qt's focus widget, as a
// person's do. The quick-capture window opened from the writing screen, a dialog closed
// with Escape, the snapshot interval field of the settings while it saves.
#include "x11_input.h"
#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/platform/qt_file_dialogs.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_host.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/font/font_table.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/setting_dialog.h"
#include "app/features/setting/widgets/styled_editor_background_field.h"
#include "app/features/slip_box/pages/card_float_window.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/widgets/form/emoji_picker.h"
#include "app/widgets/form/styled_emoji_field.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "support/async.h"
#include "support/stored_author.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString focusTestUserId = QStringLiteral("5f0c1e2d3b4a59687a6b5c4e");

// The program signed in on a data folder with one story of one page, the writing screen
// open on it, in a real window with the real hot key grab.
class KeysOnTheRealWindow : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The fades and slides of the program run as they do for the author.
        Motion::scale = 1.0;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        x11HotKey_ = X11SystemHotKey::create();
        ASSERT_NE(x11HotKey_, nullptr);
        PlatformLayers layers = PlatformLayers::get();
        layers.windowManager = std::make_shared<QtWindowManager>();
        layers.hotKey = x11HotKey_;
        // The toolkit's file dialogs, as the author meets them (a picture picked from the editor).
        layers.fileDialogs = std::make_shared<QtFileDialogs>();
        PlatformLayers::install(layers);
        connectivity->setConnected(false);
        if (startsSignedIn())
            storeSignedInAuthor();

        awaitTask(Bootstrap::init(BootstrapEnvironment{
            .dataPath = folder_.path() + QStringLiteral("/data"),
            .credentials = credentials_,
            .preferences = preferences_,
            .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
            .fileDialogs = std::make_shared<FakeFileDialogs>(),
        }));
        registerScreens();
        app_ = std::make_unique<DesktopApp>();
        awaitTask(app_->start());
        // Without a window manager nothing activates a new window: as a desktop does.
        ASSERT_TRUE(runUntil([this] { return app_->window()->isVisible(); }));
        PlatformLayers::get().windowManager->focus();
        if (!startsSignedIn()) {
            ASSERT_TRUE(runUntil([this] {
                auto *screen = qobject_cast<LoginScreen *>(app_->window()->routeHost()->currentScreen());
                auto *name = screen ? screen->findChild<StyledTextField *>(QStringLiteral("username")) : nullptr;
                return app_->window()->isActiveWindow() && name && name->lineEdit()->hasFocus();
            })) << "the sign-in screen did not open with its first field focused: " << focusName().toStdString();
            return;
        }
        ASSERT_TRUE(runUntil([this] {
            WritingScreen *screen = writingScreen();
            return screen && screen->view() == WritingScreen::View::editor && app_->window()->isActiveWindow() &&
                   screen->editor()->editor()->textField()->hasFocus();
        })) << "the writing screen did not open with the editor focused: "
            << injector.get<RouterDelegates>().currentPath().toStdString() << " active "
            << app_->window()->isActiveWindow() << " view "
            << (writingScreen() ? int(writingScreen()->view()) : -1) << " focus "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }

    // Signed in on a stored page (the writing screen), or signed out (the sign-in screen).
    virtual bool startsSignedIn() const { return true; }

    void TearDown() override
    {
        if (x11HotKey_)
            x11HotKey_->unregisterAll();
        app_.reset();
        processEvents();
        UiFixture::TearDown();
    }

    void storeSignedInAuthor()
    {
        const Profile profile = stored_author::saveProfile(focusTestUserId, preferences_, credentials_,
                                                           [](Profile &p) { p.hasFirstSynced = true; });
        const DateTime written = clock->now().addMilliseconds(-60000);
        stored_author::storePages(
            folder_.path(), profile.user,
            {stored_author::page(QStringLiteral("Chapter"),
                                 QStringLiteral("It begins: **bold** and *slanted*.\n\nA second paragraph.\n"), written)},
            clock->now());
    }

    // Turns the event loop, the program's waits following the real time, until `done`
    // holds or `ms` have passed; whether it holds.
    template <class Done>
    bool runUntil(Done done, int ms = 4000)
    {
        QElapsedTimer timer;
        timer.start();
        qint64 advanced = 0;
        while (!done() && timer.elapsed() < ms) {
            QTest::qWait(20);
            const qint64 now = timer.elapsed();
            delay->advance(std::chrono::milliseconds(now - advanced));
            advanced = now;
        }
        return done();
    }
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

    // Types as a person does: into whatever has the keyboard.
    static bool type(const QString &text)
    {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    static bool key(const QString &combination)
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), combination});
    }
    // A click of the left button on the middle of `widget`, through the X server.
    static bool click(const QWidget *widget) { return widget && clickAt(widget, widget->rect().center()); }
    static bool clickAt(const QWidget *widget, QPoint point)
    {
        const QPoint at = widget->mapToGlobal(point);
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) &&
               xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    WritingScreen *writingScreen() const
    {
        QWidget *current = app_->window()->routeHost()->currentScreen();
        if (!current)
            return nullptr;
        if (auto *screen = qobject_cast<WritingScreen *>(current))
            return screen;
        return current->findChild<WritingScreen *>();
    }
    CardFloatWindow *cardWindow() const
    {
        return qobject_cast<CardFloatWindow *>(app_->window()->routeHost()->currentScreen());
    }
    QString writingText() const
    {
        WritingScreen *screen = writingScreen();
        return screen && screen->editor() ? screen->editor()->getContent() : QString();
    }
    // Types `text` and waits until the page holds it.
    ::testing::AssertionResult typeIntoPage(const QString &text)
    {
        if (!type(text))
            return ::testing::AssertionFailure() << "could not type " << text.toStdString();
        if (!runUntil([&] { return writingText().contains(text); }))
            return ::testing::AssertionFailure() << "the page holds " << writingText().toStdString();
        return ::testing::AssertionSuccess();
    }
    OverlayHost &host() const { return *app_->overlayHost(); }
    static QString focusName()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()
                     : QStringLiteral("none (active window: %1)")
                           .arg(QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                             : "none");
    }
    // The toolkit's file dialog, once it is open and has the keys.
    static QFileDialog *activeFileDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible() && dialog->isActiveWindow())
                return dialog;
        return nullptr;
    }
    // The settings opened with Ctrl+Alt+K, their editor tab shown.
    SettingDialog *openSettings()
    {
        if (!key(QStringLiteral("ctrl+alt+k")) ||
            !runUntil([this] { return qobject_cast<SettingDialog *>(host().topDialog()) != nullptr; }))
            return nullptr;
        runFor(400);
        return qobject_cast<SettingDialog *>(host().topDialog());
    }
    // Brings `widget` into the view of the scrolling column that holds it.
    void scrollTo(QWidget *widget)
    {
        for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(widget);
                break;
            }
        runFor(300);
    }

    QTemporaryDir folder_;
    std::shared_ptr<FakeCredentialStore> credentials_ = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakePreferencesStore> preferences_ = std::make_shared<FakePreferencesStore>();
    std::shared_ptr<X11SystemHotKey> x11HotKey_;
    std::unique_ptr<DesktopApp> app_;
};

// The card window opened from the shown writing screen, by the hot key or by the title
// bar's card button: its editor has the keys, the first word and every space included.
TEST_F(KeysOnTheRealWindow, TheCardWindowOpenedFromTheWritingScreenTakesTheFirstKeys)
{
    for (const bool byHotKey : {true, false}) {
        SCOPED_TRACE(byHotKey ? "Ctrl+Alt+X" : "the card button");
        RouterDelegates &router = injector.get<RouterDelegates>();
        if (router.currentPath() != RoutePaths::writing) {
            router.replace(RoutePaths::writing);
            ASSERT_TRUE(runUntil([this] {
                WritingScreen *screen = writingScreen();
                return screen && screen->view() == WritingScreen::View::editor &&
                       screen->editor()->editor()->textField()->hasFocus();
            })) << "focus: "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        }
        const QString typed = QStringLiteral("w%1").arg(int(byHotKey));
        ASSERT_TRUE(typeIntoPage(typed));

        if (byHotKey) {
            ASSERT_TRUE(key(QStringLiteral("ctrl+alt+x")));
        } else {
            auto *button = app_->window()->findChild<QWidget *>(QStringLiteral("cardFloatButton"));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(click(button));
        }
        ASSERT_TRUE(runUntil([this] { return cardWindow() && cardWindow()->editor(); }));
        // Typed at once, as an author does when the window comes.
        ASSERT_TRUE(type(QStringLiteral("caught on the way")));
        EXPECT_TRUE(runUntil([this] {
            return cardWindow() && cardWindow()->editor() &&
                   cardWindow()->editor()->getContent() == QStringLiteral("caught on the way");
        })) << (cardWindow() && cardWindow()->editor() ? cardWindow()->editor()->getContent().toStdString() : "")
            << " / focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // No file dialog (a typed space would press the image button) nor anything else.
        QStringList others;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != app_->window() && w->isVisible() && w->windowType() != Qt::ToolTip) {
                others << QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(host().dialogCount(), 0);
        ASSERT_NE(cardWindow(), nullptr);
        cardWindow()->editor()->setContent(QString());
    }
}

// A dialog, a panel or a menu opened over the editor and closed with Escape: the next
// keys go on into the page.
TEST_F(KeysOnTheRealWindow, ClosingADialogPanelOrMenuGivesTheKeysBackToTheEditor)
{
    const struct {
        const char *what;
        std::function<bool()> open;
        std::function<bool()> opened;
    } overlays[] = {
        {"the settings (Ctrl+Alt+K)", [] { return key(QStringLiteral("ctrl+alt+k")); },
         [this] { return host().dialogCount() == 1; }},
        {"the settings, the font size changed there",
         [this] {
             if (!key(QStringLiteral("ctrl+alt+k")) || !runUntil([this] { return host().dialogCount() == 1; }))
                 return false;
             runFor(400);
             auto *size = host().topDialog()->findChild<StyledToggleField *>(QStringLiteral("fontSize"));
             return size && clickAt(size->control(), size->control()->segmentRect(2).center());
         },
         [this] {
             return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).fontSize ==
                    QLatin1String("large");
         }},
        {"the settings, the snapshot interval changed there",
         [this] {
             if (!key(QStringLiteral("ctrl+alt+k")) || !runUntil([this] { return host().dialogCount() == 1; }))
                 return false;
             runFor(400);
             auto *interval = host().topDialog()->findChild<StyledTextField *>(QStringLiteral("snapshotInterval"));
             if (!interval)
                 return false;
             interval->lineEdit()->setFocus(Qt::MouseFocusReason);
             interval->lineEdit()->selectAll();
             return type(QStringLiteral("7"));
         },
         [] {
             return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).snapshotInterval == 7 * 60000;
         }},
        {"the keymap (F1)", [] { return key(QStringLiteral("F1")); }, [this] { return host().dialogCount() == 1; }},
        {"the setting panel (its button)",
         [this] { return click(app_->window()->findChild<QWidget *>(QStringLiteral("settingButton"))); },
         [this] { return host().dialogCount() == 1; }},
        {"the more menu (its button)",
         [this] { return click(app_->window()->findChild<QWidget *>(QStringLiteral("moreButton"))); },
         [] { return QApplication::activePopupWidget() != nullptr; }},
    };
    int n = 0;
    for (const auto &overlay : overlays) {
        SCOPED_TRACE(overlay.what);
        // Marks of their own, so each is found wherever the caret stands.
        const QString before = QStringLiteral("k%1k").arg(n);
        const QString after = QStringLiteral("j%1j").arg(n++);
        ASSERT_TRUE(typeIntoPage(before));
        ASSERT_TRUE(overlay.open());
        ASSERT_TRUE(runUntil(overlay.opened));
        runFor(1500);
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(runUntil([this] { return host().dialogCount() == 0 && !QApplication::activePopupWidget(); }));
        ASSERT_TRUE(type(after));
        EXPECT_TRUE(runUntil([&] { return writingText().contains(after); }))
            << writingText().toStdString() << " / focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
}

// A file picked through the toolkit's file dialog from the settings (a background
// picture, a font), or the dialog cancelled: the keys come back to the settings, where
// Escape closes them, and then to the editor, where the page goes on at the caret. No
// window manager gives the window its activation back here.
TEST_F(KeysOnTheRealWindow, AfterAFileDialogOfTheSettingsTheKeysComeBack)
{
    PlatformLayers layers = PlatformLayers::get();
    layers.fileDialogs = std::make_shared<QtFileDialogs>();
    PlatformLayers::install(layers);
    const QString picture = folder_.filePath(QStringLiteral("picture.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(QFileInfo(font).isFile()) << "fonts-dejavu-core";

    const struct {
        const char *what;
        std::function<bool(SettingDialog *)> openFileDialog;
        QString path;  // empty: the dialog is cancelled with Escape
        std::function<bool()> done;
    } cases[] = {
        {"the background picture",
         [this](SettingDialog *settings) {
             auto *field = settings->findChild<StyledEditorBackgroundField *>(QStringLiteral("editorBackground"));
             if (!field)
                 return false;
             scrollTo(field);
             SegmentedControl *toggle = field->toggle()->control();
             if (!clickAt(toggle, toggle->segmentRect(1).center()) ||
                 !runUntil([field] { return field->importButton()->isVisible(); }))
                 return false;
             return click(field->importButton());
         },
         picture, [] { return QFileInfo(StyledEditorBackgroundField::picturePath()).isFile(); }},
        {"the background picture, cancelled",
         [this](SettingDialog *settings) {
             auto *field = settings->findChild<StyledEditorBackgroundField *>(QStringLiteral("editorBackground"));
             if (!field)
                 return false;
             scrollTo(field);
             return click(field->importButton());
         },
         QString(), [] { return true; }},
        {"a font",
         [this](SettingDialog *settings) {
             auto *change = settings->findChild<QWidget *>(QStringLiteral("fontFamilyChange"));
             if (!change)
                 return false;
             scrollTo(change);
             if (!click(change))
                 return false;
             QWidget *row = nullptr;
             if (!runUntil([&] {
                     row = host().topDialog() ? host().topDialog()->findChild<QWidget *>(
                                                    QStringLiteral("fontRow_") + FontTable::customKey)
                                              : nullptr;
                     return row && row->isVisible();
                 }))
                 return false;
             runFor(600);
             return click(row);
         },
         font,
         [this] {
             return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).fontFamily ==
                        FontTable::customKey &&
                    qobject_cast<SettingDialog *>(host().topDialog()) != nullptr;
         }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = QStringLiteral("f%1f").arg(n);
        const QString after = QStringLiteral("g%1g").arg(n++);
        ASSERT_TRUE(typeIntoPage(before));
        SettingDialog *settings = openSettings();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(c.openFileDialog(settings));
        ASSERT_TRUE(runUntil([] { return activeFileDialog() != nullptr; })) << focusName().toStdString();
        runFor(300);
        if (c.path.isEmpty()) {
            ASSERT_TRUE(key(QStringLiteral("Escape")));
        } else {
            // Typed into the dialog's name field, as a person does.
            ASSERT_TRUE(type(c.path));
            ASSERT_TRUE(key(QStringLiteral("Return")));
        }
        ASSERT_TRUE(runUntil([] { return activeFileDialog() == nullptr; }));
        EXPECT_TRUE(runUntil(c.done, 6000));
        // Back in the settings (the font's own dialog closed itself).
        EXPECT_TRUE(runUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return host().topDialog() == settings && focus && settings->isAncestorOf(focus);
        })) << focusName().toStdString();
        runFor(800);
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        EXPECT_TRUE(runUntil([this] { return host().dialogCount() == 0; })) << focusName().toStdString();
        ASSERT_TRUE(type(after));
        EXPECT_TRUE(runUntil([&] { return writingText().contains(before + after); }))
            << writingText().toStdString() << " / focus: " << focusName().toStdString();
        host().dismissAllDialogs();
        runFor(300);
    }
}

// A picture picked with Ctrl+Alt+I from the editor: while it is sent (the overlay over
// the window), and after, whatever the answer, the next keys go on into the page at the
// caret. Offline it is not sent at all.
TEST_F(KeysOnTheRealWindow, AfterAPictureIsPickedTheKeysGoOnInThePage)
{
    const QString picture = folder_.filePath(QStringLiteral("picked.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    ASSERT_TRUE(image.save(picture));
    int n = 0;
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "sent (the service does not answer)" : "offline");
        // The service's address here refuses at once: the quota is not known and nothing
        // is inserted, after the overlay came and went.
        Global::isOnline = online;
        const QString before = QStringLiteral("p%1p").arg(n);
        const QString after = QStringLiteral("q%1q").arg(n++);
        ASSERT_TRUE(typeIntoPage(before));
        ASSERT_TRUE(key(QStringLiteral("ctrl+alt+i")));
        ASSERT_TRUE(runUntil([] { return activeFileDialog() != nullptr; })) << focusName().toStdString();
        runFor(300);
        ASSERT_TRUE(type(picture));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        ASSERT_TRUE(runUntil([] { return activeFileDialog() == nullptr; }));
        runFor(1500);
        EXPECT_FALSE(host().isLoadingShown());
        ASSERT_TRUE(type(after));
        EXPECT_TRUE(runUntil([&] { return writingText().contains(before + after); }))
            << writingText().toStdString() << " / focus: " << focusName().toStdString();
    }
    Global::isOnline = false;
}

// A story's title typed, its icon chosen in the emoji picker (or the picker closed by its
// button or by Escape): the title takes the next keys where its caret was, and Enter then
// confirms the dialog; the picker does not open again.
TEST_F(KeysOnTheRealWindow, AfterTheEmojiPickerTheTitleTakesTheKeysAndEnterConfirms)
{
    // A new story's dialog, opened as the tree opens it, with the keys in its title.
    FormDialog *dialog = nullptr;
    StyledTextField *title = nullptr;
    StyledEmojiField *emoji = nullptr;
    const auto openStoryDialog = [&](std::optional<Story> &created) {
        StyledDialog::show(tree_dialogs::storyDialog(
            &injector.get<PageTreeBloc>(), [] { return focusTestUserId; }, FormType::create, QString(), std::nullopt,
            [&created](Story story) { created = story; }));
        dialog = qobject_cast<FormDialog *>(host().topDialog());
        title = dialog ? dialog->findChild<StyledTextField *>(QStringLiteral("title")) : nullptr;
        emoji = dialog ? dialog->findChild<StyledEmojiField *>() : nullptr;
        return title && emoji && runUntil([&] { return title->lineEdit()->hasFocus(); });
    };
    const struct {
        const char *what;
        std::function<bool(EmojiPickerDialog *)> close;
        bool chooses;
    } cases[] = {
        {"an emoji chosen",
         [this](EmojiPickerDialog *picker) {
             if (!click(picker->picker()->categoryTab(1)))
                 return false;
             runFor(300);
             EmojiGrid *grid = picker->picker()->grid(1);
             return grid && grid->isVisible() && clickAt(grid, grid->cellRect(3).center());
         },
         true},
        {"closed by its button", [](EmojiPickerDialog *picker) { return click(picker->closeButton()); }, false},
        {"closed by Escape", [](EmojiPickerDialog *) { return key(QStringLiteral("Escape")); }, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Story> created;
        ASSERT_TRUE(openStoryDialog(created)) << focusName().toStdString();
        const QString typed = QStringLiteral("Tale%1").arg(n++);
        ASSERT_TRUE(type(typed));
        ASSERT_TRUE(runUntil([&] { return title->lineEdit()->text() == typed; }));
        ASSERT_TRUE(key(QStringLiteral("Left")));  // the caret inside the title

        ASSERT_TRUE(click(emoji->cell()));
        EmojiPickerDialog *picker = nullptr;
        ASSERT_TRUE(runUntil([&] { return (picker = qobject_cast<EmojiPickerDialog *>(host().topDialog())); }));
        runFor(400);
        ASSERT_TRUE(c.close(picker));
        ASSERT_TRUE(runUntil([&] { return host().topDialog() == dialog; }));
        runFor(400);
        EXPECT_EQ(emoji->fieldValue().toString() != StyledEmojiField::defaultEmoji(), c.chooses);
        ASSERT_TRUE(type(QStringLiteral("x")));
        QString expected = typed;
        expected.insert(expected.size() - 1, u'x');
        EXPECT_TRUE(runUntil([&] { return title->lineEdit()->text() == expected; }))
            << title->lineEdit()->text().toStdString() << " / focus: " << focusName().toStdString();

        ASSERT_TRUE(key(QStringLiteral("Return")));
        EXPECT_TRUE(runUntil([&] { return created.has_value() && host().dialogCount() == 0; }))
            << host().dialogCount() << " "
            << (host().topDialog() ? host().topDialog()->metaObject()->className() : "none");
        if (created) {
            EXPECT_EQ(created->title, expected);
            EXPECT_EQ(created->emojiIcon.value_or(QString()), emoji->fieldValue().toString());
        }
        host().dismissAllDialogs();
        runFor(300);
    }

    // From the keyboard: Tab to the icon, Space opens the picker, a choice closes it,
    // and Enter on the icon confirms the dialog as well.
    std::optional<Story> created;
    ASSERT_TRUE(openStoryDialog(created)) << focusName().toStdString();
    ASSERT_TRUE(type(QStringLiteral("Keys")));
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(runUntil([emoji] { return emoji->cell()->hasFocus(); })) << focusName().toStdString();
    ASSERT_TRUE(key(QStringLiteral("space")));
    EmojiPickerDialog *picker = nullptr;
    ASSERT_TRUE(runUntil([&] { return (picker = qobject_cast<EmojiPickerDialog *>(host().topDialog())); }));
    runFor(400);
    ASSERT_TRUE(click(picker->picker()->categoryTab(1)));
    runFor(300);
    ASSERT_TRUE(clickAt(picker->picker()->grid(1), picker->picker()->grid(1)->cellRect(5).center()));
    ASSERT_TRUE(runUntil([&] { return host().topDialog() == dialog; }));
    runFor(400);
    EXPECT_TRUE(emoji->cell()->hasFocus()) << focusName().toStdString();
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(runUntil([&] { return created.has_value() && host().dialogCount() == 0; }))
        << host().dialogCount() << " " << (host().topDialog() ? host().topDialog()->metaObject()->className() : "none");
    EXPECT_EQ(created ? created->title : QString(), QStringLiteral("Keys"));
    host().dismissAllDialogs();
}

class KeysOnTheSignInScreen : public KeysOnTheRealWindow {
protected:
    bool startsSignedIn() const override { return false; }
};

// Log In pressed with a field left empty: the first empty field takes the keys, and
// what is typed then lands in it.
TEST_F(KeysOnTheSignInScreen, ALogInRefusedForAnEmptyFieldGivesTheKeysToIt)
{
    auto *screen = qobject_cast<LoginScreen *>(app_->window()->routeHost()->currentScreen());
    ASSERT_NE(screen, nullptr);
    auto *name = screen->findChild<StyledTextField *>(QStringLiteral("username"));
    auto *password = screen->findChild<StyledPasswordField *>(QStringLiteral("password"));
    ASSERT_TRUE(name && password);
    const struct {
        const char *what;
        QString name;           // typed into the name first
        StyledTextField *takes;  // the field that then takes the keys
    } cases[] = {
        {"both empty", QString(), name},
        {"the password empty", QStringLiteral("author"), password},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        name->lineEdit()->clear();
        password->lineEdit()->clear();
        name->lineEdit()->setFocus(Qt::OtherFocusReason);
        if (!c.name.isEmpty()) {
            ASSERT_TRUE(type(c.name));
            ASSERT_TRUE(runUntil([&] { return name->lineEdit()->text() == c.name; }));
        }
        ASSERT_TRUE(click(screen->loginButton()));
        ASSERT_TRUE(runUntil([&] { return !c.takes->errorText().isEmpty(); }));
        runFor(500);
        ASSERT_TRUE(type(QStringLiteral("typed")));
        EXPECT_TRUE(runUntil([&] { return c.takes->lineEdit()->text() == QStringLiteral("typed"); }))
            << c.takes->lineEdit()->text().toStdString() << " / focus: " << focusName().toStdString();
        EXPECT_EQ(name->lineEdit()->text(), c.name.isEmpty() ? QStringLiteral("typed") : c.name);
    }
}

// The snapshot interval saves on every change and the field keeps the keyboard: the
// next digits go on into it, also after the save's page refresh and toast are over.
TEST_F(KeysOnTheRealWindow, TheSnapshotIntervalFieldKeepsTheKeysWhileItSaves)
{
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(runUntil([this] { return qobject_cast<SettingDialog *>(host().topDialog()) != nullptr; }));
    auto *field = host().topDialog()->findChild<StyledTextField *>(QStringLiteral("snapshotInterval"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(runUntil([field] { return field->lineEdit()->isVisible(); }));
    // The author scrolls down to it.
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(field);
            break;
        }
    runFor(300);
    ASSERT_TRUE(click(field->lineEdit()));
    ASSERT_TRUE(runUntil([field] { return field->lineEdit()->hasFocus(); }));
    ASSERT_TRUE(key(QStringLiteral("End")));
    ASSERT_TRUE(key(QStringLiteral("BackSpace")));
    ProfileCubit &profile = injector.get<ProfileCubit>();
    const auto stored = [&profile] { return ProfileCubit::desktopSettingOf(profile.state()).snapshotInterval; };
    for (const auto &[digit, minutes] : {std::pair{"2", 2}, std::pair{"5", 25}, std::pair{"0", 250}}) {
        SCOPED_TRACE(digit);
        ASSERT_TRUE(type(QString::fromLatin1(digit)));
        EXPECT_TRUE(runUntil([&] { return stored() == qint64(minutes) * 60000; }))
            << stored() << " / field: " << field->lineEdit()->text().toStdString();
        // The save, the page's refresh and the toast have all run their course.
        runFor(1500);
        EXPECT_TRUE(field->lineEdit()->hasFocus())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("250"));
    // Quick keys, each saving while the page refreshed for the one before is still on
    // its way.
    ASSERT_TRUE(key(QStringLiteral("BackSpace")));
    ASSERT_TRUE(key(QStringLiteral("BackSpace")));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("200"), QStringLiteral("3456")}));
    runFor(2000);
    EXPECT_TRUE(field->lineEdit()->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("23456"));
}

// A switch of the settings flipped from the keyboard saves and refreshes the page: the
// editor built anew beneath the dialog does not take the keyboard from the switch.
TEST_F(KeysOnTheRealWindow, ASwitchFlippedFromTheKeyboardKeepsTheKeysWhileThePageRefreshes)
{
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(runUntil([this] { return qobject_cast<SettingDialog *>(host().topDialog()) != nullptr; }));
    runFor(400);
    auto *indent = host().topDialog()->findChild<StyledSwitchField *>(QStringLiteral("autoIndent"));
    ASSERT_NE(indent, nullptr);
    for (int i = 0; i < 40 && !indent->control()->hasFocus(); ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        runUntil([] { return false; }, 60);
    }
    ASSERT_TRUE(indent->control()->hasFocus()) << "Tab never reached the switch";
    const auto autoIndent = [] {
        return ProfileCubit::desktopSettingOf(injector.get<ProfileCubit>().state()).isAutoIndent;
    };
    const bool before = autoIndent();
    for (const bool expected : {!before, before}) {
        ASSERT_TRUE(key(QStringLiteral("space")));
        ASSERT_TRUE(runUntil([&] { return autoIndent() == expected; }));
        // The page's refresh (and its new editor) comes a moment after the save.
        runFor(1500);
        EXPECT_TRUE(indent->control()->hasFocus())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
}

// The search and the preview keys of the writing screen also act over an open dialog,
// whatever field of it has the keyboard: the dialog closes and theirs opens.
TEST_F(KeysOnTheRealWindow, SearchAndPreviewKeysActOverAnOpenDialog)
{
    const struct {
        const char *keys;
        const char *dialog;  // the class of the dialog they open
    } cases[] = {
        {"ctrl+alt+f", "SearchDialog"},
        {"ctrl+alt+p", "MarkdownPreviewDialog"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(key(QStringLiteral("ctrl+alt+k")));
        ASSERT_TRUE(runUntil([this] { return qobject_cast<SettingDialog *>(host().topDialog()) != nullptr; }));
        auto *interval = host().topDialog()->findChild<StyledTextField *>(QStringLiteral("snapshotInterval"));
        ASSERT_NE(interval, nullptr);
        interval->lineEdit()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(runUntil([interval] { return interval->lineEdit()->hasFocus(); }));

        ASSERT_TRUE(key(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(runUntil([&] {
            return host().dialogCount() == 1 && host().topDialog()->inherits(c.dialog);
        })) << host().dialogCount() << " "
            << (host().topDialog() ? host().topDialog()->metaObject()->className() : "none");
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(runUntil([this] { return host().dialogCount() == 0; }));
    }
}

}  // namespace
