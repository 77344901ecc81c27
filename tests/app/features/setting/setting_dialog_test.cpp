/*
 * Runs the setting dialog inside a started application and follows each change from the control to
 * the places it has to reach: the profile's state, the recorded save, the open page, the window,
 * the theme or the language. A test prepares a profile, starts the application with it, opens the
 * dialog, acts on a form field found by its key, and then reads the fakes. The save calls and the
 * refresh count are shared running records, so a test clears them or takes a difference before it
 * acts. Reading the toasts uses them up, which is why some calls throw the result away. The later
 * tests cover signing out, the update check and the dialogs opened from this one or leading to it.
 */
#include "app/features/setting/setting_fixture.h"

#include "app/core/localization/locale_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "fakes/fake_preferences_store.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/setting/setting_panel.h"
#include "app/features/setting/setting_registration.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/form/field_label.h"
#include "core/utils/errors.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// Builds a signed-in, already synced profile whose desktop settings are the defaults with the
// given change on top. The settings are always present in the result, so a test that needs a
// profile without them has to reset them itself.
Profile withSetting(const std::function<void(DesktopSetting &)> &change)
{
    DesktopSetting s;
    change(s);
    Profile p;
    p.user.id = QStringLiteral("u1");
    p.user.username = QStringLiteral("ada");
    p.accessToken = QStringLiteral("token");
    p.locale = QStringLiteral("en_US");
    p.hasFirstSynced = true;
    p.authenticated = true;
    p.desktopSetting = s;
    return p;
}

// The working copy is what the dialog edits, so each gap in the profile must be filled here with a
// value the controls can show.
TEST(SettingWorkingCopy, ReadsTheProfileWithItsDefaults)
{
    Profile bare;
    // This flag belongs to the profile itself and not to its desktop settings, so it has to come
    // through even when there are none.
    bare.isFollowSystemTheme = true;
    const SettingWorkingCopy none = SettingWorkingCopy::of(bare);
    EXPECT_EQ(none.fontSize, QStringLiteral("medium"));
    EXPECT_EQ(none.fontFamily, QStringLiteral("system"));
    EXPECT_EQ(none.editorWidth, QStringLiteral("default"));
    EXPECT_EQ(none.editorBackground, QStringLiteral("default"));
    EXPECT_FALSE(none.isAutoIndent);
    EXPECT_FALSE(none.isWordCountIncludeToken);
    EXPECT_EQ(none.snapshotInterval, 1);
    EXPECT_EQ(none.customFontSize, 14);
    EXPECT_FALSE(none.enableCardFloatWindowClipboardWatcher);
    EXPECT_EQ(none.defaultRoute, QStringLiteral("/writing"));
    EXPECT_EQ(none.defaultCloseBehavior, QStringLiteral("close"));
    EXPECT_TRUE(none.enableAlwaysOnTop);
    EXPECT_EQ(none.windowOpacity, 87);
    EXPECT_TRUE(none.isFollowSystemTheme);

    // Stored milliseconds open as whole minutes, at least one; an interval that an
    // earlier overflow left negative opens as one minute too.
    const struct {
        // Whole minutes are stored / 60000 with the rest dropped: 90000 gives 1, while 30000 would
        // give 0 and is raised to 1. The smallest 32-bit value is written as a difference because
        // 2147483648 does not fit an int before the minus sign applies.
        int stored;
        int minutes;
    } intervals[] = {{90000, 1}, {30000, 1}, {600000, 10}, {0, 1}, {86400000, 1440}, {-2147483647 - 1, 1}};
    for (const auto &c : intervals) {
        const SettingWorkingCopy copy =
            SettingWorkingCopy::of(withSetting([&](DesktopSetting &s) { s.snapshotInterval = c.stored; }));
        EXPECT_EQ(copy.snapshotInterval, c.minutes) << c.stored;
    }
    // An empty route counts as no route and falls back to the writing screen, just as a missing
    // one does.
    EXPECT_EQ(SettingWorkingCopy::of(withSetting([](DesktopSetting &s) { s.defaultRoute.clear(); })).defaultRoute,
              QStringLiteral("/writing"));
}

// Adds nothing to the fixture and only names the suite; the parameterised classes further down
// derive from the same fixture.
class SettingDialogTest : public SettingFixture {};

// Each control of the editor, slip-box and system tabs stores its one change at once,
// sent to the server, refreshes the open page where marked, and toasts once.
TEST_F(SettingDialogTest, EveryControlStoresAtOnceWithOneToast)
{
    start(withSetting([](DesktopSetting &s) {
        s.fontSize = QStringLiteral("custom");
        s.customFontSize = 16;
    }));
    SettingDialog *dialog = open();
    const QString success = VeluLocalizations().updateSuccess();
    // The cases run in this order on one open dialog, so earlier changes are still in place when a
    // later one is checked. Each check therefore looks at its own field only.
    const struct {
        const char *name;
        std::function<void()> act;
        // Asked of the stored settings after the action, so a control that merely looks changed
        // does not pass.
        std::function<bool(const DesktopSetting &)> stored;
        // True for the settings that change how the open page looks or is counted; for the others
        // a refresh would fail the test.
        bool refresh;
    } cases[] = {
        {"font size large", [&] { choose(field<StyledToggleField>(dialog, "fontSize"), 2); },
         [](const DesktopSetting &s) { return s.fontSize == QLatin1String("large"); }, true},
        {"editor width full", [&] { choose(field<StyledToggleField>(dialog, "editorWidth"), 2); },
         [](const DesktopSetting &s) { return s.editorWidth == QLatin1String("full"); }, true},
        {"auto indent on", [&] { flip(field<StyledSwitchField>(dialog, "autoIndent")); },
         [](const DesktopSetting &s) { return s.isAutoIndent; }, true},
        {"word count with tokens", [&] { flip(field<StyledSwitchField>(dialog, "isWordCountIncludeToken")); },
         [](const DesktopSetting &s) { return s.isWordCountIncludeToken; }, true},
        {"clipboard watcher on",
         [&] { flip(field<StyledSwitchField>(dialog, "enableCardFloatWindowClipboardWatcher")); },
         [](const DesktopSetting &s) { return s.enableCardFloatWindowClipboardWatcher; }, false},
        {"start on the card window", [&] { choose(field<StyledToggleField>(dialog, "defaultRoute"), 1); },
         [](const DesktopSetting &s) { return s.defaultRoute == QLatin1String("/slip-box/card-float"); }, false},
        {"close to the tray", [&] { choose(field<StyledToggleField>(dialog, "defaultCloseBehavior"), 1); },
         [](const DesktopSetting &s) { return s.defaultCloseBehavior == QLatin1String("tray"); }, false},
        {"opacity released at 55", [&] { release(field<StyledSliderField>(dialog, "windowOpacity"), 55 - 10); },
         [](const DesktopSetting &s) { return s.windowOpacity == 55; }, false},
    };
    // The slider position counts from the low end of the range, which is 10 for the opacity:
    // position 45 stores 55, whatever value was set before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on through the whole test, so only the difference belongs to this case.
        const int refreshed = refreshes;
        // Cleared before acting, so that a size of one below means exactly one save for this
        // change.
        saveProfile->calls.clear();
        c.act();
        EXPECT_TRUE(c.stored(setting()));
        // Stops the test on a missing save, since the next line reads the first element and an
        // empty list has none.
        ASSERT_EQ(saveProfile->calls.size(), 1);
        EXPECT_TRUE(saveProfile->calls.first().isSyncDesktopSetting);
        EXPECT_EQ(refreshes - refreshed, c.refresh ? 1 : 0);
        // The list holds what was shown since the last read, so one element means one toast for
        // this one change.
        EXPECT_EQ(toasts(), QStringList{success});
    }
    // The opacity is stored for the next start; the window keeps the one it has.
    EXPECT_FALSE(windowManager->calls.contains(QStringLiteral("setOpacity")));
    // None of these changes closes the dialog.
    EXPECT_EQ(host().dialogCount(), 1);
}

// The slider for the custom size is part of the form from the start and is only shown while the
// size toggle stands on custom.
TEST_F(SettingDialogTest, CustomFontSizeSliderFollowsTheChosenSize)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    auto *slider = field<StyledSliderField>(dialog, "customFontSize");
    EXPECT_FALSE(slider->isVisibleTo(dialog));

    // Index 4 is the custom choice; picking it stores the word and reveals the slider in the same
    // step.
    choose(field<StyledToggleField>(dialog, "fontSize"), 4);
    EXPECT_EQ(setting().fontSize, QStringLiteral("custom"));
    EXPECT_TRUE(slider->isVisibleTo(dialog));
    // Nothing was stored for the custom size yet, so the slider stands at the default of 14.
    EXPECT_EQ(slider->fieldValue().toInt(), 14);
    // Uses up the toast of the size choice, which would otherwise be counted with the slider's
    // below.
    toasts();

    const int refreshed = refreshes;
    // Position 6 on a slider that begins at 14 gives 20.
    release(slider, 20 - 14);
    EXPECT_EQ(setting().customFontSize, 20);
    // The dialog's own copy has to move along with the stored setting, or the two would disagree
    // from here on.
    EXPECT_EQ(dialog->workingCopy().customFontSize, 20);
    EXPECT_EQ(refreshes - refreshed, 1);
    EXPECT_EQ(toasts(), QStringList{VeluLocalizations().updateSuccess()});

    choose(field<StyledToggleField>(dialog, "fontSize"), 0);
    EXPECT_FALSE(slider->isVisibleTo(dialog));
}

// A stored word that is not among the choices is shown as no selection instead of being replaced
// by a default, so opening the dialog does not suggest a value the profile does not have.
TEST_F(SettingDialogTest, ValueOutsideTheChoicesSelectsNoItemUntilOneIsChosen)
{
    start(withSetting([](DesktopSetting &s) { s.editorWidth = QStringLiteral("narrow"); }));
    SettingDialog *dialog = open();
    auto *width = field<StyledToggleField>(dialog, "editorWidth");
    // Minus one is the toggle's state for nothing selected; it becomes a real index with the first
    // choice.
    EXPECT_EQ(width->control()->selected(), -1);
    choose(width, 1);
    EXPECT_EQ(width->control()->selected(), 1);
    EXPECT_EQ(setting().editorWidth, QStringLiteral("wide"));
}

// The snapshot interval is typed in minutes and stored in milliseconds; what the
// checks refuse stores nothing and shows the check's message (a number out of range:
// the whole range accepted).
TEST_F(SettingDialogTest, SnapshotIntervalStoresValidMinutesOnly)
{
    // 600000 milliseconds are the 10 minutes the field has to show.
    start(withSetting([](DesktopSetting &s) { s.snapshotInterval = 600000; }));
    SettingDialog *dialog = open();
    auto *interval = field<StyledTextField>(dialog, "snapshotInterval");
    EXPECT_EQ(interval->lineEdit()->text(), QStringLiteral("10"));
    const VeluLocalizations l10n;
    const QString success = l10n.updateSuccess();
    // Any whole number of minutes whose milliseconds a 64-bit count holds.
    const QString outOfRange = FormMessages::range(1, 153722867280912);
    // The upper limit comes from the product: 153722867280912 * 60000 = 9223372036854720000 still
    // fits below the 64-bit maximum of 9223372036854775807, and one minute more would pass it. The
    // same limit appears in the message, so the two must change together.
    const struct {
        // Leading zeros are read as a plain number, so 007 is 7 minutes or 420000. The text of
        // twenty nines does not fit a 64-bit number at all, and still has to give the range
        // message rather than another error.
        const char *text;
        std::optional<qint64> stored;  // none: nothing stored
        // The text expected under the field for a refused entry; it stays empty for accepted ones.
        QString message;
    } cases[] = {
        {"5", 300000, {}},
        {"", std::nullopt, l10n.requiredField()},
        {"0", std::nullopt, outOfRange},
        {"1", 60000, {}},
        {"1440", 86400000, {}},
        {"1441", 86460000, {}},
        {"35792", 2147520000, {}},  // beyond a 32-bit count
        {"525600", 31536000000, {}},  // a year
        {"153722867280912", 9223372036854720000, {}},
        {"153722867280913", std::nullopt, outOfRange},
        {"99999999999999999999", std::nullopt, outOfRange},
        {"007", 420000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A refused entry must leave the interval of the last accepted case, so it is compared
        // with this and not with a fixed number.
        const qint64 before = setting().snapshotInterval;
        const int refreshed = refreshes;
        saveProfile->calls.clear();
        // The whole text replaced at once, as a paste does.
        const QString text = QString::fromLatin1(c.text);
        interval->lineEdit()->setText(text);
        // Setting the text from code makes a line edit emit textChanged but not textEdited, so the
        // signal of a user's edit is sent by hand.
        Q_EMIT interval->lineEdit()->textEdited(text);
        if (c.stored) {
            EXPECT_EQ(setting().snapshotInterval, *c.stored);
            // A stored interval also refreshes the open page once, and a message left by the case
            // before has to be gone.
            EXPECT_EQ(refreshes - refreshed, 1);
            EXPECT_TRUE(interval->errorText().isEmpty());
        } else {
            EXPECT_EQ(setting().snapshotInterval, before);
            EXPECT_EQ(interval->errorText(), c.message);
            // A refused text must have no side effect: no refresh and no save, only the message.
            EXPECT_EQ(refreshes, refreshed);
            EXPECT_TRUE(saveProfile->calls.isEmpty());
        }
        // Uses up this case's toasts so that none are left over when the typing below counts its
        // own.
        toasts();
    }

    // Two digits typed into an empty field store after each keystroke.
    interval->lineEdit()->selectAll();
    // Removes the selected text. The empty field is refused like the empty case above, so nothing
    // is stored until the next digit.
    QTest::keyClick(interval->lineEdit(), Qt::Key_Backspace);
    toasts();
    QTest::keyClick(interval->lineEdit(), Qt::Key_1);
    EXPECT_EQ(setting().snapshotInterval, 60000);
    EXPECT_EQ(toasts(), QStringList{success});
    // The field now reads 15, which is 15 * 60000 = 900000. The value for the lone 1 was stored
    // before it, with a toast of its own.
    QTest::keyClick(interval->lineEdit(), Qt::Key_5);
    EXPECT_EQ(setting().snapshotInterval, 900000);
    EXPECT_EQ(toasts(), QStringList{success});
    // Typed on, the digits stop storing past the limit and the stored interval stays
    // a positive one.
    QTest::keyClicks(interval->lineEdit(), QStringLiteral("0000000000000000"));
    // Sixteen zeros are typed after 15. With thirteen of them the text is 150000000000000, still
    // within the limit; the fourteenth passes it, so that and the last two store nothing. The
    // product is 9000000000000000000 and is worked out in 64 bits because the first factor is too
    // large for an int.
    EXPECT_EQ(setting().snapshotInterval, 150000000000000 * 60000);  // the last text in range
    toasts();
    EXPECT_EQ(interval->errorText(), outOfRange);
    // Gives the field a short known text from code, so that the next check is about the letter
    // alone.
    interval->lineEdit()->setText(QStringLiteral("15"));
    // Letters never reach the field.
    QTest::keyClicks(interval->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(interval->lineEdit()->text(), QStringLiteral("15"));
}

// A profile that never had desktop settings takes a change on the default settings,
// so what the toast calls a success is kept.
TEST_F(SettingDialogTest, ChangeWithoutDesktopSettingsIsKept)
{
    Profile bare = withSetting([](DesktopSetting &) {});
    // Takes away the settings the helper always adds, leaving the profile as one that never had
    // them.
    bare.desktopSetting.reset();
    // The theme is kept on the profile, and the settings created by the first change have to take
    // it over.
    bare.appTheme = 1;
    start(bare);
    SettingDialog *dialog = open();
    choose(field<StyledToggleField>(dialog, "editorWidth"), 1);
    EXPECT_EQ(toasts(), QStringList{VeluLocalizations().updateSuccess()});
    const std::optional<DesktopSetting> kept = profile().state().desktopSetting;
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->editorWidth, QStringLiteral("wide"));
    // Default settings plus the theme from the profile and the one changed width. Comparing the
    // whole value also catches a field that was altered by the way.
    DesktopSetting expected;
    expected.theme = 1;
    expected.editorWidth = QStringLiteral("wide");
    EXPECT_EQ(*kept, expected);
    ASSERT_EQ(saveProfile->calls.size(), 1);
    // The save has to carry the same settings as the state; otherwise the change would be visible
    // now and missing from what is saved.
    EXPECT_EQ(saveProfile->calls.first().profile.desktopSetting, kept);
}

// The switch has two effects that must agree, the stored setting and the state of the window, and
// both are checked in each direction.
TEST_F(SettingDialogTest, AlwaysOnTopReachesTheWindowBeforeTheToast)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    // Brings the fake window in line with the stored default, which is on, so that the first flip
    // has something to turn off.
    windowManager->setAlwaysOnTop(true);
    auto *onTop = field<StyledSwitchField>(dialog, "enableAlwaysOnTop");
    EXPECT_TRUE(onTop->fieldValue().toBool());
    flip(onTop);
    EXPECT_FALSE(setting().enableAlwaysOnTop);
    EXPECT_FALSE(windowManager->isAlwaysOnTop());
    EXPECT_TRUE(saveProfile->calls.last().isSyncDesktopSetting);
    EXPECT_EQ(toasts(), QStringList{VeluLocalizations().updateSuccess()});
    flip(onTop);
    EXPECT_TRUE(windowManager->isAlwaysOnTop());
    // Being on top does not concern the page, so neither flip refreshes it.
    EXPECT_EQ(refreshes, 0);
}

// The program's window, through the real window layer: it opens at the stored opacity,
// a new value from the slider is taken at the next switch of the opacity mode, and the
// open window keeps its opacity when the slider is released.
TEST_F(SettingDialogTest, TheWindowTakesTheStoredOpacity)
{
    // Takes the layers in use and replaces only the window manager, so the rest of the platform
    // stays as the fixture made it. This has to happen before the start, because the window takes
    // its opacity as it opens.
    PlatformLayers layers = PlatformLayers::get();
    layers.windowManager = std::make_shared<QtWindowManager>();
    PlatformLayers::install(layers);
    start(withSetting([](DesktopSetting &s) {
        s.enableWindowOpacity = true;
        s.windowOpacity = 55;
    }));
    QWidget *window = app->window();
    // Qt keeps a widget's opacity in 8 bits, so 0.55 is read back as 140 / 255, about 0.549; hence
    // the tolerance.
    EXPECT_NEAR(window->windowOpacity(), 0.55, 0.01);

    SettingDialog *dialog = open();
    // Position 30 counted from 10 stores 40.
    release(field<StyledSliderField>(dialog, "windowOpacity"), 40 - 10);
    EXPECT_EQ(setting().windowOpacity, 40);
    // While its toast shows the window is opaque, so that the toast can be read; after
    // it the window is back at the opacity it had, the new one not applied yet.
    EXPECT_NEAR(window->windowOpacity(), 1.0, 0.01);
    // Reading the toasts also sees them out, and the check below depends on that.
    toasts();
    EXPECT_NEAR(window->windowOpacity(), 0.55, 0.01);

    // The order matters: the mode is on at the start, so the first switch turns it off and makes
    // the window opaque, and the second turns it on and applies the stored 40 as 0.40.
    const struct {
        bool enabled;
        double opacity;
    } toggles[] = {{false, 1.0}, {true, 0.40}};
    for (const auto &t : toggles) {
        profile().toggleOpacity();
        EXPECT_EQ(setting().enableWindowOpacity, t.enabled);
        EXPECT_NEAR(window->windowOpacity(), t.opacity, 0.01) << t.enabled;
    }
}

// The choice is kept on the profile and saved with it, but it is not marked as a desktop setting
// to be synced.
TEST_F(SettingDialogTest, FollowingTheSystemThemeStaysLocal)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    auto *follow = field<StyledSwitchField>(dialog, "isFollowSystemTheme");
    // The first member is what the system reports, the second the theme expected once the switch
    // is on.
    const struct {
        bool systemDark;
        AppThemes after;
    } cases[] = {{false, AppThemes::light}, {true, AppThemes::dark}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.systemDark);
        appearance->setDarkMode(c.systemDark);
        // Both rounds begin with the light theme, so in the dark round only the switch can have
        // changed it.
        injector.get<ThemeCubit>().changeTheme(AppThemes::light);
        saveProfile->calls.clear();
        flip(follow);
        EXPECT_TRUE(profile().state().isFollowSystemTheme);
        EXPECT_EQ(injector.get<ThemeCubit>().state().theme, c.after);
        ASSERT_FALSE(saveProfile->calls.isEmpty());
        EXPECT_TRUE(saveProfile->calls.first().profile.isFollowSystemTheme);
        // The mark is what separates this save from those of the desktop settings, which set it.
        EXPECT_FALSE(saveProfile->calls.first().isSyncDesktopSetting);
        EXPECT_EQ(toasts(), QStringList{VeluLocalizations().updateSuccess()});

        // Switching off leaves the theme as it is.
        flip(follow);
        EXPECT_FALSE(profile().state().isFollowSystemTheme);
        // In the dark round this is still dark: switching off does not go back to the theme from
        // before.
        EXPECT_EQ(injector.get<ThemeCubit>().state().theme, c.after);
        // Uses up the toast of switching off, so the next round finds only its own.
        toasts();
    }
}

// The language switch turns the whole application, the open dialog included.
TEST_F(SettingDialogTest, LanguageSwitchTurnsTheOpenDialogToo)
{
    Profile chinese = withSetting([](DesktopSetting &) {});
    chinese.locale = QStringLiteral("zh_CN");
    start(chinese);
    const auto prefs = std::make_shared<FakePreferencesStore>();
    // Registered before the dialog opens, so the mark of a chosen language is written to a store
    // the test can read.
    injector.registerSingleton<PreferencesStore>(prefs);
    SettingDialog *dialog = open();
    auto *language = field<StyledSwitchField>(dialog, "lanuage");
    // On stands for Chinese and off for English.
    EXPECT_TRUE(language->fieldValue().toBool());
    EXPECT_EQ(dialog->tab(0)->text(), QStringLiteral("编辑器"));
    // A language that merely came with the profile does not count as chosen by the author.
    EXPECT_FALSE(injector.get<LocaleCubit>().isChosen());

    flip(language);
    settle();
    EXPECT_EQ(injector.get<LocaleCubit>().state().locale.languageCode, QStringLiteral("en"));
    // The author chose it: a later sign-in keeps it.
    EXPECT_TRUE(injector.get<LocaleCubit>().isChosen());
    EXPECT_EQ(prefs->getString(QString::fromLatin1(LocaleCubit::chosenKey)), QStringLiteral("1"));
    // The language is held in two places, the locale cubit and the profile, and the switch has to
    // change both.
    EXPECT_EQ(profile().state().locale, QStringLiteral("en_US"));
    EXPECT_EQ(dialog->tab(0)->text(), QStringLiteral("Editor"));
    EXPECT_EQ(dialog->titleWidget()->title(), QStringLiteral("Setting"));
    EXPECT_EQ(field<StyledToggleField>(dialog, "fontSize")->label()->text(), QStringLiteral("Font Size"));
    // The options inside a control are translated too, not just the labels around it.
    EXPECT_EQ(field<StyledToggleField>(dialog, "fontSize")->control()->options().first(), QStringLiteral("Small"));
    EXPECT_EQ(dialog->logoutButton()->label(), QStringLiteral("Log Out"));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Update success~")});
    // Nothing of it travels to the server.
    for (const ProfileParams &saved : saveProfile->calls)
        EXPECT_FALSE(saved.isSyncDesktopSetting);

    // The way back is tested on the same dialog, so its texts must be replaceable more than once.
    flip(language);
    settle();
    EXPECT_EQ(profile().state().locale, QStringLiteral("zh_CN"));
    EXPECT_EQ(dialog->tab(0)->text(), QStringLiteral("编辑器"));
}

// The about tab's row icons, the logout button and the deletion link of a dialog open
// while the look changes look as in a dialog opened in the new look.
TEST_F(SettingDialogTest, IconsAndWarningColoursFollowAChangeOfLook)
{
    start(withSetting([](DesktopSetting &) {}));
    // Takes the pictures in a fixed order, first the row icons of the about tab and then the two
    // controls of the account tab, so that equal indexes in two lists show the same piece. Each
    // tab is selected and settled before its pieces are drawn.
    const auto shots = [](SettingDialog *dialog) {
        QList<QImage> images;
        dialog->selectTab(4);
        settle();
        for (QWidget *icon : dialog->findChildren<QWidget *>(QStringLiteral("legalRowIcon")))
            images.append(icon->grab().toImage());
        dialog->selectTab(3);
        settle();
        images.append(dialog->logoutButton()->grab().toImage());
        images.append(dialog->findChild<QWidget *>(QStringLiteral("deleteAccountButton"))->grab().toImage());
        return images;
    };
    injector.get<ThemeCubit>().changeTheme(AppThemes::light);
    SettingDialog *dialog = open();
    const QList<QImage> light = shots(dialog);
    // Two icons, the logout button and the deletion link; a missing piece would shift the later
    // comparisons.
    ASSERT_EQ(light.size(), 4);
    injector.get<ThemeCubit>().changeTheme(AppThemes::dark);
    settle();
    const QList<QImage> switched = shots(dialog);
    // Closes the dialog that lived through the change, so that the next pictures come from one
    // built in the dark look.
    StyledDialog::dismiss();
    settle();
    const QList<QImage> dark = shots(open());
    ASSERT_EQ(switched.size(), 4);
    ASSERT_EQ(dark.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Without this, a piece drawn alike in both looks would pass the next check even if it
        // never followed the change.
        EXPECT_NE(light[i], dark[i]) << "the two looks draw it alike";
        EXPECT_EQ(switched[i], dark[i]);
    }
}

TEST_F(SettingDialogTest, TabsMoveBetweenTheFiveViews)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    EXPECT_EQ(dialog->currentTab(), 0);
    EXPECT_TRUE(dialog->tab(0)->isChecked());
    // A click on the tab itself, where other tests call selectTab, so that the button's connection
    // to the view is covered too.
    QTest::mouseClick(dialog->tab(3), Qt::LeftButton);
    EXPECT_EQ(dialog->currentTab(), 3);
    EXPECT_TRUE(dialog->tab(3)->isChecked());
    EXPECT_FALSE(dialog->tab(0)->isChecked());
    EXPECT_TRUE(dialog->logoutButton()->isVisible());
    // Every control of the five tabs is a field of the one form.
    for (const char *name : {"fontFamily", "fontSize", "customFontSize", "editorBackground", "editorWidth", "autoIndent", "isWordCountIncludeToken",
                             "snapshotInterval", "enableCardFloatWindowClipboardWatcher", "defaultRoute",
                             "defaultCloseBehavior", "enableAlwaysOnTop", "windowOpacity", "isFollowSystemTheme",
                             "lanuage"})
        EXPECT_NE(dialog->form()->field(QString::fromLatin1(name)), nullptr) << name;
}

// Every field of the editor, slip-box and system tabs shows its label, and its control
// lies whole inside its tab, in both languages (the custom font size beside the font
// size toggle included).
TEST_F(SettingDialogTest, EveryFieldShowsItsLabelAndFitsItsTab)
{
    // The custom size is chosen so that its slider is shown and measured; parts that are hidden
    // are passed over below.
    start(withSetting([](DesktopSetting &s) { s.fontSize = QStringLiteral("custom"); }));
    SettingDialog *dialog = open();
    const struct {
        int tab;
        const char *view;
        std::vector<const char *> fields;
    } tabs[] = {{0, "editorView", {"fontFamily", "fontSize", "customFontSize", "editorWidth", "editorBackground", "autoIndent",
                                   "isWordCountIncludeToken", "snapshotInterval"}},
                {1, "slipBoxView", {"enableCardFloatWindowClipboardWatcher"}},
                {2, "systemView", {"defaultRoute", "defaultCloseBehavior", "enableAlwaysOnTop", "windowOpacity",
                                   "isFollowSystemTheme", "lanuage"}}};
    for (const char *locale : {"en_US", "zh_CN"}) {
        SCOPED_TRACE(locale);
        // The language changes while the dialog is open, so the same widgets have to fit with both
        // sets of texts.
        injector.get<LocaleCubit>().changeLocale(QString::fromLatin1(locale));
        settle();
        for (const auto &t : tabs) {
            dialog->selectTab(t.tab);
            settle();
            auto *view = dialog->findChild<QScrollArea *>(QString::fromLatin1(t.view));
            ASSERT_NE(view, nullptr) << t.view;
            // The width that can be seen without scrolling sideways.
            const int room = view->viewport()->width();
            for (const char *name : t.fields) {
                SCOPED_TRACE(name);
                // A null here means either that the form has no field of this name or that the
                // field is not a widget.
                auto *field = dynamic_cast<QWidget *>(dialog->form()->field(QString::fromLatin1(name)));
                ASSERT_NE(field, nullptr);
                auto *label = field->findChild<FieldLabel *>();
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->isVisibleTo(dialog));
                EXPECT_FALSE(label->text().isEmpty());
                // A text wider than its label would be cut off, even though the label counts as
                // visible.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
                for (QWidget *part : field->findChildren<QWidget *>()) {
                    if (!part->isVisibleTo(dialog))
                        continue;
                    // The point lies one past the last pixel of the part, so a part that ends
                    // exactly at the edge gives a value equal to the room and still fits.
                    const QPoint right = part->mapTo(view->viewport(), QPoint(part->width(), 0));
                    EXPECT_LE(right.x(), room) << part->objectName().toStdString();
                }
            }
        }
    }
}

// ---- account and about ----------------------------------------------------------------

TEST_F(SettingDialogTest, SignOutOfflineIsRefused)
{
    start(withSetting([](DesktopSetting &) {}));
    // The flag is global to the process, so both sign-out tests set it themselves before the
    // click.
    Global::isOnline = false;
    SettingDialog *dialog = open();
    dialog->selectTab(3);
    QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
    EXPECT_EQ(toasts(), QStringList{VeluLocalizations().deviceOffline()});
    EXPECT_FALSE(dialog->logoutButton()->isBusy());
    EXPECT_EQ(host().dialogCount(), 1);
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::authenticated);
    // The refusal comes before the server is asked, and the stored session stays signed in.
    EXPECT_FALSE(users->wasCalled("logout"));
    EXPECT_TRUE(profiles->profile->authenticated);
}

// Online, the sign-out ends on the sign-in screen with every dialog closed and the
// local session cleared, whether the server's logout answers, refuses, throws or is
// not reached at all (the service stopped); then the author is told that the edits
// not sent yet stay here for the next sign-in.
enum class ServerLogout { answers, refuses, throws, unreachable };

// Each value of the enum becomes a test with its own fixture, so a failure set on the fake for one
// does not reach another.
class SignOutOnline : public SettingFixture, public ::testing::WithParamInterface<ServerLogout> {};

TEST_P(SignOutOnline, CompletesLocallyWhateverTheServerDoes)
{
    // A refusal is an answer that reports failure; the next two cases raise an exception instead.
    if (GetParam() == ServerLogout::refuses)
        users->failOn << QStringLiteral("logout");
    if (GetParam() == ServerLogout::throws)
        users->throwIn(QStringLiteral("logout"), std::runtime_error("down"));
    // Status 0 stands for a request that got no HTTP answer, and this is what separates it from
    // the plain exception above.
    if (GetParam() == ServerLogout::unreachable)
        users->throwIn(QStringLiteral("logout"), HttpError(QStringLiteral("Connection refused"), 0));
    start(withSetting([](DesktopSetting &) {}));
    Global::isOnline = true;
    SettingDialog *dialog = open();
    // A second dialog on top, so that the count of zero at the end shows all dialogs closed and
    // not just the one with the button.
    StyledDialog::show(new QLabel(QStringLiteral("above")));
    dialog->selectTab(3);
    QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
    // Kept in a variable because reading the toasts uses them up.
    const QStringList told = toasts();
    // Only an unreachable server leads to the message about unsent edits; what else may be shown
    // in the other cases is left open.
    if (GetParam() == ServerLogout::unreachable)
        EXPECT_EQ(told, QStringList{VeluLocalizations().logoutKeptUnsentEdits()});
    else
        EXPECT_FALSE(told.contains(VeluLocalizations().logoutKeptUnsentEdits()));
    settle();
    // The server is asked in all four cases, so the local sign-out is no substitute for the call.
    EXPECT_TRUE(users->wasCalled(QStringLiteral("logout")));
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
    EXPECT_EQ(injector.get<RouterDelegates>().currentPath(), QStringLiteral("/login"));
    EXPECT_EQ(host().dialogCount(), 0);
    // The stored profile stays on the device and only loses its session: the signed-in mark and
    // the access token.
    ASSERT_TRUE(profiles->profile.has_value());
    EXPECT_FALSE(profiles->profile->authenticated);
    EXPECT_TRUE(profiles->profile->accessToken.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Server, SignOutOnline,
                         ::testing::Values(ServerLogout::answers, ServerLogout::refuses, ServerLogout::throws,
                                           ServerLogout::unreachable));

// The setting dialog stays open underneath, which makes two dialogs with the deletion on top.
TEST_F(SettingDialogTest, DeleteAccountOpensOverTheDialog)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    dialog->selectTab(3);
    auto *remove = dialog->findChild<LoadingTextButton *>(QStringLiteral("deleteAccountButton"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(host().dialogCount(), 2);
    EXPECT_EQ(host().topDialog()->objectName(), QStringLiteral("deleteAccountDialog"));
}

// The update check of the about tab runs on Windows only, and offers a newer version
// even when the start-up check was told to skip it.
struct VersionCase {
    // The version the application says it is, compared with the one the server names; the last
    // member tells whether an update is offered.
    const char *installed;
    const char *latest;
    bool offered;
};

// Runs the comparison once for each pair of versions listed below the test.
class UpdateCheck : public SettingFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdateCheck, ComparesTheInstalledVersionOnWindows)
{
    const VersionCase c = GetParam();
    // Set before the dialog is opened, because on other systems it has no update button at all.
    useOs(PlatformOs::Kind::windows, QStringLiteral("Windows 10 build 19045"));
    Profile p = withSetting([](DesktopSetting &) {});
    // Marks the very version the server will name as dismissed, so an offer shows that this check
    // does not heed the mark.
    p.dimissUpdateVersion = QString::fromLatin1(c.latest);
    start(p);
    Global::appVersion = QString::fromLatin1(c.installed);
    connectivity->setConnected(true);
    checkUpdate->setDefault(DataResponse<DynamicValue>::ok(
        QVariantMap{{"version", QString::fromLatin1(c.latest)},
                    {"updateContentCN", QStringLiteral("修复")},
                    {"updateContentEN", QStringLiteral("fixes")},
                    {"windowsDownloadUrl", QStringLiteral("https://example.com/setup.exe")}}));
    QStringList shown;
    // Stands in for the update dialog and records what it is given, in the order version, notes,
    // address.
    UiFactories::updateDialog.set([&shown](QString version, QString notes, QString url) -> QWidget * {
        shown << version << notes << url;
        return new QLabel(notes);
    });
    SettingDialog *dialog = open();
    ASSERT_NE(dialog->checkUpdateButton(), nullptr);
    // Called directly instead of through the button, so that the test can wait for the check to
    // end.
    awaitTask(dialog->checkUpdateNow());
    EXPECT_FALSE(host().isLoadingShown());
    if (c.offered) {
        // The notes are the English ones because the profile's locale is en_US.
        EXPECT_EQ(shown, (QStringList{QString::fromLatin1(c.latest), QStringLiteral("fixes"),
                                      QStringLiteral("https://example.com/setup.exe")}));
        EXPECT_EQ(host().dialogCount(), 2);
        EXPECT_EQ(toasts(), QStringList());
    } else {
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(host().dialogCount(), 1);
        // An answer without anything newer is told to the author, since the check was asked for by
        // hand.
        EXPECT_EQ(toasts(), QStringList{VeluLocalizations().latestVersion()});
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateCheck,
                         ::testing::Values(VersionCase{"1.2.0", "1.10.0", true}, VersionCase{"1.2.0", "1.2", false},
                                           VersionCase{"1.2.0", "1.2.0", false}, VersionCase{"1.3.0", "1.2.9", false},
                                           VersionCase{"1.2.0", "1.2.0.1", true}));

TEST_F(SettingDialogTest, UpdateCheckStaysSilentOfflineOrWithoutAnAnswer)
{
    useOs(PlatformOs::Kind::windows, QStringLiteral("Windows 10 build 19045"));
    start(withSetting([](DesktopSetting &) {}));
    Global::appVersion = QStringLiteral("1.0.0");
    // Counts the update dialogs made; it has to stay at zero through all three checks.
    int made = 0;
    UiFactories::updateDialog.set([&made](QString, QString, QString) -> QWidget * {
        ++made;
        return new QLabel;
    });
    SettingDialog *dialog = open();

    connectivity->setConnected(false);
    awaitTask(dialog->checkUpdateNow());
    // Offline, the check ends before it asks the server.
    EXPECT_TRUE(checkUpdate->calls.isEmpty());

    connectivity->setConnected(true);
    // An answer without a version is treated as no answer, so not even the message about the
    // latest version appears.
    checkUpdate->setDefault(DataResponse<DynamicValue>::ok(QVariantMap{}));
    awaitTask(dialog->checkUpdateNow());
    checkUpdate->throwNext(std::runtime_error("down"));
    awaitTask(dialog->checkUpdateNow());
    // The empty answer and the exception are the two calls; the offline check added none.
    EXPECT_EQ(checkUpdate->calls.size(), 2);
    // The loading display must be gone after the exception too, or it would stay over the dialog.
    EXPECT_FALSE(host().isLoadingShown());
    EXPECT_EQ(made, 0);
    EXPECT_EQ(toasts(), QStringList());
}

TEST_F(SettingDialogTest, AboutTabOpensThePrivacyPolicyAndTheTerms)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    dialog->selectTab(4);
    settle();
    // Pairs each row of the about tab with the object name of the dialog it opens.
    const struct {
        const char *entry;
        const char *dialog;
    } rows[] = {{"privacyEntry", "privacyDialog"}, {"termsOfServiceEntry", "tosDialog"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.entry);
        auto *entry = dialog->findChild<QWidget *>(QString::fromLatin1(row.entry));
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        settle();
        ASSERT_EQ(host().dialogCount(), 2);
        EXPECT_EQ(host().topDialog()->objectName(), QString::fromLatin1(row.dialog));
        // Closes only the topmost dialog, so the setting dialog is there again for the next row.
        StyledDialog::dismiss();
        settle();
        EXPECT_EQ(host().dialogCount(), 1);
    }
}

TEST_F(SettingDialogTest, NoUpdateButtonOutsideWindows)
{
    start(withSetting([](DesktopSetting &) {}));
    SettingDialog *dialog = open();
    EXPECT_EQ(dialog->checkUpdateButton(), nullptr);
    // Connected on purpose, so that the system is the only reason left for not asking the server.
    connectivity->setConnected(true);
    awaitTask(dialog->checkUpdateNow());
    EXPECT_TRUE(checkUpdate->calls.isEmpty());
}

// ---- reachable ------------------------------------------------------------------------

TEST_F(SettingDialogTest, PanelEntryOpensTheDialogAlone)
{
    // Done before the panel is shown, so that its entry has a dialog to open; the other tests use
    // the fixture's open instead.
    setting_screens::registerFactories();
    start(withSetting([](DesktopSetting &) {}));
    StyledDialog::show(new SettingPanel);
    settle();
    ASSERT_EQ(host().dialogCount(), 1);
    auto *entry = host().topDialog()->findChild<QWidget *>(QStringLiteral("settingEntry"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    settle();
    // Still one dialog: the panel gives way to the setting dialog instead of staying beneath it.
    ASSERT_EQ(host().dialogCount(), 1);
    EXPECT_EQ(host().topDialog()->objectName(), QStringLiteral("settingDialog"));
}

}  // namespace
