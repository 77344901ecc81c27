/*
 * Drives the editor's image handling against scripted services: pasting, picking and dropping
 * files, uploading pictures, and recognising text in a screen capture. The fixture puts fake use
 * cases, dialogs and capture behind real cubits and a real EditorImages; a test then acts through
 * that object, the keyboard, the menu or a drop. The usual order is to script the answers, build
 * an editor with make(), act, call processEvents() and then read the text, the toasts and the
 * calls the fakes recorded. Reading the toasts also removes them, so where that happens decides
 * which actions a check covers. The online flag, the clipboard, the language and TMPDIR belong to
 * the whole process and outlive a single case.
 */
#include "app/features/editor/images/editor_images.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/platform/screen_capture.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/ui/fake_screen_capture.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/hostile_files.h"
#include "support/ui/ui_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

namespace {

// Keeps shared ownership of the fakes it hands to the objects under test, so a test can script an
// answer beforehand and inspect the recorded calls afterwards. Members are built before SetUp
// runs, which matters for the two temporary folders.
class EditorImagesTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A temporary directory of this test's own: tests running beside it make and
        // remove their own folders in the shared one, which would confuse the count.
        ASSERT_TRUE(privateTemp.isValid());
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; TearDown relies on that difference.
        savedTmpDir = qgetenv("TMPDIR");
        // On Unix, QDir::tempPath() reads TMPDIR at each call, so from here on leftovers() looks
        // into the private folder.
        qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
        Global::isOnline = true;
        // The cubit shares the `quota` fake with the fixture, so an answer scripted there is the
        // one an upload check receives.
        profiles = injector.registerSingleton(std::make_shared<ProfileCubit>(
            std::make_shared<ScriptedUseCase<Profile, NoParams>>(), std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
            quota));
        Profile profile;
        profile.user.id = QStringLiteral("u1");
        // The id "u1" is what the tests later expect in the parameters of both the upload and the
        // recognition.
        profiles->updateProfile(ProfileParams{.profile = profile});
        vendor = injector.registerSingleton(std::make_shared<VendorCubit>(
            upload, recognition, std::make_shared<ScriptedUseCase<DynamicValue, NoParams>>()));
        // Nothing used of 100 MiB: a test that does not script the quota gets past the quota
        // checks with its small files.
        quota->setDefault(DataResponse<ImageQuota>::ok(ImageQuota{.quotaUsed = 0, .quotaTotal = 100 * 1024 * 1024}));
        // This address appears in the expected links, whatever file was uploaded.
        upload->setDefault(DataResponse<QString>::ok(QStringLiteral("https://img.example/a.png")));
        images = std::make_shared<EditorImages>(picker, capture);
        // Done before any editor is built. The tests that paste by key, drop files or press the
        // shortcut never call `images` themselves, so the editor has to find it through this
        // registration.
        EditorImages::registerFactories(images);
        overlayHost();
        window().show();
        // Key events and focus need a window that is really on screen; a fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        ASSERT_TRUE(files.isValid());
    }

    void TearDown() override
    {
        // The editor goes before the base fixture is taken down: its widget was parented to the
        // fixture's window, and its callback points back into this object.
        editor.reset();
        // The clipboard outlives the test, so a picture or text left on it could be pasted by the
        // next one.
        QApplication::clipboard()->clear();
        // Null means the variable did not exist before. Setting it to an empty value instead would
        // not restore the earlier state.
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
        UiFixture::TearDown();
    }

    // Created together with the fixture, before SetUp redirects TMPDIR, so this folder itself lies
    // in the inherited temporary directory.
    QTemporaryDir privateTemp;
    QByteArray savedTmpDir;

    // Replaces any earlier editor, so a table test can start each case with fresh text, caret and
    // upload state. The new one is built before the old one is destroyed, and `changes` keeps
    // counting across both.
    void make(const QString &text)
    {
        editor = std::make_unique<Rozedizeru>(false, text, QStringLiteral("system"), QStringLiteral("medium"),
                                              [this] { ++changes; });
        // The widget is placed in the shown window by hand; without a parent there it would be a
        // separate top-level window and would not share the exposed window's focus.
        editor->editor()->setParent(&window());
        editor->editor()->setGeometry(0, 0, 600, 400);
        editor->editor()->show();
    }
    RozedizeruBody &body() const { return *editor->editor(); }
    RozedizeruTextField *field() const { return editor->editor()->textField(); }
    QString text() const { return editor->getContent(); }
    // The anchor is the fixed end and `position` is where the caret ends up. select(5, 2) marks
    // the same text as select(2, 5) with the caret in front, and equal values only move the caret.
    void select(int anchor, int position)
    {
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        field()->setTextCursor(cursor);
    }

    // A file of `size` bytes in the test's folder.
    QString file(const QString &name, qint64 size = 10, const QByteArray &content = {})
    {
        const QString path = files.filePath(name);
        // Opening for writing alone truncates, so asking for a name a second time replaces the
        // earlier file.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Content takes precedence and `size` is then ignored. Without content the file is
        // stretched to `size`, which gives the right length without writing any picture data.
        if (!content.isEmpty())
            f.write(content);
        else
            f.resize(size);
        return path;
    }

    // Every toast shown since the last call, in order (each one is taken off at once).
    QStringList toasts()
    {
        QStringList shown;
        // The host shows one toast at a time, so each must expire before the next becomes current.
        // The list is empty afterwards, and a second call reports only newer toasts.
        while (auto *toast = qobject_cast<StyledToast *>(overlayHost().currentToast())) {
            shown.append(toast->message());
            // Moves the fake time one second past the display time; no real waiting takes place.
            delay->advance(std::chrono::milliseconds(StyledToast::displayMs + 1000));
            processEvents();
            // A toast that survives its time would otherwise keep this loop running forever. It is
            // recorded once and the loop ends.
            if (overlayHost().currentToast() == toast)
                break;
        }
        return shown;
    }

    // The overlay's message at the moment the upload was asked for.
    void noteOverlayOnUpload()
    {
        // The overlay is already gone when processEvents() returns, so its message has to be
        // caught inside the call. A hidden overlay is stored as a null string, which cannot equal
        // the expected message.
        upload->onCall = [this](const UploadParams &) {
            overlayOnUpload = overlayHost().isLoadingShown() ? overlayHost().loadingMessage() : QString();
        };
    }

    // The image folders left in the shared temporary directory.
    static QStringList leftovers()
    {
        // Looks up the temporary directory at the time of the call. Tests compare one listing
        // taken before with one taken after.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("velumark-image-*")}, QDir::Dirs | QDir::Files);
    }

    std::shared_ptr<ScriptedUseCase<ImageQuota, QString>> quota = std::make_shared<ScriptedUseCase<ImageQuota, QString>>();
    std::shared_ptr<ScriptedUseCase<QString, UploadParams>> upload = std::make_shared<ScriptedUseCase<QString, UploadParams>>();
    std::shared_ptr<ScriptedUseCase<QString, OCRParams>> recognition = std::make_shared<ScriptedUseCase<QString, OCRParams>>();
    std::shared_ptr<FakeFileDialogs> picker = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeScreenCapture> capture = std::make_shared<FakeScreenCapture>();
    std::shared_ptr<ProfileCubit> profiles;
    std::shared_ptr<VendorCubit> vendor;
    std::shared_ptr<EditorImages> images;
    std::unique_ptr<Rozedizeru> editor;
    // Also created before TMPDIR changes, so the input files lie outside the folder that
    // leftovers() lists.
    QTemporaryDir files;
    QString overlayOnUpload;
    // Counts the editor's change callbacks, starting at zero for each test because GoogleTest
    // builds a new fixture object for it.
    int changes = 0;
    const VeluLocalizations l10n;
};

// 5,242,880 bytes, the largest size that passes the check. As a qint64 it can also be multiplied
// by 100 in the table for a generous quota.
constexpr qint64 MiB5 = 5 * 1024 * 1024;

} // namespace

// The checks before an upload, in their order, at their boundaries.
TEST_F(EditorImagesTest, UploadBoundaries)
{
    struct Case {
        const char *what;
        bool online;
        qint64 used, total, size;
        QString toast;  // "" for none
        bool uploads;
    };
    // Each row leaves one reason to refuse. With 1000 of 1010 used, 10 bytes remain: a file of 10
    // uploads and one of 11 does not. The rows at 5 MiB get a quota of 100 times that, so the size
    // limit alone decides, and a full quota is reported as exceeded even for one byte.
    const QList<Case> cases = {
        {"quota exhausted, even for a tiny file", true, 100, 100, 1, l10n.imageQuotasExceeded(), false},
        {"quota over-used", true, 200, 100, 1, l10n.imageQuotasExceeded(), false},
        {"exactly 5 MiB passes the size check", true, 0, 100 * MiB5, MiB5, l10n.uploadSuccess(), true},
        {"one byte over 5 MiB", true, 0, 100 * MiB5, MiB5 + 1, l10n.imageTooLarge(), false},
        {"exactly the remaining quota", true, 1000, 1010, 10, l10n.uploadSuccess(), true},
        {"one byte more than the remaining quota", true, 1000, 1010, 11, l10n.imageQuotasInsufficient(), false},
        {"offline", false, 0, 100, 10, l10n.deviceOffline(), false},
    };
    const QString path = file(QStringLiteral("pic.png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(QStringLiteral("x"));
        Global::isOnline = c.online;
        // Resizes the same file on disk without opening it, so the path and link name stay equal
        // while the length varies.
        QFile(path).resize(c.size);
        // The fakes keep their records across cases; without clearing, the counts below would add
        // up.
        quota->calls.clear();
        upload->calls.clear();
        quota->setDefault(DataResponse<ImageQuota>::ok(ImageQuota{.quotaUsed = c.used, .quotaTotal = c.total}));
        noteOverlayOnUpload();
        images->pastedImageFromFile(body(), path);
        processEvents();
        // Also empties the toast queue, so the next case starts with none.
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(upload->calls.size(), c.uploads ? 1 : 0);
        EXPECT_EQ(quota->calls.size(), c.online ? 1 : 0) << "offline asks for no quota";
        EXPECT_FALSE(overlayHost().isLoadingShown());
        EXPECT_FALSE(body().bodyState().uploading);
        if (c.uploads) {
            EXPECT_EQ(upload->calls.front().userId, QStringLiteral("u1"));
            EXPECT_EQ(upload->calls.front().file, path);
            EXPECT_EQ(overlayOnUpload, l10n.uploading() + QStringLiteral("..."));
            // The new editor's caret stands at the start, so the link and its trailing space come
            // before "x". The name is taken without its extension.
            EXPECT_EQ(text(), QStringLiteral("![pic](https://img.example/a.png) x"));
        } else {
            EXPECT_EQ(text(), QStringLiteral("x"));
        }
    }
}

TEST_F(EditorImagesTest, FailedQuotaAnswersAndUploadsEndTheAttemptAndTheNextOneWorks)
{
    make(QStringLiteral("ab"));
    const QString path = file(QStringLiteral("pic.gif"));

    // A queued answer serves one call; the later attempts fall back to the defaults from SetUp.
    quota->queue(DataResponse<ImageQuota>::fail());
    images->pastedImageFromFile(body(), path);
    processEvents();
    EXPECT_EQ(toasts(), QStringList()) << "a failed quota answer shows nothing";
    EXPECT_TRUE(upload->calls.isEmpty());
    EXPECT_FALSE(overlayHost().isLoadingShown());

    // The service reports success here but gives no address. Nothing could be linked, so this must
    // count as a failed upload.
    upload->queue(DataResponse<QString>::ok(QString()));
    images->pastedImageFromFile(body(), path);
    processEvents();
    EXPECT_EQ(toasts(), QStringList{l10n.uploadFail()}) << "an empty address";

    upload->throwNext(std::runtime_error("network down"));
    images->pastedImageFromFile(body(), path);
    processEvents();
    EXPECT_EQ(toasts(), QStringList{l10n.uploadFail()}) << "an error of the upload";
    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_FALSE(body().bodyState().uploading);

    // Nothing is scripted this time. An upload flag left set by one of the failures would make the
    // editor drop this attempt, as it does while another upload is running.
    images->pastedImageFromFile(body(), path);
    processEvents();
    EXPECT_EQ(toasts(), QStringList{l10n.uploadSuccess()});
    EXPECT_EQ(text(), QStringLiteral("![pic](https://img.example/a.png) ab"));
}

TEST_F(EditorImagesTest, ASecondUploadWhileOneRunsIsDroppedSilently)
{
    make(QString());
    const QString path = file(QStringLiteral("a.jpg"));
    // Keeps the upload unanswered, so the first attempt is still under way when the second begins.
    upload->hold();
    images->pastedImageFromFile(body(), path);
    processEvents();
    ASSERT_EQ(upload->heldCount(), 1);
    EXPECT_TRUE(body().bodyState().uploading);
    images->pastedImageFromFile(body(), path);
    processEvents();
    // Still one request: the second attempt is dropped before it even asks for the quota.
    EXPECT_EQ(quota->calls.size(), 1);
    upload->releaseAll();
    processEvents();
    EXPECT_EQ(upload->calls.size(), 1);
    // A single toast for two attempts shows that the dropped one reports nothing, not even after
    // the first has finished.
    EXPECT_EQ(toasts(), QStringList{l10n.uploadSuccess()});
    EXPECT_EQ(text(), QStringLiteral("![a](https://img.example/a.png) "));
}

// The link goes in front of the selection, which stays; the caret after the selection,
// whichever way it was selected.
TEST_F(EditorImagesTest, TheLinkNamesTheFileAndGoesBeforeTheSelection)
{
    const QString path = file(QStringLiteral("  my photo.png"));
    const QString link = QStringLiteral("![my_photo](https://img.example/a.png) ");
    // Outer spaces are trimmed and the inner one becomes an underscore, so "  my photo " is shown
    // as "my_photo".
    EXPECT_EQ(EditorImages::linkText(QStringLiteral("  my photo "), QStringLiteral("https://img.example/a.png")), link);
    // Both pairs select "234", once with the caret behind it and once with the caret in front. The
    // result must be the same.
    for (const auto &[anchor, position] : {std::pair{2, 5}, std::pair{5, 2}}) {
        make(QStringLiteral("0123456"));
        select(anchor, position);
        images->pastedImageFromFile(body(), path);
        processEvents();
        EXPECT_EQ(text(), QStringLiteral("01") + link + QStringLiteral("23456"));
        // Two characters before the link, the link with its trailing space, then the three
        // selected characters: the caret ends right after "4".
        EXPECT_EQ(field()->textCursor().position(), 2 + link.size() + 3);
    }
}

TEST_F(EditorImagesTest, PathsThatAreNoImagesOrAreMissing)
{
    make(QStringLiteral("keep"));
    images->pastedImageFromFile(body(), QString());
    images->pastedImageFromFile(body(), file(QStringLiteral("notes.pdf")));
    images->pastedImageFromFile(body(), file(QStringLiteral("notes.txt")));
    // The extension is acceptable, so this path gets as far as the check that the file exists.
    images->pastedImageFromFile(body(), files.filePath(QStringLiteral("gone.png")));
    processEvents();
    // Four calls but three toasts: an empty path is ignored without a word. The two wrong
    // extensions are named before the missing file, in the order of the calls.
    EXPECT_EQ(toasts(), (QStringList{l10n.invalidFormat(), l10n.invalidFormat(), l10n.fileNotExist()}));
    EXPECT_TRUE(quota->calls.isEmpty());
    EXPECT_EQ(text(), QStringLiteral("keep"));
}

// A copied file also carries its path as text: only the image is pasted, not the path.
TEST_F(EditorImagesTest, PastingACopiedImageFileUploadsItAndPastesNoText)
{
    make(QString());
    const QString path = file(QStringLiteral("shot.png"));
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(path)});
    copied->setText(path);
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(copied);
    field()->setFocus();
    QTest::keyPress(field(), Qt::Key_Control);
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(field(), Qt::Key_Control);
    processEvents();
    // Fatal on purpose: reading front() of an empty list below would be undefined.
    ASSERT_EQ(upload->calls.size(), 1);
    // The copied file is uploaded from where it lies; no temporary copy is made.
    EXPECT_EQ(upload->calls.front().file, path);
    EXPECT_EQ(text(), QStringLiteral("![shot](https://img.example/a.png) "));
}

TEST_F(EditorImagesTest, PastingTextOnlyPastesTheTextAndUploadsNothing)
{
    make(QString());
    QApplication::clipboard()->setText(QStringLiteral("just words"));
    field()->setFocus();
    QTest::keyPress(field(), Qt::Key_Control);
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(field(), Qt::Key_Control);
    processEvents();
    EXPECT_EQ(text(), QStringLiteral("just words"));
    EXPECT_TRUE(quota->calls.isEmpty());
    EXPECT_FALSE(overlayHost().isLoadingShown());
    EXPECT_EQ(toasts(), QStringList());
}

// Cells copied from a spreadsheet or a selection of an office program bring a picture of
// the text beside the text: the text is pasted, by Ctrl+V and by the menu, and nothing is
// uploaded.
TEST_F(EditorImagesTest, TextThatComesWithAPictureIsPastedAsText)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "menu" : "Ctrl+V");
        make(QStringLiteral("Sales: "));
        auto *copied = new QMimeData;
        copied->setImageData(picture);
        copied->setText(QStringLiteral("12\t15\r\n"));
        copied->setHtml(QStringLiteral("<table><tr><td>12</td><td>15</td></tr></table>"));
        QApplication::clipboard()->setMimeData(copied);
        field()->setFocus();
        // A new editor starts with the caret at the beginning, and the cells are expected after
        // "Sales: ".
        field()->moveCursor(QTextCursor::End);
        if (byMenu) {
            QMenu *menu = field()->menuFactory(QPoint(1, 1));
            ASSERT_NE(menu, nullptr);
            QAction *paste = nullptr;
            // The action is found by its object name because the visible label depends on the
            // language.
            for (QAction *action : menu->actions())
                if (action->objectName() == QLatin1String("edit-paste"))
                    paste = action;
            ASSERT_NE(paste, nullptr);
            EXPECT_TRUE(paste->isEnabled());
            paste->trigger();
            // The caller owns the menu from menuFactory(). It may go only after the trigger, since
            // `paste` is one of its actions.
            delete menu;
        } else {
            QTest::keyPress(field(), Qt::Key_Control);
            QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
            QTest::keyRelease(field(), Qt::Key_Control);
        }
        processEvents();
        // The tab between the cells survives, and the carriage return and line feed at the end
        // become one line feed.
        EXPECT_EQ(text(), QStringLiteral("Sales: 12\t15\n"));
        EXPECT_TRUE(quota->calls.isEmpty());
        EXPECT_TRUE(upload->calls.isEmpty());
        EXPECT_FALSE(overlayHost().isLoadingShown());
    }
}

// Clipboard bytes go to a temporary file named after the time, in a folder of its own
// that is gone after the upload, whatever its outcome.
TEST_F(EditorImagesTest, ClipboardImagesUploadFromAPrivateTemporaryFileThatIsRemoved)
{
    const QStringList before = leftovers();
    // Fixes the time that goes into the file name: 4 March 2026, 05:06:07 gives 260304050607, with
    // a two-digit year first.
    clock->set(DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
    QString uploadedPath;
    bool existedOnUpload = false;
    // Whether the file exists must be noted during the upload, because it is removed by the time
    // the events have been processed.
    upload->onCall = [&](const UploadParams &params) {
        uploadedPath = params.file;
        existedOnUpload = QFile::exists(params.file);
    };
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);

    make(QString());
    auto *copied = new QMimeData;
    // No text is set beside the picture. With text present the paste would insert that and upload
    // nothing.
    copied->setImageData(picture);
    QApplication::clipboard()->setMimeData(copied);
    field()->setFocus();
    QTest::keyPress(field(), Qt::Key_Control);
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(field(), Qt::Key_Control);
    processEvents();
    ASSERT_TRUE(existedOnUpload);
    EXPECT_EQ(QFileInfo(uploadedPath).fileName(), QStringLiteral("image_260304050607.jpg"));
    EXPECT_NE(QFileInfo(uploadedPath).absolutePath(), QDir(QDir::tempPath()).absolutePath())
        << "not a predictable name in the shared temporary directory";
    EXPECT_EQ(text(), QStringLiteral("![image_260304050607.jpg](https://img.example/a.png) "))
        << "the link shows the whole name";
    EXPECT_FALSE(QFile::exists(uploadedPath));

    // Every other ending removes it too: a refused size, a failed upload, offline.
    for (const int ending : {0, 1, 2}) {
        SCOPED_TRACE(ending);
        uploadedPath.clear();
        // Five of five bytes used, so this attempt is refused before any upload.
        if (ending == 0)
            quota->queue(DataResponse<ImageQuota>::ok(ImageQuota{.quotaUsed = 5, .quotaTotal = 5}));
        if (ending == 1)
            upload->throwNext(std::runtime_error("refused"));
        // Assigned on every pass, so the first two endings run online. The last pass leaves it
        // false for the call after the loop.
        Global::isOnline = ending != 2;
        // This entry point takes encoded image bytes directly, so the picture is saved as PNG in
        // memory and the clipboard is not involved.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        images->pastedImageFromClipBoard(body(), bytes);
        processEvents();
        // Called just to empty the queue, so the last check sees nothing from these endings or the
        // paste before them.
        toasts();
        EXPECT_EQ(leftovers(), before);
    }
    // Still offline from the last ending, yet no offline toast follows: empty bytes are turned
    // away before the connection is checked.
    images->pastedImageFromClipBoard(body(), QByteArray());
    processEvents();
    EXPECT_EQ(toasts(), QStringList()) << "no bytes: nothing happens";
}

TEST_F(EditorImagesTest, PickingAnImageUploadsTheChosenFile)
{
    make(QString());
    picker->answers = {file(QStringLiteral("chosen.jpeg"))};
    images->pickImage(body());
    processEvents();
    ASSERT_EQ(picker->offers.size(), 1);
    EXPECT_EQ(picker->offers.front().groupLabel, VeluLocalizations().image());
    EXPECT_EQ(picker->offers.front().extensions,
              (QStringList{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpeg")}));
    EXPECT_EQ(text(), QStringLiteral("![chosen](https://img.example/a.png) "));

    // An empty optional stands for a dialog closed without a choice.
    picker->answers = {std::nullopt};
    images->pickImage(body());
    processEvents();
    // The toasts were not read after the first pick, so its success message is expected here,
    // alone.
    EXPECT_EQ(toasts(), QStringList{l10n.uploadSuccess()}) << "a cancelled pick adds nothing";
    EXPECT_EQ(quota->calls.size(), 1);

    // Ctrl+Alt+I is bound while the slot is set.
    picker->answers = {file(QStringLiteral("second.png"))};
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    processEvents();
    // The cancelled pick counts as well, since the dialog was offered then too.
    EXPECT_EQ(picker->offers.size(), 3);
    EXPECT_EQ(text(), QStringLiteral("![chosen](https://img.example/a.png) ![second](https://img.example/a.png) "))
        << "at the caret, after the first link";
}

// The picker's type group is named in the interface's language.
TEST_F(EditorImagesTest, ThePickersImageGroupIsNamedInTheLanguage)
{
    make(QString());
    // The language changes after the editor was built, so the label has to be looked up when the
    // picker opens.
    awaitTask(VeluLocalizations::load(Locale::fromName(QStringLiteral("zh_CN"))));
    images->pickImage(body());
    processEvents();
    ASSERT_EQ(picker->offers.size(), 1);
    EXPECT_EQ(picker->offers.front().groupLabel, QStringLiteral("图片"));
    // The language is global state; left as it is, the tests that run later in this process would
    // get Chinese texts.
    Intl::resetForTesting();
}

TEST_F(EditorImagesTest, RecognisedTextGoesInFrontOfTheSelection)
{
    struct Case {
        const char *what;
        QString text;
        QString answer;
        QString expected;
    };
    // The line feed depends on whether the editor had text, not on the answer: "hello" into "ab"
    // at the start gives a line feed, "hello", then "ab", and an empty answer still leaves the
    // line feed.
    const QList<Case> cases = {
        {"an empty editor gets the text alone", QString(), QStringLiteral("hello"), QStringLiteral("hello")},
        {"a non-empty one a line feed first", QStringLiteral("ab"), QStringLiteral("hello"), QStringLiteral("\nhelloab")},
        {"an empty result a lone line feed", QStringLiteral("ab"), QString(), QStringLiteral("\nab")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(c.text);
        select(0, 0);
        recognition->queue(DataResponse<QString>::ok(c.answer));
        QString overlay;
        // Refers to this pass's `overlay`, so it is set anew for each case, before the recognition
        // can run.
        recognition->onCall = [&](const OCRParams &params) {
            overlay = overlayHost().loadingMessage();
            EXPECT_EQ(params.userId, QStringLiteral("u1"));
            EXPECT_FALSE(params.image.isEmpty());
            // Decodes the parameter and compares its first two bytes, which shows that picture
            // data is sent and not, say, the path of the file.
            EXPECT_EQ(QByteArray::fromBase64(params.image.toLatin1()).left(2), QByteArray("\xFF\xD8"))
                << "the captured picture, as Base64";
        };
        images->ocr(body());
        processEvents();
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(overlay, l10n.processing());
        EXPECT_FALSE(overlayHost().isLoadingShown());
        // The temporary capture file must be gone once the recognition has ended.
        EXPECT_FALSE(QFile::exists(capture->paths.last()));
    }
    EXPECT_TRUE(capture->existedWhileCaptured);
    EXPECT_TRUE(QFileInfo(capture->paths.last()).fileName().startsWith(QStringLiteral("image_")));
}

TEST_F(EditorImagesTest, ACancelledCaptureOrAFailedRecognitionChangesNothing)
{
    const QStringList before = leftovers();
    make(QStringLiteral("ab"));
    // The user gave up the capture, so there is no picture and the recognition must not be asked.
    capture->result = ScreenCapture::Result::cancelled;
    images->ocr(body());
    processEvents();
    EXPECT_TRUE(recognition->calls.isEmpty());

    capture->result = ScreenCapture::Result::captured;
    recognition->throwNext(std::runtime_error("service down"));
    images->ocr(body());
    processEvents();
    // Exactly one call in total: the cancelled capture made none, and the second attempt did reach
    // the service before it failed.
    EXPECT_EQ(recognition->calls.size(), 1);

    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_FALSE(overlayHost().isLoadingShown());
    // Unlike a failed upload, a failed recognition shows no toast.
    EXPECT_EQ(toasts(), QStringList());
    EXPECT_EQ(leftovers(), before);
}

// Where the system offers no screen capture (Windows, macOS, Wayland without the
// portal) the recognition says so, in the chosen language, and nothing else happens.
TEST_F(EditorImagesTest, RecognitionWithoutAScreenCaptureSaysSo)
{
    make(QStringLiteral("ab"));
    capture->result = ScreenCapture::Result::unavailable;
    const struct {
        const char *locale;
        const char *said;
    } languages[] = {
        {"en_US", "Text recognition needs a screen capture, which this system does not offer"},
        {"zh_CN", "此系统不提供屏幕截图，无法识别文字"},
        // No catalogue of its own: Chinese, as every other text of the program then.
        {"fr_FR", "此系统不提供屏幕截图，无法识别文字"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        // Loaded anew for each row with the same editor, so the message must follow the current
        // language when it is shown.
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(language.locale))));
        images->ocr(body());
        processEvents();
        EXPECT_TRUE(recognition->calls.isEmpty());
        EXPECT_EQ(text(), QStringLiteral("ab"));
        EXPECT_FALSE(overlayHost().isLoadingShown());
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(language.said)});
    }
    Intl::resetForTesting();
}

// Dropping files onto the editor: text and markdown replace the text (one undo brings
// it back), images upload, anything else is ignored, and only the first file counts.
TEST_F(EditorImagesTest, DroppedFiles)
{
    struct Case {
        const char *what;
        QString name;
        QByteArray content;
        QString expected;
        int uploads;
    };
    // The extension picks the treatment: "c.png" holds three letters and no picture, yet it
    // uploads. In "e.txt" the byte C3 opens a two-byte UTF-8 sequence that 28 cannot continue, so
    // the whole file is refused and the text stays.
    const QList<Case> cases = {
        {"plain text", QStringLiteral("a.txt"), QByteArray("from file\r\nline two"), QStringLiteral("from file\nline two"), 0},
        {"markdown", QStringLiteral("b.md"), QByteArray("# 标题\n"), QStringLiteral("# 标题\n"), 0},
        {"an image", QStringLiteral("c.png"), QByteArray("png"), QStringLiteral("![c](https://img.example/a.png) old text"), 1},
        {"another type", QStringLiteral("d.pdf"), QByteArray("%PDF"), QStringLiteral("old text"), 0},
        {"text that is not UTF-8", QStringLiteral("e.txt"), QByteArray("bad \xC3\x28 bytes"), QStringLiteral("old text"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(QStringLiteral("old text"));
        select(0, 0);
        upload->calls.clear();
        const QString path = file(c.name, 0, c.content);
        // The second file is readable text, so its content would show up in the editor if more
        // than the first were used.
        body().dropFiles({path, file(QStringLiteral("second.txt"), 0, "second")});
        processEvents();
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(upload->calls.size(), c.uploads);
        // Undo is tried just where a drop replaced the text. The replacement must be one step,
        // without an empty document in between.
        if (c.uploads == 0 && c.expected != QStringLiteral("old text")) {
            QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(text(), QStringLiteral("old text")) << "one undo restores the text";
        }
    }
    body().dropFiles({});
    body().dropFiles({files.filePath(QStringLiteral("missing.md"))});
    EXPECT_EQ(text(), QStringLiteral("old text"));
    // The toasts pile up unread through all the cases, so this single success message from the
    // image row also shows that the other drops stayed silent.
    EXPECT_EQ(toasts(), QStringList{l10n.uploadSuccess()}) << "no toast for a failed read";
}

// A dropped multi-gigabyte text, FIFO or link to /dev/zero read until the memory ran out
// or forever: each is refused at once, unread, with a toast, and the text stays. A
// picked image that is no regular file says so too; an oversized one is simply too
// large for an upload.
TEST_F(EditorImagesTest, AFifoADeviceOrAnOverlargeFileIsRefusedAtOnceWithAToast)
{
    make(QStringLiteral("old text"));
    for (const HostileFile &hostile : makeHostileFiles(files.path(), QStringLiteral("txt"))) {
        SCOPED_TRACE(hostile.what);
        body().dropFiles({hostile.path});
        processEvents();
        EXPECT_EQ(text(), QStringLiteral("old text"));
        // Reads the toasts on each pass, so every refused file must produce exactly one message of
        // its own.
        EXPECT_EQ(toasts(), QStringList{refusedFileToast()});
    }
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    for (const HostileFile &hostile : makeHostileFiles(pictures.path(), QStringLiteral("png"))) {
        SCOPED_TRACE(hostile.what);
        picker->answers = {hostile.path};
        images->pickImage(body());
        processEvents();
        // The refusal type selects the message: an oversized image gets the upload's size message,
        // anything that is no regular file the general one.
        EXPECT_EQ(toasts(), QStringList{hostile.refusal == FileRefusal::tooLarge ? l10n.imageTooLarge()
                                                                                 : refusedFileToast()});
    }
    EXPECT_TRUE(upload->calls.isEmpty());
    EXPECT_EQ(text(), QStringLiteral("old text"));
}

// A real drop of a file manager's drag: the files are taken, their paths not typed in.
TEST_F(EditorImagesTest, ADropEventHandsTheFilesToTheEditor)
{
    make(QStringLiteral("old"));
    const QString path = file(QStringLiteral("notes.md"), 0, "new text");
    // Lives on the stack: unlike the clipboard, a drag event does not own its mime data, which
    // must outlive both events.
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(path)});
    dragged.setText(path);
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    // Scroll-area widgets receive drag and drop events on their viewport, not on the widget
    // itself.
    QApplication::sendEvent(field()->viewport(), &enter);
    // In a real drag, Qt delivers no drop to a widget that refused the enter event.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field()->viewport(), &drop);
    // Read without processing events first: the file's text is already in place when sendEvent()
    // returns. Had the path been typed in as well, it would show here.
    EXPECT_EQ(text(), QStringLiteral("new text"));
    EXPECT_GE(changes, 1) << "the host hears of the change";
}
