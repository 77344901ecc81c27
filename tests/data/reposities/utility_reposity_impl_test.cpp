/*
 * Runs the utility repository against a local REST server and checks what each operation answers
 * when the service works and when it does not. The requests pass from the repository through the
 * fixture's api to that server, where a test can script a status or put a file beforehand.
 * Failures here come back with success set and an empty or absent value, so the assertions look at
 * data as well as success.
 */
#include "data/remote/clients/rest_fixture.h"
#include "data/reposities/utility_reposity_impl.h"

#include <QFile>
#include <QVariantMap>

using namespace resttest;

class UtilityReposityTest : public RestFixture {
protected:
    void SetUp() override
    {
        // The base must run first, since the repository is built from the api dereferenced on the
        // next line.
        RestFixture::SetUp();
        reposity = std::make_unique<UtilityReposityImpl>(*api);
    }
    std::unique_ptr<UtilityReposityImpl> reposity;
};

TEST_F(UtilityReposityTest, EveryOperationSucceedsWithItsFallbackData)
{
    const SeededUser user = seedUser();
    const QString image = dataDir.filePath(QStringLiteral("capture.png"));
    {
        // The inner scope closes the file, which flushes the bytes to disk before the upload reads
        // them.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    const DataResponse<QString> uploaded = awaitTask(reposity->uploadImageQiniu(user.id, image));
    EXPECT_TRUE(uploaded.success);
    EXPECT_TRUE(uploaded.data->startsWith(BuildConfig::current().imageHost));

    // The same image that was just accepted now meets a 500 on /upload, so the empty string below
    // comes from the failed request and not from the file.
    script(QJsonObject{{QStringLiteral("match"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/upload")}}},
                       {QStringLiteral("status"), 500}});
    const DataResponse<QString> failedUpload = awaitTask(reposity->uploadImageQiniu(user.id, image));
    EXPECT_TRUE(failedUpload.success);
    EXPECT_EQ(failedUpload.data, QString());

    const DataResponse<DynamicValue> noUpdate = awaitTask(reposity->checkUpdate());
    EXPECT_TRUE(noUpdate.success);
    EXPECT_TRUE(noUpdate.data->toMap().isEmpty());

    const DataResponse<QString> nothingRead = awaitTask(reposity->ocr(user.id, QStringLiteral("aGk=")));
    EXPECT_TRUE(nothingRead.success);
    EXPECT_EQ(nothingRead.data, QString());
}

TEST_F(UtilityReposityTest, DownloadGivesTheFinishedAnswerOrNothing)
{
    // Only rain.mp3 is put on the server; storm.mp3, asked for further down, is not.
    control("POST", QStringLiteral("/files"),
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/sound/rain.mp3")}, {QStringLiteral("text"), QStringLiteral("rain")}});
    const QString target = dataDir.filePath(QStringLiteral("white_noises/rain.mp3"));
    const DataResponse<DynamicValue> done =
        awaitTask(reposity->download(server.baseUrl() + QStringLiteral("/sound/rain.mp3"), target));
    EXPECT_TRUE(done.success);
    ASSERT_TRUE(done.data);
    const QVariantMap answer = done.data->toMap();
    EXPECT_EQ(answer.value(QStringLiteral("statusCode")).toInt(), 200);
    EXPECT_EQ(answer.value(QStringLiteral("path")).toString(), target);
    EXPECT_TRUE(QFile::exists(target));

    const QString missing = dataDir.filePath(QStringLiteral("white_noises/storm.mp3"));
    const DataResponse<DynamicValue> failed =
        awaitTask(reposity->download(server.baseUrl() + QStringLiteral("/sound/storm.mp3"), missing));
    EXPECT_TRUE(failed.success);
    // The absent value is the only sign of failure in this response, because success stays true.
    EXPECT_FALSE(failed.data);
    EXPECT_FALSE(QFile::exists(missing));
    // The downloader shows its own message: the service's failure toast is not raised.
    EXPECT_EQ(reportTypes(), QList<ErrorType>{});
}
