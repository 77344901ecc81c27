/*
 * Drives the shell's dialogs with simulated clicks and key presses, covering the update dialog's
 * buttons, notes area and links, and the keymap opened by F1. Two tests start a DesktopApp and
 * look for the dialog on its overlay host; the two about the notes make the dialog through the
 * factory and show it on the fixture's host. Effects are read from what the fixture records:
 * opened addresses in urlLauncher and stored profiles in saveProfile. startApp has to run before
 * offer or shownUpdate, because both dereference app.
 */
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/shell_fixture.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/shell/dialogs/shell_dialogs.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/widgets/dialog/keymap_dialog.h"
#include "app/widgets/dialog/update_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

namespace {

// Used both in the server's answer and as the expected opened address, so the two cannot drift
// apart.
const QString downloadPage = QStringLiteral("https://example.com/velumark/setup.exe");

// The update dialog as the shell makes it.
UpdateDialog *shellUpdateDialog(const QString &notes, const QString &url)
{
    // The version is fixed because the tests that use this helper look only at the notes and the
    // address.
    return qobject_cast<UpdateDialog *>(UiFactories::updateDialog.make(QStringLiteral("3.0.0"), notes, url));
}

class ShellDialogsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Has to come before the test body, since shellUpdateDialog makes its dialog through
        // UiFactories::updateDialog.
        shell_dialogs::registerFactories();
    }
    void TearDown() override
    {
        // The app is destroyed first, while everything the base fixture set up still stands; left
        // to the member's own destruction it would outlive ShellFixture::TearDown.
        app.reset();
        ShellFixture::TearDown();
    }

    // Global state that the start depends on, such as the platform, the version or the media size,
    // is set by the tests before this call.
    void startApp(const Profile &profile)
    {
        startHolders(profile);
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        app->window()->show();
    }

    // The server offers `version`; the start-up check runs.
    void offer(const QString &version, const QString &notesEn = QStringLiteral("* Faster sync"))
    {
        connectivity->setConnected(true);
        // Both languages are in the answer, so the dialog has to choose: an en_US profile must
        // give "Faster sync" and not the Chinese line.
        checkUpdate->setDefault(DataResponse<DynamicValue>::ok(
            QVariantMap{{"version", version},
                        {"updateContentCN", QStringLiteral("* 同步更快")},
                        {"updateContentEN", notesEn},
                        {"windowsDownloadUrl", downloadPage}}));
        // Awaited so that a dialog the check brings up is already on the overlay host when offer
        // returns and shownUpdate can be asked at once.
        awaitTask(app->checkUpdate());
    }

    UpdateDialog *shownUpdate() const
    {
        // Null means either no dialog at all or one of another type on top. The count is asked
        // first so that topDialog is called only when there is one.
        return app->overlayHost()->dialogCount() ? qobject_cast<UpdateDialog *>(app->overlayHost()->topDialog())
                                                 : nullptr;
    }

    std::unique_ptr<DesktopApp> app;
};

}  // namespace

// On Windows the start-up check shows the dialog with the notes in the profile's
// language. Download opens the page and leaves the dialog open; dismissing stores the
// version (only the settings go to the server), which silences exactly that version.
TEST_F(ShellDialogsTest, TheUpdateDialogOnWindowsDownloadsAndDismissesAVersion)
{
    useOs(PlatformOs::Kind::windows, QStringLiteral("Windows 10 build 19045"));
    // Below both offered versions (2.0.3, then 2.1.0 and 2.1.1), so a missing dialog later on can
    // only come from the dismissal.
    Global::appVersion = QStringLiteral("2.0.3");
    Profile profile = signedInProfile();
    profile.locale = QStringLiteral("en_US");
    startApp(profile);
    offer(QStringLiteral("2.1.0"));
    UpdateDialog *dialog = shownUpdate();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->version(), QStringLiteral("2.1.0"));
    EXPECT_EQ(dialog->windowsDownloadUrl(), downloadPage);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("updateVersion"))->text(), QStringLiteral("V2.1.0"));
    EXPECT_EQ(dialog->notes()->toPlainText().trimmed(), QStringLiteral("Faster sync"));
    EXPECT_EQ(dialog->width(), 640);

    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    EXPECT_EQ(urlLauncher->opened, QList<QUrl>{QUrl(downloadPage)});
    // Must be the same object, not just an equal dialog, because the dismiss button is clicked
    // through this pointer next.
    ASSERT_EQ(shownUpdate(), dialog) << "download leaves the dialog open";

    // Drops whatever the start-up and the download saved, so the size of 1 below counts the
    // dismissal alone.
    saveProfile->calls.clear();
    QTest::mouseClick(dialog->dismissButton(), Qt::LeftButton);
    awaitTask(injector.get<ProfileCubit>().drain());
    EXPECT_EQ(app->overlayHost()->dialogCount(), 0);
    ASSERT_EQ(saveProfile->calls.size(), 1);
    const ProfileParams saved = saveProfile->calls.first();
    EXPECT_TRUE(saved.isSyncDesktopSetting);
    // Only the dismissed version may differ from the starting profile; user, locale and desktop
    // setting are compared to show that the save does not lose them.
    Profile expected = profile;
    expected.dimissUpdateVersion = QStringLiteral("2.1.0");
    EXPECT_EQ(saved.profile.dimissUpdateVersion, expected.dimissUpdateVersion);
    EXPECT_EQ(saved.profile.user, expected.user);
    EXPECT_EQ(saved.profile.locale, expected.locale);
    EXPECT_EQ(saved.profile.desktopSetting, expected.desktopSetting);

    offer(QStringLiteral("2.1.0"));
    EXPECT_EQ(shownUpdate(), nullptr) << "the dismissed version is not offered again";
    offer(QStringLiteral("2.1.1"));
    ASSERT_NE(shownUpdate(), nullptr) << "a newer one is";

    // Close stores nothing.
    saveProfile->calls.clear();
    QTest::mouseClick(shownUpdate()->closeButton(), Qt::LeftButton);
    // The drain matters for the empty list below: without it, a save still under way would look
    // like no save.
    awaitTask(injector.get<ProfileCubit>().drain());
    EXPECT_EQ(app->overlayHost()->dialogCount(), 0);
    EXPECT_TRUE(saveProfile->calls.isEmpty());
}

// The notes area: the confirm question for empty notes, 200 px for short ones, 300 px
// and a scroll bar for long ones. Raw markup in the notes is not rendered.
TEST_F(ShellDialogsTest, TheReleaseNotesArea)
{
    useOs(PlatformOs::Kind::windows);
    overlayHost();
    window().resize(1000, 800);
    window().show();
    // Sixty items would have to be 5 px high each to fit into 300 px, so this case is sure to
    // overflow.
    QString longNotes;
    for (int i = 0; i < 60; ++i)
        longNotes += QStringLiteral("- change %1\n").arg(i);
    const struct {
        const char *name;
        QString notes;
        int height;
        bool scrolls;
    } cases[] = {
        {"empty", QString(), UpdateDialog::notesMinHeight, false},
        {"short", QStringLiteral("**Fixes** the export"), UpdateDialog::notesMinHeight, false},
        {"long", longNotes, UpdateDialog::notesMaxHeight, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *dialog = shellUpdateDialog(c.notes, downloadPage);
        StyledDialog::show(dialog);
        // Lets the pending layout run; the heights and scroll ranges below are not settled before
        // it.
        processEvents();
        EXPECT_EQ(dialog->notesArea()->height(), c.height);
        // A scroll bar whose maximum is 0 has nothing to scroll.
        EXPECT_EQ(dialog->notesArea()->verticalScrollBar()->maximum() > 0, c.scrolls);
        EXPECT_EQ(dialog->notes()->verticalScrollBar()->maximum(), 0) << "the area scrolls, not the notes";
        if (c.notes.isEmpty())
            EXPECT_EQ(dialog->notes()->toPlainText().trimmed(), VeluLocalizations().confirmUpdate());
        // Each round leaves the host empty, which is also why the count of 1 at the end of the
        // test stands for the markup dialog alone.
        StyledDialog::dismiss();
        processEvents();
    }
    auto *markup = shellUpdateDialog(QStringLiteral("<img src=\"file:///etc/x.png\"> ok"), QStringLiteral("file:///etc/passwd"));
    StyledDialog::show(markup);
    processEvents();
    // toHtml writes a literal "<" as an entity, so "<img" is found only if a real picture element
    // was made.
    EXPECT_TRUE(markup->notes()->toHtml().indexOf(QStringLiteral("<img")) < 0);
    EXPECT_TRUE(markup->notes()->toPlainText().contains(QStringLiteral("<img src=\"file:///etc/x.png\"> ok")))
        << "shown as the text it is";
    QTest::mouseClick(markup->downloadButton(), Qt::LeftButton);
    EXPECT_TRUE(urlLauncher->opened.isEmpty()) << "only a web address is opened";
    EXPECT_EQ(overlayHost().dialogCount(), 1);
}

// The notes are the program's markdown render: the look's markdown style sheet, no
// picture from a local, relative, resource or share address, and links that open
// through the one click rule.
TEST_F(ShellDialogsTest, TheReleaseNotesAreTheMarkdownRender)
{
    useOs(PlatformOs::Kind::windows);
    overlayHost();
    const QString notes = QStringLiteral(
        "Pictures ![a](/etc/x.png) ![b](file:///etc/x.png) ![c](pics/x.png) ![d](qrc:/assets/imgs/logo.png) "
        "![e](file://host/share/x.png)\n\n[the page](https://example.com/notes%20today) and ftp://example.com/x");
    auto *dialog = shellUpdateDialog(notes, downloadPage);
    StyledDialog::show(dialog);
    processEvents();
    auto *render = qobject_cast<MarkdownRender *>(dialog->notes());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->document()->defaultStyleSheet(), markdownCss(render->styleSheetUsed(), currentTokens().divider));
    EXPECT_FALSE(render->document()->defaultStyleSheet().isEmpty());
    const QString html = render->toHtml();
    // Four fragments cover five pictures, since "/etc/x.png" is part of both the plain path and
    // the file address.
    for (const char *address : {"/etc/x.png", "pics/x.png", "logo.png", "host/share"})
        EXPECT_FALSE(html.contains(QLatin1String(address))) << address;
    // One fallback picture for each of the addresses a to e.
    EXPECT_EQ(html.count(QLatin1String(markdown_html::fallbackImage)), 5);
    EXPECT_FALSE(html.contains(QLatin1String("href=\"ftp"))) << "an address no click opens is no link";
    EXPECT_TRUE(html.contains(QLatin1String("ftp://example.com/x"))) << "but its text stays";

    // Two characters in, so the click lands inside the link and not on its edge. The plain-text
    // offset serves as a document position because a picture or a block break counts as one
    // character in both.
    const int at = render->toPlainText().indexOf(QStringLiteral("the page")) + 2;
    QTextCursor cursor(render->document());
    cursor.setPosition(at);
    // cursorRect is in viewport coordinates, so the click goes to the viewport and not to the
    // render itself.
    QTest::mouseClick(render->viewport(), Qt::LeftButton, {}, render->cursorRect(cursor).center());
    ASSERT_EQ(urlLauncher->opened.size(), 1);
    // Compared fully encoded, so an escape that was lost (a bare space) or doubled (%2520) would
    // show.
    EXPECT_EQ(urlLauncher->opened.first().toString(QUrl::FullyEncoded), QStringLiteral("https://example.com/notes%20today"));
}

// F1 closes the open dialog and shows the keymap; Ctrl+Alt+K does not open it. The
// keymap's Linux caps are the keys that work: Ctrl+Alt+L switches the look, Ctrl+Alt+H
// the side menu.
TEST_F(ShellDialogsTest, F1ShowsTheKeymapWhoseLinuxCapsMatchTheBindings)
{
    Global::mediaSize = QSizeF(1000, 700);
    startApp(signedInProfile());
    QWidget *window = app->window();
    auto *other = new QLabel(QStringLiteral("other"));
    StyledDialog::show(other);
    QTest::keyClick(window, Qt::Key_F1);
    // The count stays at 1 because the label dialog made way for the keymap; a stacked keymap
    // would give 2.
    ASSERT_EQ(app->overlayHost()->dialogCount(), 1);
    auto *keymap = qobject_cast<KeymapDialog *>(app->overlayHost()->topDialog());
    ASSERT_NE(keymap, nullptr);
    EXPECT_EQ(keymap->columnCount(), 2);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(app->overlayHost()->dialogCount(), 0);
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // The shortcut may open some other dialog; only a keymap on top counts as a failure.
    if (app->overlayHost()->dialogCount() > 0)
        EXPECT_EQ(qobject_cast<KeymapDialog *>(app->overlayHost()->topDialog()), nullptr);

    const QList<KeyAction> listed = applicationKeyActions(PlatformOs::Kind::linux_);
    // Turns the listed caps into the modifiers to press, so the test sends what the keymap shows
    // and not a second copy of the bindings.
    const auto modifiersOf = [](const KeyAction &a) {
        Qt::KeyboardModifiers m;
        if (a.control()) m |= Qt::ControlModifier;
        if (a.meta()) m |= Qt::MetaModifier;
        if (a.alt()) m |= Qt::AltModifier;
        return m;
    };
    ThemeCubit &theme = injector.get<ThemeCubit>();
    SideMenuCubit &sideMenu = injector.get<SideMenuCubit>();
    // Both starting states are remembered and compared for change, so the test does not depend on
    // which look or menu state the app starts with.
    const AppThemes look = theme.state().theme;
    const bool menu = sideMenu.state().isShow;
    // The positions matter: entry 1 has to be the look switch and entry 2 the side menu, so
    // reordering the list breaks these lines.
    QTest::keyClick(window, listed[1].key(), modifiersOf(listed[1]));
    QTest::keyClick(window, listed[2].key(), modifiersOf(listed[2]));
    EXPECT_NE(theme.state().theme, look) << listed[1].modifierLabel(PlatformOs::Kind::linux_).toStdString();
    EXPECT_NE(sideMenu.state().isShow, menu);
    for (const KeyAction &action : listed)
        EXPECT_NE(action.key(), Qt::Key_F11) << "F11 does nothing on Linux";
}
