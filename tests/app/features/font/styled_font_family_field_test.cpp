/*
 * Tests the settings field that names the chosen font and lets the user change it, with a real
 * FontCubit and ProfileCubit over fake use cases and a temporary data folder. A choice made in the
 * dialog is followed to the field's own value, the label's font, the profile state, the recorded
 * save, the page refresh and the toast. A font whose file is absent takes the other path, where
 * the button imports a picked file instead of opening the list. Saves and dialog answers go
 * through event processing, so the tests run the events before they check those results.
 */
#include "font_fixture.h"

#include "app/features/font/font_family_dialog.h"
#include "app/features/font/styled_font_family_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/ui/scripted_use_case.h"

#include <QFileInfo>
#include <QLabel>

namespace {

class StyledFontFamilyFieldTest : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        overlayHost();
        profile = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(), saves,
                                                 std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
        Profile p;
        p.user.id = QStringLiteral("alice");
        p.desktopSetting = DesktopSetting{};
        profile->updateProfile(ProfileParams{.profile = p});
        // Events run before the recorded calls are cleared, so a save queued by this setup can't
        // be counted later as one made by the test.
        processEvents();
        saves->calls.clear();
    }

    // The field gets raw pointers to the cubits and a callback that captures the fixture, so a
    // test must let it go before TearDown resets fonts; a local unique_ptr does.
    std::unique_ptr<StyledFontFamilyField> make(const QString &value)
    {
        return std::make_unique<StyledFontFamilyField>(
            value, FontFamilyFieldHolders{.fonts = fonts.get(), .profile = profile.get(), .refreshPage = [this] {
                                              ++refreshes;
                                          }});
    }

    // Shared with the profile cubit, so the test can read the calls the cubit makes.
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saves =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::shared_ptr<ProfileCubit> profile;
    int refreshes = 0;
};

TEST_F(StyledFontFamilyFieldTest, ShowsTheNameOfTheKey)
{
    const VeluLocalizations l10n;
    struct Case {
        const char *key;
        QString shown;
    };
    const Case cases[] = {
        {"system", l10n.systemFont()},
        {"Custom", l10n.customFont()},
        {"CUSTOM", l10n.customFont()},
        {"HarmonyOS", QStringLiteral("鸿蒙字体")},
        // A key from a newer version or another device is shown as it is, as text.
        {"<b>Future</b>", QStringLiteral("<b>Future</b>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const auto field = make(QString::fromUtf8(c.key));
        EXPECT_EQ(field->nameLabel()->text(), c.shown);
        // The text alone would match even if the label drew it as markup: a QLabel left to detect
        // the format would show the last key as a bold "Future".
        EXPECT_EQ(field->nameLabel()->textFormat(), Qt::PlainText);
    }
}

TEST_F(StyledFontFamilyFieldTest, AChoiceIsStoredShownInItsFontAndRefreshesThePage)
{
    // DejaVu Serif's bytes stand under the HarmonyOS key, so the family "DejaVu Serif" on the
    // label below shows that this very file was loaded.
    putFontFile(QStringLiteral("HarmonyOS"), serif());
    const auto field = make(QStringLiteral("system"));
    EXPECT_EQ(field->changeButton()->label(), VeluLocalizations().change());

    // Through the dialog: the button opens it, an available font is chosen at once.
    field->changeButton()->click();
    auto *dialog = qobject_cast<StyledDialog *>(overlayHost().topDialog());
    ASSERT_NE(dialog, nullptr);
    auto *body = dialog->findChild<FontFamilyDialog *>();
    // The dialog's list waits for listDelayMs, and the test moves that time on by hand before it
    // asks for an item.
    delay->advance(std::chrono::milliseconds(FontFamilyDialog::listDelayMs));
    body->item(QStringLiteral("HarmonyOS"))->click();

    EXPECT_EQ(field->key(), QStringLiteral("HarmonyOS"));
    EXPECT_EQ(field->fieldValue().toString(), QStringLiteral("HarmonyOS"));
    EXPECT_EQ(field->nameLabel()->text(), QStringLiteral("鸿蒙字体"));
    EXPECT_EQ(field->nameLabel()->font().families().value(0), QStringLiteral("DejaVu Serif"));
    // The state is checked before events run, the save only after them: the choice shows in the
    // profile at once.
    EXPECT_EQ(profile->state().desktopSetting->fontFamily, QStringLiteral("HarmonyOS"));
    processEvents();
    ASSERT_EQ(saves->calls.size(), 1);
    EXPECT_TRUE(saves->calls[0].isSyncDesktopSetting);
    EXPECT_EQ(refreshes, 1);
    auto *toast = qobject_cast<StyledToast *>(overlayHost().currentToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), VeluLocalizations().updateSuccess());
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

// The imported font chosen on another machine of the account, whose file is not here:
// said under the name, and the button imports it rather than opening the list.
TEST_F(StyledFontFamilyFieldTest, AnImportedFontWhoseFileIsElsewhereIsSaidAndImportedThere)
{
    const VeluLocalizations l10n;
    // The data folder is new for each test and no file was put there, so the key has no font
    // behind it.
    const auto field = make(QStringLiteral("Custom"));
    EXPECT_EQ(field->nameLabel()->text(), l10n.customFont());
    // isHidden rather than isVisible, because the field is never shown here and its children would
    // count as not visible in either case.
    ASSERT_FALSE(field->missingNote()->isHidden());
    EXPECT_EQ(field->missingNote()->text(), l10n.customFontMissing());
    EXPECT_EQ(field->changeButton()->label(), l10n.import());

    // A file that is no font: said, and nothing changes.
    filePicker->answers = {outsideFile(QStringLiteral("notes.ttf"), QByteArray("not a font"))};
    field->changeButton()->click();
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0) << "the list is not opened";
    auto *toast = qobject_cast<StyledToast *>(overlayHost().currentToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), l10n.importFail());
    EXPECT_FALSE(field->missingNote()->isHidden());

    filePicker->answers = {outsideFile(QStringLiteral("mine.ttf"), serif())};
    field->changeButton()->click();
    processEvents();
    // The picked file was mine.ttf, but it is stored under the key, as fonts/Custom-Regular.ttf.
    EXPECT_TRUE(QFileInfo(fontFile(QStringLiteral("Custom"))).isFile());
    EXPECT_TRUE(field->missingNote()->isHidden());
    EXPECT_EQ(field->changeButton()->label(), l10n.change());
    EXPECT_EQ(field->nameLabel()->font().families().value(0), QStringLiteral("DejaVu Serif"));
    // One refresh after two attempts: the failed import did not cause one.
    EXPECT_EQ(refreshes, 1);

    // With its file here, the button opens the list again.
    field->changeButton()->click();
    EXPECT_EQ(overlayHost().dialogCount(), 1);
}

} // namespace
