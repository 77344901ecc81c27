/*
 * Drives the editor background field through its toggle and import button, against a temporary
 * data folder, a scripted file dialog and a profile cubit whose saves are recorded. A test builds
 * the field with make for a stored value, queues paths in filePicker->answers, clicks, and then
 * looks at the picture kept in the data folder, the choice in the profile state and the toast. The
 * choice and the picture are independent: importing leaves the choice alone, and choosing the
 * default leaves the picture on disk.
 */
#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/widgets/styled_editor_background_field.h"
#include "app/l10n/velu_localizations.h"
#include "app/core/theme/editor_background.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/hostile_files.h"
#include "support/ui/ui_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

class StyledEditorBackgroundFieldTest : public UiFixture {
protected:
    // Installs what the field reaches through globals before a field exists: the overlay host for
    // toasts, the data path that picturePath is built from, and the file dialogs. The platform
    // layers are copied and only the dialogs replaced, so the others stay as they were.
    void SetUp() override
    {
        UiFixture::SetUp();
        overlayHost();
        ASSERT_TRUE(data.isValid());
        Global::dataPath = data.path();
        PlatformLayers layers = PlatformLayers::get();
        layers.fileDialogs = filePicker;
        PlatformLayers::install(layers);
        profile = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(), saves,
                                                 std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    }

    // Puts the stored value in the profile and in the field alike, then drops any save this
    // caused, so the calls counted later come from the field alone. The events must run before the
    // clear, or a save still waiting would be recorded after it. The field gets a raw pointer to
    // the cubit, which the fixture keeps alive.
    std::unique_ptr<StyledEditorBackgroundField> make(const QString &stored)
    {
        Profile p;
        p.user.id = QStringLiteral("alice");
        p.desktopSetting = DesktopSetting{};
        p.desktopSetting->editorBackground = stored;
        profile->updateProfile(ProfileParams{.profile = p});
        processEvents();
        saves->calls.clear();
        return std::make_unique<StyledEditorBackgroundField>(stored, profile.get());
    }
    // A picture file where a file dialog would pick it, in the given format.
    QString picture(const QString &name, const char *format, QColor colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        // A folder apart from the data path, so the import has to copy the file across.
        const QString path = elsewhere.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // A file that cannot be opened reads as empty, so a comparison with a picture's bytes fails
    // when the kept file is missing.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The message on show at this moment, or an empty string when no toast is up; the toast itself
    // is left in place.
    QString toast()
    {
        auto *t = qobject_cast<StyledToast *>(overlayHost().currentToast());
        return t ? t->message() : QString();
    }
    QString stored() const { return profile->state().desktopSetting->editorBackground; }
    void pick(StyledEditorBackgroundField &field, const QString &value)
    {
        SegmentedControl *control = field.toggle()->control();
        // The position in values doubles as the index of the segment to click; "custom" is at 1,
        // the value the first test expects from the toggle.
        const int position = int(StyledEditorBackgroundField::values.indexOf(value));
        QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(position).center());
    }

    QTemporaryDir data;
    QTemporaryDir elsewhere;
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saves =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::shared_ptr<ProfileCubit> profile;
    std::shared_ptr<FakeFileDialogs> filePicker = std::make_shared<FakeFileDialogs>();
};

TEST_F(StyledEditorBackgroundFieldTest, CustomWithoutAPictureOffersAnImportThatTheReadersThenShow)
{
    const auto field = make(QStringLiteral("custom"));
    const VeluLocalizations l10n;
    EXPECT_EQ(field->toggle()->fieldValue().toInt(), 1);
    ASSERT_FALSE(field->importButton()->isHidden());
    EXPECT_EQ(field->importButton()->label(), l10n.import());
    EXPECT_EQ(field->note()->text(), QStringLiteral("*") + l10n.restartToTakeEffect());
    // Said beside the import (the picture may live on another machine of the account).
    EXPECT_FALSE(field->missingNote()->isHidden());
    EXPECT_EQ(field->missingNote()->text(), l10n.customBackgroundMissing());
    // The readers show no picture while there is none.
    EXPECT_TRUE(editor_background::read(&profile->state()).path.isEmpty());

    // A JPEG is kept as it is, under the fixed name.
    const QString jpeg = picture(QStringLiteral("sea.jpg"), "JPG", Qt::blue);
    filePicker->answers = {jpeg};
    field->importButton()->click();
    ASSERT_EQ(filePicker->offers.size(), 1);
    EXPECT_EQ(filePicker->offers[0].groupLabel, VeluLocalizations().image()) << "named in the language";
    EXPECT_EQ(filePicker->offers[0].extensions,
              (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}));
    // Equal bytes prove a plain copy: the data stays JPEG although the kept name ends in .png, and
    // the read further down still has to decode it.
    EXPECT_EQ(readFile(StyledEditorBackgroundField::picturePath()), readFile(jpeg));
    EXPECT_EQ(StyledEditorBackgroundField::picturePath(), data.path() + QStringLiteral("/backgrounds/custom.png"));
    EXPECT_EQ(toast(), l10n.importSuccess());
    EXPECT_EQ(field->importButton()->label(), l10n.change());
    EXPECT_TRUE(field->missingNote()->isHidden());
    // Importing stores no choice.
    processEvents();
    EXPECT_TRUE(saves->calls.isEmpty());
    const auto shown = editor_background::read(&profile->state());
    EXPECT_EQ(shown.path, StyledEditorBackgroundField::picturePath());
    EXPECT_FALSE(shown.image.isNull());

    // A second import replaces the first picture.
    const QString png = picture(QStringLiteral("leaf.png"), "PNG", Qt::green);
    filePicker->answers = {png};
    field->importButton()->click();
    EXPECT_EQ(readFile(StyledEditorBackgroundField::picturePath()), readFile(png));
}

TEST_F(StyledEditorBackgroundFieldTest, ChoosingDefaultHidesTheButtonAndKeepsThePicture)
{
    // QFile::copy does not create folders, so the target folder has to be there first.
    QDir().mkpath(data.path() + QStringLiteral("/backgrounds"));
    const QString existing = picture(QStringLiteral("old.png"), "PNG", Qt::red);
    ASSERT_TRUE(QFile::copy(existing, StyledEditorBackgroundField::picturePath()));
    const auto field = make(QStringLiteral("custom"));
    EXPECT_EQ(field->importButton()->label(), VeluLocalizations().change());
    EXPECT_TRUE(field->missingNote()->isHidden()) << "the picture is here";

    pick(*field, QStringLiteral("default"));
    EXPECT_EQ(stored(), QStringLiteral("default"));
    EXPECT_TRUE(field->importButton()->isHidden());
    EXPECT_TRUE(QFileInfo::exists(StyledEditorBackgroundField::picturePath()));
    EXPECT_TRUE(editor_background::read(&profile->state()).path.isEmpty());
    EXPECT_EQ(toast(), VeluLocalizations().updateSuccess());
    processEvents();
    // An ASSERT, because the next line reads the first element and must not run on an empty list.
    ASSERT_EQ(saves->calls.size(), 1);
    EXPECT_TRUE(saves->calls[0].isSyncDesktopSetting);

    // Back to custom: the button and the kept picture return.
    pick(*field, QStringLiteral("custom"));
    EXPECT_EQ(stored(), QStringLiteral("custom"));
    EXPECT_FALSE(field->importButton()->isHidden());
    EXPECT_EQ(editor_background::read(&profile->state()).path, StyledEditorBackgroundField::picturePath());
}

TEST_F(StyledEditorBackgroundFieldTest, ACancelledOrFailedImportShowsNothingAndKeepsThePicture)
{
    const auto field = make(QStringLiteral("custom"));
    // No path stands for a cancelled dialog; the import must then stop before it even creates the
    // folder.
    filePicker->answers = {std::nullopt};
    field->importButton()->click();
    EXPECT_EQ(toast(), QString());
    EXPECT_FALSE(QFileInfo::exists(data.path() + QStringLiteral("/backgrounds")));

    const QString first = picture(QStringLiteral("first.png"), "PNG", Qt::red);
    // Two clicks use up two answers in order: the first file exists, the second was never written,
    // so its import fails and must not touch the copy made from the first.
    filePicker->answers = {first, elsewhere.filePath(QStringLiteral("vanished.png"))};
    field->importButton()->click();
    field->importButton()->click();
    EXPECT_EQ(readFile(StyledEditorBackgroundField::picturePath()), readFile(first));
    // Only the first import's success was shown.
    EXPECT_EQ(overlayHost().queuedToastCount(), 0);
    EXPECT_EQ(stored(), QStringLiteral("custom"));
}

// A FIFO would block the import forever and /dev/zero would fill the memory: each is
// refused at once, unread, with a toast that says why, and the earlier picture stays.
TEST_F(StyledEditorBackgroundFieldTest, AFifoADeviceOrAnOverlargeFileIsRefusedAtOnceWithAToast)
{
    const auto field = make(QStringLiteral("custom"));
    const QString first = picture(QStringLiteral("first.png"), "PNG", Qt::red);
    filePicker->answers = {first};
    field->importButton()->click();
    EXPECT_EQ(toast(), VeluLocalizations().importSuccess());
    for (const HostileFile &hostile : makeHostileFiles(elsewhere.path(), QStringLiteral("png"))) {
        SCOPED_TRACE(hostile.what);
        // Moves time past the display of the previous toast, which would otherwise still be the
        // current one and be read in place of the new refusal.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs + 1000));
        processEvents();
        filePicker->answers = {hostile.path};
        field->importButton()->click();
        EXPECT_EQ(toast(), refusedFileToast());
        EXPECT_EQ(readFile(StyledEditorBackgroundField::picturePath()), readFile(first));
    }
}

TEST_F(StyledEditorBackgroundFieldTest, AStoredValueOfNeitherChoiceSelectsNothing)
{
    const auto field = make(QStringLiteral("sepia"));
    // -1 means that no segment is selected: "sepia" matches neither choice, and the toggle does
    // not fall back to one of them.
    EXPECT_EQ(field->toggle()->control()->selected(), -1);
    // Not "default": the import button is there.
    EXPECT_FALSE(field->importButton()->isHidden());
}

} // namespace
