/*
 * Uploads images from the clipboard, a file or the file picker and inserts their markdown link,
 * and turns screen captures into text. The image entry points all reduce their input to a file
 * path and launch handlePastedImage(), which checks the quota, uploads and inserts. Text
 * recognition has a coroutine of its own, recognise(). An editor can be closed during any wait, so
 * the coroutines hold it by QPointer and test it again after each one. The uploading flag in the
 * editor's state admits one upload at a time per editor.
 */
#include "app/features/editor/images/editor_images.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/screen_capture.h"
#include "app/core/state/async.h"
#include "app/core/state/busy_guard.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/refused_file_toast.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/utils/logger.h"
#include "core/utils/regular_file.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QUrl>
#include <limits>
#include <optional>

namespace {

// A private folder for one operation's temporary image; removed when the last owner
// lets go of it.
std::shared_ptr<QTemporaryDir> makeImageTemporaryFolder()
{
    // QTemporaryDir replaces the six X with random characters, so operations running at once get
    // separate folders.
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velumark-image-XXXXXX"));
    if (!folder->isValid())
        throw std::runtime_error("no temporary folder: " + folder->errorString().toStdString());
    return folder;
}

// Reads the profile at the moment of the call, so each request carries the user signed in just
// then.
QString imageUploaderId()
{
    return Injector::instance().get<ProfileCubit>().state().user.id;
}

} // namespace

EditorImages::EditorImages(std::shared_ptr<FileDialogs> picker, std::shared_ptr<ScreenCapture> capture)
    : picker_(std::move(picker)), capture_(std::move(capture))
{
}

// Each slot's lambda holds a shared pointer, so the object lives as long as any slot refers to it.
void EditorImages::registerFactories(std::shared_ptr<EditorImages> images)
{
    UiFactories::pickImage.set([images](RozedizeruBody &body) { images->pickImage(body); });
    UiFactories::ocr.set([images](RozedizeruBody &body) { images->ocr(body); });
    UiFactories::handlePasted.set([images](RozedizeruBody &body) { images->handlePasted(body); });
    UiFactories::pastedImageFromFile.set(
        [images](RozedizeruBody &body, QString path) { images->pastedImageFromFile(body, path); });
}

void EditorImages::registerFactories()
{
    // Shared ownership is required, not a convenience: pickImage() and ocr() call
    // shared_from_this(), which throws on an object no shared_ptr owns.
    registerFactories(std::make_shared<EditorImages>(PlatformLayers::get().fileDialogs,
                                                     std::make_shared<SystemScreenCapture>()));
}

const QStringList &EditorImages::imageTypes()
{
    static const QStringList types = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                      QStringLiteral("image/gif")};
    return types;
}

bool EditorImages::isImageType(const QString &mimeType)
{
    return imageTypes().contains(mimeType);
}

QString EditorImages::mimeTypeOf(const QString &path)
{
    // Matches by extension alone without opening the file: "photo.png" gives "image/png". The
    // database's default type means nothing matched and becomes an empty string, which
    // isImageType() rejects.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

// For example, " my cat " with address A gives "![my_cat](A) ". The trailing blank separates the
// link from whatever is typed next.
QString EditorImages::linkText(const QString &name, const QString &address)
{
    // The toolkit's file dialog adds no marker of its own to the names it gives.
    QString shown = name.trimmed();
    shown.replace(u' ', u'_');
    return QStringLiteral("![") + shown + QStringLiteral("](") + address + QStringLiteral(") ");
}

// The name is exact to the second only, so two images made within one second share it; their
// separate folders keep the files apart.
QString EditorImages::temporaryImageName()
{
    const QDateTime now = PlatformServices::clock().now().toLocal().toQDateTime().toLocalTime();
    return QStringLiteral("image_") + now.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".jpg");
}

// --- paste, drop, pick ---------------------------------------------------------------

void EditorImages::handlePasted(RozedizeruBody &body)
{
    // Covers the work up to the launch of the upload; handlePastedImage() catches its own errors,
    // since it may fail long after this function has returned.
    try {
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        if (!clipboard)
            return;
        // Web addresses are skipped and the first local file ends the search, even if it is then
        // refused as no image. Further files are ignored.
        for (const QUrl &url : clipboard->urls()) {
            if (url.isLocalFile()) {
                pastedImageFromFile(body, url.toLocalFile());
                return;
            }
        }
        // A picture that comes with text (a spreadsheet's cells, an office program's
        // selection) is a picture of that text: the text field pastes the text.
        if (clipboard->hasText() && !clipboard->text().isEmpty())
            return;
        // Stays empty when the clipboard has no image, and pastedImageFromClipBoard() then does
        // nothing.
        QByteArray bytes;
        if (clipboard->hasImage()) {
            // Encoded again as JPEG at quality 95, which fits the ".jpg" ending
            // temporaryImageName() gives the file.
            const QImage image = qvariant_cast<QImage>(clipboard->imageData());
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "JPG", 95))
                throw std::runtime_error("the clipboard's image could not be read");
        }
        pastedImageFromClipBoard(body, bytes);
    } catch (...) {
        StyledToast::fail(VeluLocalizations().uploadFail());
        Logger::error(QStringLiteral("_handlePasted"), std::current_exception());
    }
}

void EditorImages::pastedImageFromClipBoard(RozedizeruBody &body, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    auto folder = makeImageTemporaryFolder();
    const QString name = temporaryImageName();
    const QString path = folder->filePath(name);
    QFile file(path);
    // A short write or a failed flush, as on a full disk, counts as an error, so a truncated image
    // is not uploaded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("the temporary image could not be written: " + file.errorString().toStdString());
    file.close();
    // The folder's ownership moves into the coroutine; were it released here, the image would be
    // deleted before the upload could read it.
    launch(handlePastedImage(QPointer<RozedizeruBody>(&body), path, name, std::move(folder)),
           QStringLiteral("uploading an image failed"));
}

void EditorImages::pastedImageFromFile(RozedizeruBody &body, const QString &path)
{
    if (path.isEmpty())
        return;
    const VeluLocalizations l10n;
    // Judged by name first, so a file of another type is turned away before the disk is touched.
    if (!isImageType(mimeTypeOf(path))) {
        StyledToast::fail(l10n.invalidFormat());
        return;
    }
    const QFileInfo info(path);
    try {
        // Its size is judged against the image limit before the upload.
        checkRegularFile(path, std::numeric_limits<qint64>::max());
    } catch (const RefusedFileError &) {
        showRefusedFileToast();
        return;
    } catch (const FileError &) {
        StyledToast::fail(l10n.fileNotExist());
        return;
    }
    // completeBaseName() drops only the last extension, so "a.b.png" is labelled "a.b". The null
    // folder marks the user's own file, which must not be removed afterwards.
    launch(handlePastedImage(QPointer<RozedizeruBody>(&body), path, info.completeBaseName(), nullptr),
           QStringLiteral("uploading an image failed"));
}

void EditorImages::pickImage(RozedizeruBody &body)
{
    // Passing a shared pointer keeps picker_ alive while the file dialog is open, even if the
    // slots are emptied meanwhile.
    launch(pickAndUpload(shared_from_this(), QPointer<RozedizeruBody>(&body)),
           QStringLiteral("picking an image failed"));
}

QCoro::Task<void> EditorImages::pickAndUpload(std::shared_ptr<EditorImages> self, QPointer<RozedizeruBody> body)
{
    const QString group = VeluLocalizations().image();
    const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                    QStringLiteral("jpeg")};
    const std::optional<QString> chosen = co_await self->picker_->pickFile(group, extensions);
    // Nothing was chosen, or the editor was closed while the dialog was open.
    if (!body || !chosen)
        co_return;
    // The choice takes the same path as a dropped file, so its type is checked again whatever the
    // dialog's filter let through.
    self->pastedImageFromFile(*body, *chosen);
}

// --- upload --------------------------------------------------------------------------

QCoro::Task<void> EditorImages::handlePastedImage(QPointer<RozedizeruBody> body, QString file, QString name,
                                                  std::shared_ptr<QTemporaryDir> temp)
{
    const VeluLocalizations l10n;
    if (!Global::isOnline) {
        StyledToast::info(l10n.deviceOffline());
        co_return;
    }
    // A second image arriving while one is uploading is dropped without a message.
    if (!body || body->bodyState().uploading)
        co_return;

    // Every exit below clears the flag, dismisses the overlay and removes a temporary
    // file; the toast of the outcome comes after the overlay is gone.
    BusyGuard uploading(body.data(), [body](bool busy) {
        if (body)
            body->bodyState().uploading = busy;
    });
    // Held in an optional so that it can be dismissed before the toast is shown; an early
    // co_return dismisses it through its destructor.
    std::optional<LoadingScope> loading;
    loading.emplace(l10n.uploading() + QStringLiteral("..."));
    // The outcome is stored rather than shown at once, because the overlay is still up at this
    // point.
    std::optional<std::pair<ToastType, QString>> toast;
    QString address;
    try {
        ProfileCubit &profiles = Injector::instance().get<ProfileCubit>();
        const DataResponse<ImageQuota> answer = co_await profiles.checkImageQuotas();
        if (!body)
            co_return;
        // Looked at only after the quota answer, since the file may have vanished or changed size
        // during the wait.
        const QFileInfo info(file);
        if (!info.isFile())
            throw std::runtime_error("the image to upload is gone");
        // The checks run from the general to the particular: quota used up, then the fixed limit,
        // then the room left. The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes pass, one
        // more is too large.
        const qint64 length = info.size();
        if (!answer.success || !answer.data) {
            // No quota known: the attempt ends without a message.
        } else if (answer.data->quotaUsed >= answer.data->quotaTotal) {
            toast.emplace(ToastType::fail, l10n.imageQuotasExceeded());
        } else if (length > maxImageBytes) {
            toast.emplace(ToastType::fail, l10n.imageTooLarge());
        } else if (!answer.data->allows(length)) {
            toast.emplace(ToastType::fail, l10n.imageQuotasInsufficient());
        } else {
            const QString userId = imageUploaderId();
            const DataResponse<QString> uploaded =
                co_await Injector::instance().get<VendorCubit>().uploadImageQiniu(userId, file);
            if (!body)
                co_return;
            // Success is judged by the address alone: missing data and an empty string both count
            // as a failed upload, as there would be nothing to link to.
            address = uploaded.data.value_or(QString());
            if (address.isEmpty())
                toast.emplace(ToastType::fail, l10n.uploadFail());
            else
                toast.emplace(ToastType::success, l10n.uploadSuccess());
        }
    } catch (...) {
        loading.reset();
        // Cleared so that a failure cannot lead to a link being inserted below.
        address.clear();
        toast.emplace(ToastType::fail, l10n.uploadFail());
        Logger::error(QStringLiteral("上传图片出错"), std::current_exception());
    }
    // The upload no longer needs the file, so the last reference to a temporary folder goes first.
    // Then the editor is free for another upload, and the overlay leaves before any toast appears.
    temp.reset();
    uploading.release();
    loading.reset();
    if (toast) {
        if (toast->first == ToastType::success)
            StyledToast::success(toast->second);
        else
            StyledToast::fail(toast->second);
    }
    // The address is set only after a successful upload, so the other outcomes leave the text
    // untouched.
    if (!address.isEmpty() && body)
        body->insertSurroundContent(linkText(name, address), QString());
}

// --- text recognition ----------------------------------------------------------------

void EditorImages::ocr(RozedizeruBody &body)
{
    launch(recognise(shared_from_this(), QPointer<RozedizeruBody>(&body)), QStringLiteral("text recognition failed"));
}

QCoro::Task<void> EditorImages::recognise(std::shared_ptr<EditorImages> self, QPointer<RozedizeruBody> body)
{
    // Made outside the try block, so a failure here leaves the coroutine for launch() to handle
    // instead of being swallowed by the catch below.
    std::shared_ptr<QTemporaryDir> folder = makeImageTemporaryFolder();
    const QString path = folder->filePath(temporaryImageName());
    // Filled only after the capture, so this overlay is not on the screen being captured. Declared
    // outside the try block, it goes away when the coroutine ends, on every path.
    std::optional<LoadingScope> loading;
    try {
        const ScreenCapture::Result captured = co_await self->capture_->capture(path);
        if (body && captured == ScreenCapture::Result::unavailable) {
            // No capture facility here (another system, or Wayland without the portal):
            // the author learns why nothing happens.
            StyledToast::info(VeluLocalizations().ocrNeedsScreenCapture());
            co_return;
        }
        // Any other result without a picture, or a missing file, ends quietly.
        if (!body || captured != ScreenCapture::Result::captured || !QFileInfo(path).isFile())
            co_return;
        loading.emplace(VeluLocalizations().processing());
        QFile image(path);
        if (!image.open(QIODevice::ReadOnly))
            co_return;
        // The request takes the picture as text, so the whole file is read into memory, and base64
        // makes it about a third larger.
        const QString base64 = QString::fromLatin1(image.readAll().toBase64());
        image.close();
        const QString userId = imageUploaderId();
        const DataResponse<QString> answer = co_await Injector::instance().get<VendorCubit>().ocr(userId, base64);
        // Removes the captured picture as soon as the answer is in, before the text is used; the
        // exits above leave that to the shared pointer.
        folder.reset();
        if (!body || (!answer.success && answer.failure))
            co_return;
        QString text = answer.data.value_or(QString());
        // In an editor that already has text, the recognised text starts on a new line: "abc" is
        // inserted as "\nabc". In an empty one it goes in as it is.
        if (!body->controller()->text().isEmpty())
            text.prepend(u'\n');
        body->insertSurroundContent(text, QString());
    } catch (...) {
        // A failed recognition shows nothing beyond the overlay going away.
    }
}
