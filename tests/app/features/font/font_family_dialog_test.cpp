/*
 * Checks the dialog that lists the fonts and lets the user choose, download or import one. Each
 * test puts font files, host answers or file picker answers in place, opens the dialog over a
 * profile, clicks or long-presses a row, and reads the choices, toasts and overlays that follow.
 * Waiting is done by advancing a test clock, so a result that comes after a delay appears only
 * once that delay has been advanced. A choice has to arrive with its font already registered,
 * which the fixture records at that moment.
 */
#include "app/core/theme/theme_application.h"
#include "font_fixture.h"

#include "app/core/theme/theme_application.h"
#include "app/features/font/font_family_dialog.h"
#include "app/features/font/font_table.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/hostile_files.h"

#include <QAbstractButton>
#include <QFileInfo>

namespace {

using namespace std::chrono_literals;

// The dialog over a profile whose stored font is `stored`, with every choice recorded
// (and whether the chosen font was registered when the choice arrived).
class FontFamilyDialogTest : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        overlayHost();
        Global::isOnline = true;
        // The use cases get no scripted answers: the tests only need the state that open() puts
        // into the cubit.
        profile = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(),
                                                 std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                 std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    }
    void TearDown() override
    {
        // The flag is global and outlives the test, so it is set back for the next one.
        Global::isOnline = false;
        FontFixture::TearDown();
    }

    // The profile is filled before the dialog is made, so the stored font is there when the rows
    // are built. The list appears only after listDelayMs, so the clock is advanced before the body
    // is returned and callers can use its rows directly. May be called again in a test; the
    // recorded choices then add up.
    FontFamilyDialog *open(const QString &stored = QStringLiteral("system"))
    {
        Profile p;
        p.user.id = QStringLiteral("alice");
        p.desktopSetting = DesktopSetting{};
        p.desktopSetting->fontFamily = stored;
        profile->updateProfile(ProfileParams{.profile = p});
        QWidget *dialog = FontFamilyDialog::dialog(fonts.get(), profile.get(), [this](QString key) {
            chosen << key;
            registeredWhenChosen << FontRegistry::isRegistered(key);
        });
        StyledDialog::show(dialog);
        // dialog() returns the widget to show, and the font dialog itself is looked up among its
        // children.
        auto *body = dialog->findChild<FontFamilyDialog *>();
        delay->advance(std::chrono::milliseconds(FontFamilyDialog::listDelayMs));
        return body;
    }
    // Empty when no toast is shown, so comparing with QString() checks that there is none.
    QString toast()
    {
        auto *t = qobject_cast<StyledToast *>(overlayHost().currentToast());
        return t ? t->message() : QString();
    }
    bool isOpen(FontFamilyDialog *body) { return overlayHost().handleOf(body).isOpen(); }
    // ASSERT_NE needs a void function and leaves only this helper when it fails; the calling test
    // still runs on.
    void confirm()
    {
        auto *dialog = qobject_cast<ConfirmDialog *>(overlayHost().topDialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->message(), VeluLocalizations().fontFamilyDownloadConfirm());
        dialog->confirmButton()->click();
    }

    // The dialog gets raw pointers to this and to the font cubit, so the fixture has to keep both
    // alive while it is open.
    std::shared_ptr<ProfileCubit> profile;
    QStringList chosen;
    // Runs parallel to `chosen`: entry i says whether the font of choice i was registered when the
    // callback ran. Asking after the click would miss a font registered too late.
    QList<bool> registeredWhenChosen;
};

TEST_F(FontFamilyDialogTest, ListsSystemAndTheTableWithWhatEachRowOffers)
{
    putFontFile(QStringLiteral("HarmonyOS"), serif());
    FontFamilyDialog *body = open(QStringLiteral("HarmonyOS"));
    ASSERT_FALSE(body->isLoading());
    const VeluLocalizations l10n;
    struct Row {
        const char *key;
        bool available;
        QString status;
        bool chosen;
    };
    // The order of the rows is part of the check. Only HarmonyOS has a file, so it alone reads as
    // downloaded; Custom offers an import instead of a download. "system" is available without a
    // file, although the cubit's checkFont denies that key.
    const QList<Row> expected = {
        {"system", true, QString(), false},
        {"Custom", false, l10n.import(), false},
        {"LXGWWenKai", false, l10n.clickToDownload(), false},
        {"HarmonyOS", true, l10n.downloaded(), true},
        {"FangZhengShuSong", false, l10n.clickToDownload(), false},
        {"MaoKenWangTangYuanTi", false, l10n.clickToDownload(), false},
        {"ZhuShiTi", false, l10n.clickToDownload(), false},
    };
    const QList<FontListItem *> items = body->items();
    // Asserted, since the loop and the fixed indexes below would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(items[i]->row().key, QString::fromUtf8(expected[i].key));
        EXPECT_EQ(items[i]->row().isAvailable, expected[i].available);
        EXPECT_EQ(items[i]->statusText(), expected[i].status);
        EXPECT_EQ(items[i]->isChosen(), expected[i].chosen);
    }
    EXPECT_EQ(items[0]->row().name, l10n.systemFont());
    EXPECT_EQ(items[1]->row().name, l10n.customFont());
    EXPECT_EQ(items[3]->row().name, QStringLiteral("鸿蒙字体"));
    // The chosen name and what a row still offers read in the accent as text.
    EXPECT_EQ(items[3]->nameColor(), currentTokens().accentText);
    EXPECT_EQ(items[3]->statusColor(), currentTokens().neutralGrey);
    EXPECT_EQ(items.last()->statusColor(), currentTokens().accentText);
}

TEST_F(FontFamilyDialogTest, AFontDownloadedInAnEarlierRunIsRegisteredBeforeItIsChosen)
{
    // The file is there from an earlier run; this run registered nothing yet.
    putFontFile(QStringLiteral("FangZhengShuSong"), serif());
    FontFamilyDialog *body = open();
    // No question and no delay here: the file is present, so the click itself registers the font,
    // reports the choice and closes the dialog.
    body->item(QStringLiteral("FangZhengShuSong"))->click();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("FangZhengShuSong")});
    EXPECT_EQ(registeredWhenChosen, QList<bool>{true});
    EXPECT_EQ(FontRegistry::family(QStringLiteral("FangZhengShuSong")), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_FALSE(isOpen(body));
}

TEST_F(FontFamilyDialogTest, AnEarlierDownloadThatIsNoFontIsNotChosenAndCanBeFetchedAgain)
{
    putFontFile(QStringLiteral("FangZhengShuSong"), QByteArray("truncated"));
    FontFamilyDialog *body = open();
    // The file exists, so the click tries to load it instead of asking for a download. Loading
    // fails and the file is deleted, which is what turns the row back into an offer to download.
    body->item(QStringLiteral("FangZhengShuSong"))->click();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(toast(), VeluLocalizations().downloadError());
    EXPECT_FALSE(QFileInfo::exists(fontFile(QStringLiteral("FangZhengShuSong"))));
    // The list needs its delay again before the row shows the new state.
    delay->advance(std::chrono::milliseconds(FontFamilyDialog::listDelayMs));
    EXPECT_EQ(body->item(QStringLiteral("FangZhengShuSong"))->statusText(), VeluLocalizations().clickToDownload());
    EXPECT_TRUE(isOpen(body));
}

TEST_F(FontFamilyDialogTest, ChoosingSystemNeedsNoFont)
{
    FontFamilyDialog *body = open(QStringLiteral("HarmonyOS"));
    body->item(QStringLiteral("system"))->click();
    // Whether it was registered is not checked: "system" is no key of the font table and loads
    // nothing.
    EXPECT_EQ(chosen, QStringList{QStringLiteral("system")});
    EXPECT_FALSE(isOpen(body));
}

TEST_F(FontFamilyDialogTest, DownloadingAsksFirstAndNeedsTheNetwork)
{
    FontFamilyDialog *body = open();
    // The host could serve this font, so only the cancel, and later the missing network, can keep
    // the download from being made.
    host->files.insert(FontCubit::fileUrl(QStringLiteral("LXGWWenKai")), mono());

    // Cancelled: nothing is fetched.
    body->item(QStringLiteral("LXGWWenKai"))->click();
    ASSERT_NE(qobject_cast<ConfirmDialog *>(overlayHost().topDialog()), nullptr);
    qobject_cast<ConfirmDialog *>(overlayHost().topDialog())->cancelButton()->click();
    EXPECT_TRUE(host->calls.isEmpty());

    // Offline: told so, nothing fetched.
    Global::isOnline = false;
    body->item(QStringLiteral("LXGWWenKai"))->click();
    // The question still comes up offline; the network is checked only after it is confirmed.
    confirm();
    EXPECT_EQ(toast(), VeluLocalizations().deviceOffline());
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_FALSE(overlayHost().isLoadingShown());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(FontFamilyDialogTest, AFailedDownloadShowsItsErrorAndChoosesNothing)
{
    FontFamilyDialog *body = open();
    // The host was given no file for this font, so the download is tried and fails.
    body->item(QStringLiteral("ZhuShiTi"))->click();
    confirm();
    ASSERT_EQ(host->calls.size(), 1);
    // The clock was not advanced: a failure ends the loading overlay at once, unlike a success,
    // which keeps it for downloadDoneDelayMs.
    EXPECT_FALSE(overlayHost().isLoadingShown());
    EXPECT_EQ(toast(), VeluLocalizations().downloadError());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(isOpen(body));
}

TEST_F(FontFamilyDialogTest, ASuccessfulDownloadIsChosenTwoSecondsLater)
{
    FontFamilyDialog *body = open();
    host->files.insert(FontCubit::fileUrl(QStringLiteral("ZhuShiTi")), mono());
    body->item(QStringLiteral("ZhuShiTi"))->click();
    confirm();
    EXPECT_TRUE(overlayHost().isLoadingShown());
    EXPECT_EQ(overlayHost().loadingMessage(), VeluLocalizations().downloading() + QStringLiteral("..."));
    EXPECT_TRUE(chosen.isEmpty());

    // Hiding the overlay, the help toast, the choice and the closing all hang on this one delay.
    delay->advance(std::chrono::milliseconds(FontFamilyDialog::downloadDoneDelayMs));
    EXPECT_FALSE(overlayHost().isLoadingShown());
    EXPECT_EQ(toast(), VeluLocalizations().fontFamilyDownloadHelp());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("ZhuShiTi")});
    EXPECT_EQ(registeredWhenChosen, QList<bool>{true});
    EXPECT_FALSE(isOpen(body));
}

TEST_F(FontFamilyDialogTest, TheCustomRowImportsWhenEmptyAndALongPressReplacesIt)
{
    FontFamilyDialog *body = open();
    // No imported font: a long press does nothing, a tap opens the file dialog.
    body->item(QStringLiteral("Custom"))->longPress();
    // Each opening of the file picker is recorded in `offers`, so its size tells whether a press
    // reached the picker.
    EXPECT_TRUE(filePicker->offers.isEmpty());
    filePicker->answers = {outsideFile(QStringLiteral("a.ttf"), serif())};
    body->item(QStringLiteral("Custom"))->click();
    ASSERT_EQ(filePicker->offers.size(), 1);
    // The import is done, but the choice is held back until importToastDelayMs has passed.
    EXPECT_TRUE(chosen.isEmpty());
    delay->advance(std::chrono::milliseconds(FontFamilyDialog::importToastDelayMs));
    EXPECT_EQ(toast(), VeluLocalizations().importSuccess());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Custom")});
    EXPECT_FALSE(isOpen(body));

    // The next build offers a long press to change it; a tap chooses it.
    body = open(QStringLiteral("Custom"));
    FontListItem *custom = body->item(QStringLiteral("Custom"));
    EXPECT_EQ(custom->statusText(), VeluLocalizations().longPressToChange());
    filePicker->answers = {outsideFile(QStringLiteral("b.ttf"), mono())};
    custom->longPress();
    ASSERT_EQ(filePicker->offers.size(), 2);
    delay->advance(std::chrono::milliseconds(FontFamilyDialog::importToastDelayMs));
    // The first entry comes from the dialog opened before, the second from the long press.
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("Custom"), QStringLiteral("Custom")}));
    // a.ttf was the serif font and b.ttf is the mono one, so the family proves that the new file
    // took over the registration.
    EXPECT_EQ(FontRegistry::family(QStringLiteral("Custom")), QStringLiteral("DejaVu Sans Mono"));
}

TEST_F(FontFamilyDialogTest, AnImportThatIsNoFontOrIsCancelledChoosesNothing)
{
    FontFamilyDialog *body = open();
    filePicker->answers = {std::nullopt};
    body->item(QStringLiteral("Custom"))->click();
    // Cancelling is no failure, so no toast appears.
    EXPECT_EQ(toast(), QString());
    EXPECT_TRUE(isOpen(body));

    filePicker->answers = {outsideFile(QStringLiteral("x.ttf"), QByteArray("no font"))};
    body->item(QStringLiteral("Custom"))->click();
    // The failure toast comes without a delay, and the dialog stays open for another try.
    EXPECT_EQ(toast(), VeluLocalizations().importFail());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(isOpen(body));
}

// Picking a FIFO named like a font blocked the window forever, a link to /dev/zero read
// until the memory ran out: each is refused at once with a toast that says why, and the
// custom font imported before stays.
TEST_F(FontFamilyDialogTest, AnImportOfAFifoADeviceOrAnOverlargeFileIsRefusedAtOnceWithAToast)
{
    putFontFile(QStringLiteral("Custom"), serif());
    FontFamilyDialog *body = open();
    for (const HostileFile &hostile : makeHostileFiles(elsewhere.path(), QStringLiteral("ttf"))) {
        SCOPED_TRACE(hostile.what);
        filePicker->answers = {hostile.path};
        // A long press, because Custom already has its file and a tap would choose it instead of
        // opening the picker.
        body->item(QStringLiteral("Custom"))->longPress();
        EXPECT_EQ(toast(), refusedFileToast());
        // Goes past the toast's display time, so the next round cannot pass on the toast left by
        // this one. It would also bring out a choice that was only delayed.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs + 1000));
        processEvents();
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(isOpen(body));
        EXPECT_EQ(readFile(fontFile(QStringLiteral("Custom"))), serif());
    }
}

} // namespace
