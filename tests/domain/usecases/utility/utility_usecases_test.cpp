/*
 * Checks four thin use cases that share one fake repository: update check, download, text
 * recognition and image upload. Each test prepares the fake's answers, awaits a call and compares
 * both the response and what the fake recorded. The outcomes fall into three kinds that callers
 * must tell apart: a success whose data may be empty or missing, a refusal that carries a failure
 * message, and an exception from the repository that passes through unchanged.
 */
#include "core/utils/errors.h"
#include "domain/usecases/utility/check_update_usecase.h"
#include "domain/usecases/utility/download_usecase.h"
#include "domain/usecases/utility/ocr_usecase.h"
#include "domain/usecases/utility/upload_image_qiniu_usecase.h"
#include "fakes/fake_utility_reposity.h"
#include "support/async.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so answers and errors set on the fake do not leak
// into the next one. The repository must be declared first, since members are initialised in
// declaration order and the use cases take it in their initialisers.
class UtilityUseCases : public ::testing::Test {
protected:
    std::shared_ptr<FakeUtilityReposity> utility = std::make_shared<FakeUtilityReposity>();
    CheckUpdateUseCase checkUpdate{utility};
    DownloadUseCase download{utility};
    OCRUseCase ocr{utility};
    UploadImageQiniuUseCase upload{utility};
};

TEST_F(UtilityUseCases, TheUpdateCheckAlwaysSucceedsWithAMap)
{
    utility->updateInfo = {{QStringLiteral("version"), QStringLiteral("2.1.0")},
                           {QStringLiteral("windowsDownloadUrl"), QStringLiteral("https://example.org/v.exe")}};
    const auto available = awaitTask(checkUpdate.call({}));
    EXPECT_TRUE(available.success);
    EXPECT_EQ(available.data->toMap().value(QStringLiteral("version")), QStringLiteral("2.1.0"));

    // updateInfo stays filled in, so the empty map comes from the server's "no" and not from a
    // lack of details.
    utility->updateAvailable = false; // the server said no
    const auto none = awaitTask(checkUpdate.call({}));
    EXPECT_TRUE(none.success);
    EXPECT_TRUE(none.data->toMap().isEmpty());

    utility->failOn.insert(QStringLiteral("checkUpdate")); // an answer without data
    const auto refused = awaitTask(checkUpdate.call({}));
    EXPECT_TRUE(refused.success);
    EXPECT_TRUE(refused.data->toMap().isEmpty());
}

TEST_F(UtilityUseCases, ADownloadWritesWhereTheCallerAskedAndReportsAFailedOneByMissingData)
{
    const QString url = QStringLiteral("https://fonts.example.org/LXGW.ttf");
    const QString path = QStringLiteral("/app/data/fonts/LXGW.ttf");
    utility->remoteFiles[url] = "font bytes";

    const auto done = awaitTask(download.call({.url = url, .savePath = path}));
    EXPECT_TRUE(done.success);
    EXPECT_TRUE(done.data.has_value());
    EXPECT_EQ(utility->writtenFiles.value(path), QByteArray("font bytes"));

    // No remote file is registered under this address. The response still counts as a success, so
    // a caller has to look at data to learn that nothing was fetched.
    const auto failed = awaitTask(download.call({.url = QStringLiteral("https://x.org/gone.mp3"),
                                                 .savePath = QStringLiteral("/app/data/audio/gone.mp3")}));
    EXPECT_TRUE(failed.success);
    EXPECT_FALSE(failed.data.has_value());
}

// Save paths are built from names the server sends. A name must not move the file
// to another folder, nor leave its name to the download.
TEST_F(UtilityUseCases, ASavePathThatLeavesItsFolderOrNamesNoFileIsRefusedBeforeFetching)
{
    // A real directory is needed for the case that names an existing folder. Its fonts subfolder
    // is not created, so the allowed cases also show that a missing parent is no reason to refuse.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    struct Case {
        QString savePath;
        bool allowed;
    };
    // What counts is a whole ".." segment, not dots within a name: "..fancy..ttf" passes, while
    // "/fonts/../../etc/profile" climbs out of fonts and then out of the folder itself.
    // Backslashes separate segments too, and a path ending in "/" or "/." names no file.
    const Case cases[] = {
        {folder + QStringLiteral("/fonts/LXGW WenKai.ttf"), true},
        {folder + QStringLiteral("/fonts/..fancy..ttf"), true},
        {folder + QStringLiteral("/fonts/../../etc/profile"), false},
        {folder + QStringLiteral("/fonts/..\\..\\startup.exe"), false},
        {folder + QStringLiteral("/fonts/"), false},
        {folder + QStringLiteral("/fonts/."), false},
        {folder, false}, // an existing folder
        {QString(), false},
    };
    // The address can be fetched in every case, so a refusal can only come from the save path.
    utility->remoteFiles[QStringLiteral("https://x.org/f")] = "bytes";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.savePath.toStdString());
        // The fake is shared by all cases; without clearing, the count of one or zero downloads
        // would include earlier ones.
        utility->downloads.clear();

        const auto response =
            awaitTask(download.call({.url = QStringLiteral("https://x.org/f"), .savePath = c.savePath}));

        EXPECT_EQ(response.success, c.allowed);
        EXPECT_EQ(utility->downloads.size(), c.allowed ? 1 : 0);
        if (!c.allowed) {
            // Stops here if there is no failure, since the next line dereferences it.
            ASSERT_TRUE(response.failure);
            EXPECT_FALSE(response.failure->message.isEmpty());
            EXPECT_FALSE(response.data.has_value());
        }
    }
}

TEST_F(UtilityUseCases, RecognitionAndUploadAnswerTheRepositoryAsItCame)
{
    utility->recognised[QStringLiteral("aW1n")] = QStringLiteral("Hello");
    utility->uploadAddresses[QStringLiteral("/tmp/a.png")] = QStringLiteral("https://img.example.org/a.png");

    EXPECT_EQ(awaitTask(ocr.call({.userId = QStringLiteral("u1"), .image = QStringLiteral("aW1n")})).data,
              QStringLiteral("Hello"));
    // An image the fake does not know gives an empty text, not a failure; the upload below treats
    // an unknown file the same way.
    EXPECT_EQ(awaitTask(ocr.call({.userId = QStringLiteral("u1"), .image = QStringLiteral("b3Ro")})).data, QString());
    EXPECT_EQ(utility->ocrCalls.first(), qMakePair(QStringLiteral("u1"), QStringLiteral("aW1n")));

    const auto uploaded =
        awaitTask(upload.call({.userId = QStringLiteral("u1"), .file = QStringLiteral("/tmp/a.png")}));
    EXPECT_TRUE(uploaded.success);
    EXPECT_EQ(uploaded.data, QStringLiteral("https://img.example.org/a.png"));
    const auto notUploaded =
        awaitTask(upload.call({.userId = QStringLiteral("u1"), .file = QStringLiteral("/tmp/b.png")}));
    EXPECT_TRUE(notUploaded.success);
    EXPECT_EQ(notUploaded.data, QString());
}

TEST_F(UtilityUseCases, RepositoryErrorsReachTheCaller)
{
    // The fake looks errors up by operation name, so these strings must match the names it uses.
    for (const char *op : {"checkUpdate", "download", "ocr", "uploadImageQiniu"})
        utility->throwIn(QString::fromLatin1(op), HttpError(QStringLiteral("offline")));
    EXPECT_THROW(awaitTask(checkUpdate.call({})), HttpError);
    // The save path has to be an acceptable one: a refused path is answered before the repository
    // is reached, and nothing would be thrown. The empty parameters below do get through to the
    // repository.
    EXPECT_THROW(awaitTask(download.call({.url = QStringLiteral("u"), .savePath = QStringLiteral("/a/b.ttf")})),
                 HttpError);
    EXPECT_THROW(awaitTask(ocr.call({})), HttpError);
    EXPECT_THROW(awaitTask(upload.call({})), HttpError);
}

} // namespace
