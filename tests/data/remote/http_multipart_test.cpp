#include "data/datasources/remote/http_multipart.h"

#include "support/hostile_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The file of an upload is read when the body is made: one put in the chosen file's
// place (a FIFO, a device, one past the cap) fails the upload at once, unread.
TEST(HttpMultipart, OnlyARegularFileWithinTheCapIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = makeRegularFile(dir.path(), QStringLiteral("picture.png"), "png bytes");
    const auto body = [](const QString &path) {
        return HttpMultipartBody{{HttpFormPart{.name = QStringLiteral("file"), .filePath = path}}};
    };
    EXPECT_TRUE(encodeMultipart(body(picture)).body.contains("\r\n\r\npng bytes\r\n"));
    for (const HostileFile &hostile : makeHostileFiles(dir.path(), QStringLiteral("png"))) {
        SCOPED_TRACE(hostile.what);
        EXPECT_THROW(encodeMultipart(body(hostile.path)), StoreError);
    }
}

} // namespace
