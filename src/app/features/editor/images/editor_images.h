#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class FileDialogs;
class QTemporaryDir;
class RozedizeruBody;
class ScreenCapture;

// The editor's images: an image pasted, dropped or picked is uploaded to the image
// host and its markdown link inserted at the caret; Ctrl+Alt+C inserts the text
// recognised in a screen capture. Works on any editor view (writing screen, zen
// panel, quick-capture card) through the editor's named slots.
//
// Temporary images (clipboard bytes, screen captures) are written into a private
// folder made for the one operation and removed with it on every path.
class EditorImages : public std::enable_shared_from_this<EditorImages> {
public:
    EditorImages(std::shared_ptr<FileDialogs> picker, std::shared_ptr<ScreenCapture> capture);

    // Fills the editor's slots (pickImage, ocr, handlePasted, pastedImageFromFile)
    // with the operations of `images`.
    static void registerFactories(std::shared_ptr<EditorImages> images);
    // The same with the installed platform layers' file dialogs and the system's screen capture.
    static void registerFactories();

    // Ctrl+V: the clipboard's first local file, or else its image.
    void handlePasted(RozedizeruBody &body);
    // Image bytes (encoded in any format Qt reads); none: nothing happens.
    void pastedImageFromClipBoard(RozedizeruBody &body, const QByteArray &bytes);
    void pastedImageFromFile(RozedizeruBody &body, const QString &path);
    void pickImage(RozedizeruBody &body);
    void ocr(RozedizeruBody &body);

    // The three image types accepted, looked up from a file name.
    static bool isImageType(const QString &mimeType);
    static const QStringList &imageTypes();
    // The MIME type of a path by its name; "" when none is known.
    static QString mimeTypeOf(const QString &path);
    // "![name](address) " with the name trimmed and its blanks made "_".
    static QString linkText(const QString &name, const QString &address);
    // "image_" + local date and time "yyMMddHHmmss" + ".jpg".
    static QString temporaryImageName();

    static constexpr qint64 maxImageBytes = 5 * 1024 * 1024;

private:
    // Static, holding `self`: a flow outlives a slot emptied while it waits.
    static QCoro::Task<void> handlePastedImage(QPointer<RozedizeruBody> body, QString file, QString name,
                                               std::shared_ptr<QTemporaryDir> temp);
    static QCoro::Task<void> pickAndUpload(std::shared_ptr<EditorImages> self, QPointer<RozedizeruBody> body);
    static QCoro::Task<void> recognise(std::shared_ptr<EditorImages> self, QPointer<RozedizeruBody> body);

    std::shared_ptr<FileDialogs> picker_;
    std::shared_ptr<ScreenCapture> capture_;
};
